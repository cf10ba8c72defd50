#pragma once

#include "framework/ui/PyrelDefaultLookAndFeel.h"

/** The reverb's style: the framework style in light green, with bolder button outlines, a larger
    button font and toggle buttons that are only their centred text (the preset-name display). */
class TZ5LookNFeel : public vantrel::PyrelDefaultLookAndFeel
{
public:
    static constexpr juce::uint32 productAccent = 0xff90ee90;

    TZ5LookNFeel();

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TZ5LookNFeel)
};
