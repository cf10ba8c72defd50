/*
 * Renders the Standalone program's launcher icon on a surface supersampled by 4 and shrinks it at
 * the end. drawAppIcon makes the surface, then calls drawTile, drawKnob and drawWord in that
 * order, so each layer paints over the earlier ones before the result goes to downsample. Every
 * helper draws with the same supersampling constant the surface was made with. Only one frame of
 * the caller's knob strip is copied onto the icon.
 */
#include "tools/make-assets/AppIcon.h"

#include "tools/make-assets/Artwork.h"
#include "tools/make-assets/Raster.h"

// The desktop icon of the Standalone program: a tile of the panel's metal with the product's own
// green knob turned up and "TZ5" under it, so it reads as the plug-in's face in a launcher.
namespace art
{
namespace
{
constexpr int supersampling = 4;
constexpr float tileInset = 8.0f, tileCorner = 44.0f;
constexpr int knobFrame = 90; // about 70 % of the travel
constexpr float knobTop = 22.0f;
constexpr float wordTop = 156.0f, wordHeight = 70.0f;

juce::Rectangle<float> tile()
{
    const auto size = (float) appIconSize;
    // The tile is the icon square shrunk by 8 on each side: for a 256 icon that is a 240 × 240
    // rectangle at (8, 8), which leaves a margin for the shadow.
    return juce::Rectangle<float>(size, size).reduced(tileInset);
}

void drawTile(juce::Image& surface)
{
    const auto area = tile();
    // The shadow is the tile's shape moved 3 pixels down and drawn before the face, so only the
    // strip below the face's lower edge stays visible.
    drawBlurred(surface, supersampling, 4.0f, 0.8f, [&](juce::Graphics& g) {
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(area.translated(0.0f, 3.0f), tileCorner);
    });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setGradientFill(juce::ColourGradient(palette::panelTop, 0.0f, area.getY(), palette::panelBottom, 0.0f,
                                               area.getBottom(), false));
        g.fillRoundedRectangle(area, tileCorner);
        g.setColour(juce::Colours::white.withAlpha(0.10f));
        g.drawRoundedRectangle(area.reduced(1.0f), tileCorner - 1.0f, 2.0f);
    });
}

void drawKnob(juce::Image& surface, const juce::Image& knobStrip)
{
    // Frames are stacked top to bottom, so frame 90 begins 90 knob heights down the strip; the
    // clip is exactly one frame.
    const auto frame = knobStrip.getClippedImage(
        { 0, knobFrame * layout::knobHeight, layout::knobWidth, layout::knobHeight });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        // (appIconSize − knobWidth) / 2 centres the frame horizontally.
        g.drawImageAt(frame, (appIconSize - layout::knobWidth) / 2, (int) knobTop);
    });
}

void drawWord(juce::Image& surface)
{
    const juce::Rectangle<float> area(0.0f, wordTop, (float) appIconSize, wordHeight);
    // The glyphs are 0.8 × 70 = 56 pixels tall inside the band from y 156 to 226, which ends above
    // the tile's bottom edge at 248.
    const auto font = logoFont(wordHeight * 0.8f, true);
    drawBlurred(surface, supersampling, 3.0f, 0.6f, [&](juce::Graphics& g) {
        g.setFont(font);
        g.setColour(palette::green);
        g.drawText("TZ5", area, juce::Justification::centred, false);
    });
    // The sharp, brightened text goes on top of the blurred green pass drawn just before it, so
    // the blur reads as a glow around the letters.
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        drawPrintedText(g, "TZ5", area, font, palette::green.brighter(0.3f));
    });
}
} // namespace

juce::Image drawAppIcon(const juce::Image& knobStrip)
{
    auto surface = makeSurface(appIconSize, appIconSize, supersampling);
    drawTile(surface);
    drawKnob(surface, knobStrip);
    drawWord(surface);
    return downsample(surface, supersampling);
}
} // namespace art
