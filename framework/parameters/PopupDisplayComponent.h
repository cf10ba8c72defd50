#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel
{

/**
    The bubble a parameter shows next to its bound slider while the mouse is over it. Its outline
    and arrow come from the look and feel's drawBubble; font and allowed placements from the
    target's look and feel. Message thread only.
*/
class PopupDisplayComponent : public juce::BubbleComponent
{
public:
    /** target: the control the bubble points at; not owned, must outlive the bubble. */
    explicit PopupDisplayComponent(juce::Component* target);

    /** Shows newText and places the bubble 10 pixels from the target. */
    void updatePosition(const juce::String& newText);

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

    const juce::String& getText() const noexcept { return text; }

private:
    juce::Component* target;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupDisplayComponent)
};

} // namespace vantrel
