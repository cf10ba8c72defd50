#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/**
    The panel's typeface, Liberation Sans, compiled in from assets/fonts. The captions printed on
    the background are drawn with it (tools/make-assets), and so is every text the editor draws
    at run time (preset name, value bubble), so the two match on any system, whatever fonts it
    has installed. Without the compiled-in fonts it falls back to JUCE's default sans.

    The two typefaces (about 0.8 MB) are built when a font is first asked for, that is when an
    editor first paints, and once per process: every PanelTypeface shares them, and the last one
    that used them frees them. A processor without an editor never builds them. Message thread.
*/
class PanelTypeface
{
public:
    /** Height, in panel pixels at scale 1, of the knob captions and of the value bubble's text:
        a cap height of about 23 pixels (62 % of the height), 11.4 on screen at the opening size
        (half scale). */
    static constexpr float captionHeight = 37.0f;

    /** Builds nothing yet. */
    PanelTypeface();
    ~PanelTypeface();

    /** The typeface at `height` pixels (JUCE's font height: ascent plus descent). */
    juce::Font font(float height, bool bold = false) const;

    /** False when the build carries no compiled-in fonts (the fallback is in use). */
    bool isCompiledIn() const;

    /** Whether this holder has built or joined the shared typefaces yet. */
    bool holdsTypefaces() const noexcept { return faces != nullptr; }

private:
    struct Faces;
    const Faces& getFaces() const;

    /** Null until the first font() or isCompiledIn(); then a share of the process's typefaces. */
    mutable std::unique_ptr<juce::SharedResourcePointer<Faces>> faces;
};
