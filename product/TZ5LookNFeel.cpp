#include "product/TZ5LookNFeel.h"

namespace
{
// The bubble sits on the panel like one of its recesses: the wells' dark floor and an accent rim;
// its text keeps the framework's white.
const juce::Colour bubbleFill { 0xf0101416 };
constexpr float bubbleCorner = 10.0f, bubbleOutline = 2.0f; // panel pixels, like the artwork's lines
} // namespace

TZ5LookNFeel::TZ5LookNFeel()
{
    // Labels and the rotary fill keep the framework's yellow-based tones.
    setColour(accentColourId, juce::Colour(productAccent));
    setColour(juce::BubbleComponent::backgroundColourId, bubbleFill);
    setColour(juce::BubbleComponent::outlineColourId, juce::Colour(productAccent).withAlpha(0.7f));
}

void TZ5LookNFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isHighlighted, bool isDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto accent = getAccent();

    if (isHighlighted)
    {
        g.setColour(accent.brighter(0.4f).withAlpha(0.3f));
        g.fillRoundedRectangle(bounds, 8.0f);
    }

    g.setColour(isDown ? accent.darker(0.4f) : accent);
    g.drawRoundedRectangle(bounds, 8.0f, 4.0f);
}

juce::Font TZ5LookNFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font(juce::jmin(50.0f, 0.8f * (float) buttonHeight));
}

void TZ5LookNFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    g.setColour(getAccent());
    g.setFont(typeface.font(juce::jmin(30.0f, 0.75f * (float) button.getHeight())));

    // The mark follows the name, as a title bar marks a document with unsaved changes.
    auto text = button.getButtonText();
    if ((bool) button.getProperties()[modifiedMarkProperty])
        text << " *";
    g.drawFittedText(text, button.getLocalBounds(), juce::Justification::centred, 2);
}

juce::Font TZ5LookNFeel::getSliderPopupFont(juce::Slider& slider)
{
    const float scale = juce::Component::getApproximateScaleFactorForComponent(&slider);
    const float smallestReadable = scale > 0.0f ? minimumBubbleTextOnScreen / scale : 0.0f;
    return typeface.font(juce::jmax(PanelTypeface::captionHeight, smallestReadable));
}

int TZ5LookNFeel::getSliderPopupPlacement(juce::Slider&)
{
    return juce::BubbleComponent::above;
}

void TZ5LookNFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    drawBubbleShape(g, bubble, tip, body, bubbleCorner, bubbleOutline);
}

juce::Rectangle<int> TZ5LookNFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> position,
                                                    juce::Rectangle<int> parentArea)
{
    const auto font = typeface.font(tooltipTextHeight);
    const int width = (int) std::ceil(font.getStringWidthFloat(tipText) + tooltipTextHeight);
    const int height = (int) std::ceil(tooltipTextHeight * 1.6f);
    // Clear of the pointer: right of it on the panel's left half, left of it on the right half.
    const int x = position.x > parentArea.getCentreX() ? position.x - width - 12 : position.x + 24;
    const int y = position.y > parentArea.getCentreY() ? position.y - height - 12 : position.y + 36;
    return juce::Rectangle<int>(x, y, width, height).constrainedWithin(parentArea);
}

void TZ5LookNFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto area = juce::Rectangle<int>(width, height).toFloat();
    g.setColour(bubbleFill);
    g.fillRoundedRectangle(area, bubbleCorner);
    g.setColour(juce::Colour(productAccent).withAlpha(0.7f));
    g.drawRoundedRectangle(area.reduced(bubbleOutline * 0.5f), bubbleCorner, bubbleOutline);
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    g.setFont(typeface.font(tooltipTextHeight));
    g.drawFittedText(text, area.toNearestInt(), juce::Justification::centred, 1);
}
