#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's artwork. The panel is drawn at 1594 × 661 and shown scaled between one third and
// full size (half size by default), so it is designed like double-resolution artwork: lines of
// two pixels, captions of about twenty.
namespace art
{
// Where the panel puts its controls (x, y, width, height in panel pixels). The background's
// captions, wells and slots are drawn around these rectangles.
namespace layout
{
    constexpr int panelWidth = 1594, panelHeight = 661;
    constexpr int knobWidth = 142, knobHeight = 133;
    constexpr int knobFrames = 128;
    constexpr int meterWidth = 19, meterHeight = 345;

    inline const juce::Rectangle<int> earlySize { 99, 107, knobWidth, knobHeight };
    inline const juce::Rectangle<int> earlyLevel { 366, 107, knobWidth, knobHeight };
    inline const juce::Rectangle<int> size { 633, 107, knobWidth, knobHeight };
    inline const juce::Rectangle<int> width { 900, 107, knobWidth, knobHeight };
    inline const juce::Rectangle<int> mix { 1167, 107, knobWidth, knobHeight };
    inline const juce::Rectangle<int> preDelay { 99, 331, knobWidth, knobHeight };
    inline const juce::Rectangle<int> bandwidth { 366, 331, knobWidth, knobHeight };
    inline const juce::Rectangle<int> damping { 633, 331, knobWidth, knobHeight };
    inline const juce::Rectangle<int> modulation { 900, 331, knobWidth, knobHeight };

    inline const juce::Rectangle<int> inputMeter { 1424, 116, meterWidth, meterHeight };
    inline const juce::Rectangle<int> outputMeter { 1498, 116, meterWidth, meterHeight };

    inline const juce::Rectangle<int> previousButton { 101, 593, 54, 54 };
    inline const juce::Rectangle<int> presetName { 164, 595, 380, 50 };
    inline const juce::Rectangle<int> nextButton { 553, 593, 54, 54 };
    inline const juce::Rectangle<int> saveButton { 665, 593, 132, 54 };
    inline const juce::Rectangle<int> initButton { 803, 593, 132, 54 };
    inline const juce::Rectangle<int> bypassButton { 1242, 593, 132, 54 };
    /** The Dry/Wet lock beside the Dry/Wet knob; it sits on the panel, with no well. */
    inline const juce::Rectangle<int> mixLock { 1315, 194, 40, 40 };

    /** Meter scale: the strip's frames run linearly from -60 dB (frame 0) to +6 dB (frame 127). */
    constexpr float meterMinDb = -60.0f, meterMaxDb = 6.0f;
} // namespace layout

namespace palette
{
    inline const juce::Colour panelTop { 0xff2b3438 };
    inline const juce::Colour panelBottom { 0xff1c2326 };
    inline const juce::Colour well { 0xff101416 };       // floor of every recess; button faces sit on it
    // Printed text, bright enough to read on the dark panel at the opening (half) size: about
    // 8 : 1 and 6 : 1 contrast against the panel.
    inline const juce::Colour caption { 0xffd8e0e3 };
    inline const juce::Colour captionDim { 0xffb4c0c5 };
    inline const juce::Colour green { 0xff8ef08e };      // the look and feel's accent is 0xff90ee90
    inline const juce::Colour cyan { 0xff5fe3f0 };
    inline const juce::Colour amber { 0xffffb347 };
} // namespace palette

/** The panel's typeface (product/PanelTypeface.h, compiled in) at `height` pixels. */
juce::Font sans(float height, bool bold = false);

/** A geometric sans for the logo: URW Gothic where installed, else the sans above. */
juce::Font logoFont(float height, bool bold);

/** Text with a soft dark shadow under it, as if printed on the panel. */
void drawPrintedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     const juce::Font& font, juce::Colour colour,
                     juce::Justification justification = juce::Justification::centred);

/** The opaque 1594 × 661 panel with every caption, frame, slot and well. */
juce::Image drawBackground();

/** 128 frames of 142 × 133 stacked top to bottom; frame k shows the proportion k / 127. */
juce::Image drawKnobStrip(juce::Colour accent);

/** 128 frames of 19 × 345 side by side; frame k shows the proportion k / 127 lit. */
juce::Image drawMeterStrip();

enum class ButtonFace { on, off, over };

/** 54 × 54 opaque face with a triangle pointing left or right. */
juce::Image drawArrowButton(bool pointsRight, ButtonFace face);

/** 132 × 54 opaque face with a word; `lit` is the colour of the on face. */
juce::Image drawWordButton(const juce::String& word, ButtonFace face, juce::Colour lit);

/** 40 × 40 round cap with a padlock, transparent around the cap: on = closed and lit. */
juce::Image drawLockButton(ButtonFace face);
} // namespace art
