#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The panel's typeface, Liberation Sans, compiled in from assets/fonts. The captions printed on
    the background are drawn with it (tools/make-assets), and so is every text the editor draws
    at run time (preset name, value bubble), so the two match on any system, whatever fonts it
    has installed. Without the compiled-in fonts it falls back to JUCE's default sans.
*/
class PanelTypeface
{
public:
    /** Height, in panel pixels at scale 1, of the knob captions and of the value bubble's text:
        a cap height of about 23 pixels (62 % of the height), 11.4 on screen at the opening size
        (half scale). */
    static constexpr float captionHeight = 37.0f;

    PanelTypeface();

    /** The typeface at `height` pixels (JUCE's font height: ascent plus descent). */
    juce::Font font(float height, bool bold = false) const;

    /** False when the build carries no compiled-in fonts (the fallback is in use). */
    bool isCompiledIn() const noexcept { return regular != nullptr; }

private:
    juce::Typeface::Ptr regular, bold;
};
