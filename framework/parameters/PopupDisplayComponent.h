#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel
{

/**
    The bubble a parameter shows next to its bound slider while the mouse is over it. Its outline
    and arrow come from the look and feel's drawBubble; font and allowed placements from the
    target's look and feel. It is always a child component, never a window of its own: a
    separate desktop window shows as an opaque rectangle where no compositor runs. It stays
    wholly inside its parent: beside an edge it moves along and its arrow still points at the
    target. Message thread only.
*/
class PopupDisplayComponent : public juce::BubbleComponent
{
public:
    /** target: the control the bubble points at; not owned, must outlive the bubble. */
    explicit PopupDisplayComponent(juce::Component* target);

    /** Where a bubble for `target` goes: inside a plug-in editor, the editor's child that holds
        the target (its scaled content, so the bubble scales with the editor and may use all of
        it); elsewhere the target's parent. Null when the target has no parent. */
    static juce::Component* findOwnerFor(juce::Component& target);

    /** Shows newText and places the bubble 10 pixels from the target, inside its parent. */
    void updatePosition(const juce::String& newText);

    /** Where the arrow points, in the bubble's own pixels. */
    juce::Point<int> getArrowTip() const noexcept { return arrowTip; }

    void paint(juce::Graphics& g) override;

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }

private:
    /** Moves the bubble that BubbleComponent placed into its parent, keeping the arrow's tip. */
    void keepInsideParent();

    /** The gap between the target and the bubble's body, which the arrow spans. */
    static constexpr int distanceFromTarget = 10;

    juce::Component* target;
    juce::Point<int> arrowTip;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupDisplayComponent)
};

} // namespace vantrel
