#pragma once

#include "product/PanelLayout.h"

#include <juce_graphics/juce_graphics.h>

// The editor's artwork. The panel is drawn at 1594 × 661 and shown scaled between one third and
// full size (half size by default), so it is designed like double-resolution artwork: lines of
// two pixels, captions of about twenty.
namespace art
{
// Where the panel puts its controls, and the strips' frames and the meters' range: the
// background's captions, wells and slots are drawn around these rectangles.
namespace layout = ::PanelLayout;

/** The meter strip's lit bar, in strip pixels from the top: the background's scale lines up
    with it. */
constexpr float meterBarBottom = 342.0f, meterBarHeight = 340.0f;

namespace palette
{
    inline const juce::Colour panelTop { 0xff2b3438 };
    inline const juce::Colour panelBottom { 0xff1c2326 };
    inline const juce::Colour well { 0xff101416 };       // floor of every recess; button faces sit on it
    // Printed text, bright enough to read on the dark panel at the opening (half) size: about
    // 8 : 1 and 6 : 1 contrast against the panel.
    inline const juce::Colour caption { 0xffd8e0e3 };
    inline const juce::Colour captionDim { 0xffb4c0c5 };
    // Lit parts; a shade off the look and feel's accent (TZ5LookNFeel::productAccent).
    inline const juce::Colour green { 0xff8ef08e };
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

/** The A/B switch's face (PanelLayout::compareButton): "A B" with the current slot's letter lit. */
juce::Image drawCompareButton(bool bCurrent, ButtonFace face);

/** The copy button's face (PanelLayout::copyButton): "A→B", or "B→A" while B is current. */
juce::Image drawCopyButton(bool bCurrent, ButtonFace face);

/** 40 × 40 round cap with a padlock, transparent around the cap: on = closed and lit. */
juce::Image drawLockButton(ButtonFace face);
} // namespace art
