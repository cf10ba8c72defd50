#pragma once

#include "framework/ui/PyrelDefaultLookAndFeel.h"
#include "product/PanelTypeface.h"

/** The reverb's style: the framework style in light green, with bolder button outlines, a larger
    button font, toggle buttons that are only their centred text (the preset-name display), and a
    value bubble in the panel's colours and typeface. */
class TZ5LookNFeel : public vantrel::PyrelDefaultLookAndFeel
{
public:
    static constexpr juce::uint32 productAccent = 0xff90ee90;

    /** A toggle button whose property of this name is true shows a mark after its text: the
        preset-name display while the sound differs from the loaded preset. */
    inline static const juce::Identifier modifiedMarkProperty { "modifiedMark" };

    /** The value bubble's text never gets smaller than this many screen pixels, so the values
        stay readable at the editor's smallest size, where the printed captions are tiny. */
    static constexpr float minimumBubbleTextOnScreen = 16.0f;

    TZ5LookNFeel();

    const PanelTypeface& getTypeface() const noexcept { return typeface; }

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    /** The panel's typeface at the captions' size, or larger where the editor is shown so small
        that the text would fall below minimumBubbleTextOnScreen. */
    juce::Font getSliderPopupFont(juce::Slider&) override;
    /** Above the knob, where it hides neither a neighbouring knob nor a caption (the top row's
        bubbles cover the header and the frame title for a moment). */
    int getSliderPopupPlacement(juce::Slider&) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    /** Tooltips: the panel's typeface at this many panel pixels (the tooltip window is a child of
        the scaled panel), in the bubble's colours, below or above the mouse. */
    static constexpr float tooltipTextHeight = 30.0f;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> position,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    PanelTypeface typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TZ5LookNFeel)
};
