/*
 * Supplies the fonts the artwork draws with. sans always comes from the compiled-in panel
 * typeface, and logoFont uses an installed family when one is present, otherwise sans.
 * drawPrintedText lays coloured text over a dark, offset copy of itself.
 */
#include "tools/make-assets/Artwork.h"

#include "product/PanelTypeface.h"

namespace art
{
namespace
{
bool isInstalled(const juce::String& family)
{
    // The list of installed typefaces is fetched once, on the first call, and reused after that.
    static const auto families = juce::Font::findAllTypefaceNames();
    return families.contains(family);
}
} // namespace

juce::Font sans(float height, bool bold)
{
    // The editor's own typeface, compiled in: what it draws at run time matches the captions.
    static const PanelTypeface typeface;
    return typeface.font(height, bold);
}

juce::Font logoFont(float height, bool bold)
{
    if (isInstalled("URW Gothic"))
        return juce::Font("URW Gothic", bold ? "Demi" : "Book", height);
    return sans(height, bold);
}

void drawPrintedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    // The dark copy is drawn first, 1.5 pixels lower, so the coloured text lands on top of it.
    g.setFont(font);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawText(text, area.translated(0.0f, 1.5f), justification, false);
    g.setColour(colour);
    g.drawText(text, area, justification, false);
}
} // namespace art
