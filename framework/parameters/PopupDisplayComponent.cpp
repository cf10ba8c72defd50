#include "framework/parameters/PopupDisplayComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantrel
{

namespace
{
juce::Font popupFontFor(juce::Component& target)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(&target))
        return target.getLookAndFeel().getSliderPopupFont(*slider);
    return juce::Font(15.0f, juce::Font::bold);
}
} // namespace

PopupDisplayComponent::PopupDisplayComponent(juce::Component* targetComponent)
    : target(targetComponent), font(popupFontFor(*targetComponent))
{
    setAlwaysOnTop(true);
    if (auto* slider = dynamic_cast<juce::Slider*>(target))
        setAllowedPlacement(target->getLookAndFeel().getSliderPopupPlacement(*slider));
    setLookAndFeel(&target->getLookAndFeel());
}

juce::Component* PopupDisplayComponent::findOwnerFor(juce::Component& target)
{
    auto* owner = target.getParentComponent();
    if (auto* editor = target.findParentComponentOfClass<juce::AudioProcessorEditor>())
        while (owner != nullptr && owner != editor && owner->getParentComponent() != editor)
            owner = owner->getParentComponent();
    return owner;
}

void PopupDisplayComponent::updatePosition(const juce::String& newText)
{
    text = newText;
    juce::BubbleComponent::setPosition(target, 10);
    repaint();
}

void PopupDisplayComponent::getContentSize(int& width, int& height)
{
    // Side margins grow with the font, so a large bubble keeps its proportions.
    width = (int) std::ceil(font.getStringWidthFloat(text) + juce::jmax(12.0f, 0.6f * font.getHeight()));
    height = (int) (font.getHeight() * 1.5f);
}

void PopupDisplayComponent::paintContent(juce::Graphics& g, int width, int height)
{
    g.setFont(font);
    g.setColour(target->findColour(juce::TooltipWindow::textColourId, true));
    g.drawFittedText(text, 0, 0, width, height, juce::Justification::centred, 1);
}

} // namespace vantrel
