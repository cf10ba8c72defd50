#include "product/TZ5LookNFeel.h"

TZ5LookNFeel::TZ5LookNFeel()
{
    // Only the accent changes: labels and the rotary fill keep the framework's yellow-based tones.
    setColour(accentColourId, juce::Colour(productAccent));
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
    g.setFont(juce::Font(juce::jmin(30.0f, 0.75f * (float) button.getHeight())));
    drawCentredButtonText(g, button);
}
