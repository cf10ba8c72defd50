/*
 * Paints the editor's opaque panel image in layers on a surface supersampled by 2. drawBackground
 * calls the helpers back to front: per-pixel brushed-metal shading first, then grooves and rim,
 * logos, captions, frame, meter section and bottom bar, and finally downsamples and makes the
 * result opaque. Captions, wells and the Early Reflections frame take their positions from the
 * shared PanelLayout rectangles, so moving a control there moves its artwork too. Recesses share
 * one pattern of lit lip, floor, blurred inner shadow and dark outline. Both two-word logos are
 * set by one helper that draws their shadow before the caller fills them.
 */
#include "tools/make-assets/Artwork.h"
#include "tools/make-assets/Raster.h"

#include "product/PanelTypeface.h"

#include <cmath>
#include <vector>

// The panel: dark brushed metal with a vignette, a header with the product logo, the knob
// captions, the Early Reflections frame, the meter slots with their scale, and a bottom bar with
// the preset wells, the bypass well and the maker's logo.
namespace art
{
namespace
{
constexpr int supersampling = 2;
constexpr float headerHeight = 66.0f;
constexpr float bottomBarTop = 568.0f;
constexpr float earlyReflectionsLeft = 77.0f; // the frame's left edge; the logo lines up with it
const float panelW = (float) layout::panelWidth, panelH = (float) layout::panelHeight;
// Captions, the frame title and the meter scale share the value bubble's text size: legible at
// the opening (half) size.
constexpr float captionHeight = PanelTypeface::captionHeight;

// Horizontal streaks: white noise smeared along x, plus a slow drift from row to row.
std::vector<float> brushedTexture()
{
    // reach 48 gives a window of 2 × 48 + 1 = 97 samples per streak value.
    const int w = layout::panelWidth, h = layout::panelHeight, reach = 48;
    std::vector<float> texture((size_t) (w * h));
    std::vector<float> row((size_t) w);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
            row[(size_t) x] = noise(x, y, 11u);
        // The first window covers x = −48 … 48; indices outside the row are clamped, so the end
        // samples repeat at both borders.
        float sum = 0.0f;
        for (int x = -reach; x <= reach; ++x)
            sum += row[(size_t) juce::jlimit(0, w - 1, x)];
        // One drift value per row, from a separate seed (12 versus 11), shifts whole rows against
        // each other.
        const float rowDrift = 0.5f * noise(0, y, 12u);
        for (int x = 0; x < w; ++x)
        {
            // Dividing by √97 ≈ 9.85 rather than 97 keeps the summed noise near the spread of one
            // sample if the noise values are uncorrelated, then 0.6 scales it.
            texture[(size_t) (y * w + x)] = sum / std::sqrt((float) (2 * reach + 1)) * 0.6f + rowDrift;
            // Slides the window one step: adds the sample entering at x + 49 and drops the one
            // leaving at x − 48, so the next iteration's sum is centred on x + 1.
            sum += row[(size_t) juce::jlimit(0, w - 1, x + reach + 1)] - row[(size_t) juce::jlimit(0, w - 1, x - reach)];
        }
    }
    return texture;
}

void drawPanelSurface(juce::Image& surface)
{
    const auto texture = brushedTexture();
    shadePixels(surface, supersampling, [&texture](float x, float y) {
        // The coordinates are truncated and clamped to the texture's grid, so reads of y · width +
        // x stay inside the vector.
        const int px = juce::jlimit(0, layout::panelWidth - 1, (int) x);
        const int py = juce::jlimit(0, layout::panelHeight - 1, (int) y);
        auto colour = palette::panelTop.interpolatedWith(palette::panelBottom, y / panelH);
        // The header and the bottom bar replace the panel gradient with their own darker ones; (y
        // − bottomBarTop) / (panelH − bottomBarTop) runs from 0 at the bar's top to 1 at the
        // panel's bottom.
        if (y < headerHeight)
            colour = juce::Colour(0xff20272a).interpolatedWith(juce::Colour(0xff1a2023), y / headerHeight);
        else if (y >= bottomBarTop)
            colour = juce::Colour(0xff181d20).interpolatedWith(juce::Colour(0xff121618), (y - bottomBarTop) / (panelH - bottomBarTop));

        const float streaks = texture[(size_t) (py * layout::panelWidth + px)];
        const float grain = noise(px, py, 13u);
        // nx runs −1 to 1 across the panel; ny is centred at 45 % of the height, so the bright
        // centre sits slightly above the middle.
        const float nx = (x / panelW - 0.5f) * 2.0f, ny = (y / panelH - 0.45f) * 2.0f;
        // The x term is weighted 0.8, stretching the lit area sideways. In a corner nx = 1 and ny
        // = 1.1, so the distance is √(0.8 + 1.21) ≈ 1.42, close to the 1.45 end of the step, where
        // the panel is darkened by nearly the full 0.32.
        const float vignette = 1.0f - 0.32f * smoothStep(0.55f, 1.45f, std::sqrt(nx * nx * 0.8f + ny * ny));
        // Streaks and grain change brightness by a few percent around 1; the same gain multiplies
        // all three channels, so the hue stays put.
        const float gain = (1.0f + 0.045f * streaks + 0.018f * grain) * vignette;
        return juce::Colour::fromFloatRGBA(colour.getFloatRed() * gain, colour.getFloatGreen() * gain,
                                           colour.getFloatBlue() * gain, 1.0f);
    });
}

// A horizontal groove: a dark line with a lit line under it.
void drawGroove(juce::Graphics& g, float y, float left, float right)
{
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    // The dark line is 1.5 high and the lit line begins right under it; at headerHeight − 1.5 the
    // dark line ends exactly on the header's edge.
    g.fillRect(juce::Rectangle<float>(left, y, right - left, 1.5f));
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRect(juce::Rectangle<float>(left, y + 1.5f, right - left, 1.0f));
}

void drawBands(juce::Image& surface)
{
    drawOn(surface, supersampling, [](juce::Graphics& g) {
        drawGroove(g, headerHeight - 1.5f, 0.0f, panelW);
        drawGroove(g, bottomBarTop - 1.5f, 0.0f, panelW);
        // Outer edge of the panel: a lit top rim and a dark frame.
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRect(0.0f, 0.0f, panelW, 1.0f);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        // A one-pixel dark outline around the whole image frames the panel.
        g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, panelW, panelH), 1.0f);
    });
}

// A recess in the panel: dark floor, inner shadow from the top edge and a lit lower lip.
void drawWell(juce::Image& surface, juce::Rectangle<float> area, float corner, juce::Colour floor)
{
    juce::Path shape;
    shape.addRoundedRectangle(area, corner);
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setColour(juce::Colours::white.withAlpha(0.09f));
        // The lit lip is drawn 1 pixel larger and 0.8 lower before the floor, so the floor covers
        // all of it except a thin lit edge along the bottom.
        g.drawRoundedRectangle(area.expanded(1.0f).translated(0.0f, 0.8f), corner + 1.0f, 1.2f);
        g.setColour(floor);
        g.fillPath(shape);
    });
    // The inner shadow fills everything outside a copy of the well moved 2.5 down (even-odd
    // winding cuts the hole). It is drawn with the well's own shape, so it shows as a dark band
    // along the well's top edge.
    drawBlurredInside(surface, supersampling, 3.0f, 0.9f, shape, [&](juce::Graphics& g) {
        juce::Path rim;
        rim.addRectangle(area.expanded(12.0f));
        rim.addRoundedRectangle(area.translated(0.0f, 2.5f), corner);
        rim.setUsingNonZeroWinding(false);
        g.setColour(juce::Colours::black);
        g.fillPath(rim);
    });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        g.drawRoundedRectangle(area, corner, 1.0f);
    });
}

/** Two words on one baseline, `gap` apart, as paths that the caller fills. */
struct WordPair
{
    juce::Path first, second;
    float right = 0.0f; ///< where the second word ends
};

/** Sets the two words and draws their common shadow, `drop` below them at `shadowAlpha`. */
WordPair setWordPair(juce::Graphics& g, const juce::Font& firstFont, const char* first, const juce::Font& secondFont,
                     const char* second, float left, float baseline, float gap, float shadowAlpha, float drop)
{
    juce::GlyphArrangement firstGlyphs, secondGlyphs;
    firstGlyphs.addLineOfText(firstFont, first, left, baseline);
    // Passing true includes trailing whitespace in the box, so the second word starts gap pixels
    // after the first word's full advance.
    const float afterFirst = firstGlyphs.getBoundingBox(0, -1, true).getRight() + gap;
    secondGlyphs.addLineOfText(secondFont, second, afterFirst, baseline);

    WordPair words;
    firstGlyphs.createPath(words.first);
    secondGlyphs.createPath(words.second);
    words.right = secondGlyphs.getBoundingBox(0, -1, true).getRight();
    // Only the shadow is drawn here; the caller fills both paths afterwards with the same Graphics
    // so they sit above it.
    g.setColour(juce::Colours::black.withAlpha(shadowAlpha));
    g.fillPath(words.first, juce::AffineTransform::translation(0.0f, drop));
    g.fillPath(words.second, juce::AffineTransform::translation(0.0f, drop));
    return words;
}

void drawLogo(juce::Image& surface)
{
    drawOn(surface, supersampling, [](juce::Graphics& g) {
        const float left = earlyReflectionsLeft, baseline = 46.0f;
        const auto bold = logoFont(40.0f, true);
        const auto light = logoFont(40.0f, false);
        const auto logo = setWordPair(g, bold, "TZ5", light, "Reverb", left, baseline, 11.0f, 0.6f, 2.0f);
        // The vertical gradient spans the 30 pixels above the baseline, roughly the bold word's
        // cap height, fading from near white to grey.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4f8f8), 0.0f, baseline - 30.0f,
                                               juce::Colour(0xffaeb9be), 0.0f, baseline, false));
        g.fillPath(logo.first);
        g.setColour(palette::green);
        g.fillPath(logo.second);

        // The divider sits 13 pixels right of the logo, halfway across the 26-pixel gap before the
        // subtitle.
        const float subtitleLeft = logo.right + 26.0f;
        g.setColour(juce::Colours::white.withAlpha(0.15f));
        g.fillRect(subtitleLeft - 13.0f, baseline - 26.0f, 1.5f, 28.0f);
        drawPrintedText(g, "Algorithmic Plate Reverb",
                        { subtitleLeft, baseline - 21.0f, 420.0f, 26.0f },
                        sans(22.0f).withExtraKerningFactor(0.06f), palette::captionDim,
                        juce::Justification::centredLeft);
    });
}

// The model number stamped large and faint into the free panel space beside the lower row.
void drawStampedModel(juce::Image& surface)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(logoFont(190.0f, true), "TZ5", 0.0f, 0.0f);
    juce::Path model;
    glyphs.createPath(model);
    const auto box = model.getBounds();
    // The glyphs are set at the origin, then the path is moved so its bounding-box centre lands on
    // (1222, 406).
    model.applyTransform(juce::AffineTransform::translation(1222.0f - box.getCentreX(), 406.0f - box.getCentreY()));

    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        // A faint light copy 1.5 below, under a translucent dark fill, leaves a lit lower edge, so
        // the number reads as pressed into the metal.
        g.setColour(juce::Colours::white.withAlpha(0.045f));
        g.fillPath(model, juce::AffineTransform::translation(0.0f, 1.5f));
        g.setColour(juce::Colours::black.withAlpha(0.22f));
        g.fillPath(model);
    });
    // Same inner-shadow method as drawWell, with the hole shifted 2 down and a 10-pixel margin
    // around the glyphs.
    drawBlurredInside(surface, supersampling, 2.0f, 0.5f, model, [&](juce::Graphics& g) {
        juce::Path rim;
        rim.addRectangle(model.getBounds().expanded(10.0f));
        rim.addPath(model, juce::AffineTransform::translation(0.0f, 2.0f));
        rim.setUsingNonZeroWinding(false);
        g.setColour(juce::Colours::black);
        g.fillPath(rim);
    });
}

// Just under the knob's ring, which ends about 13 pixels above the bottom of its frame.
juce::Rectangle<float> captionArea(juce::Rectangle<int> knob)
{
    // The area is widened by 40 on each side so longer captions such as "Pre Delay" or
    // "Modulation" get room beyond the knob's width.
    return knob.toFloat().withY((float) knob.getBottom() - 13.0f).withHeight(captionHeight + 4.0f).expanded(40.0f, 0.0f);
}

void drawKnobCaptions(juce::Image& surface)
{
    drawOn(surface, supersampling, [](juce::Graphics& g) {
        const auto font = sans(captionHeight);
        const std::pair<juce::Rectangle<int>, const char*> captions[] = {
            { layout::earlySizeKnob, "Size" },       { layout::earlyLevelKnob, "Level" },
            { layout::sizeKnob, "Size" },            { layout::widthKnob, "Width" },
            { layout::mixKnob, "Mix" },              { layout::preDelayKnob, "Pre Delay" },
            { layout::bandwidthKnob, "Bandwidth" },  { layout::dampingKnob, "Damping" },
            { layout::modulationKnob, "Modulation" },
        };
        // Both size knobs are captioned "Size"; the frame drawn around the early pair tells them
        // apart.
        for (const auto& [knob, text] : captions)
            drawPrintedText(g, text, captionArea(knob), font, palette::caption);
    });
}

void drawEarlyReflectionsFrame(juce::Image& surface)
{
    const auto left = layout::earlySizeKnob.rect().toFloat(), right = layout::earlyLevelKnob.rect().toFloat();
    const juce::Rectangle<float> frame(earlyReflectionsLeft, left.getY() - 20.0f,
                                       right.getRight() + 22.0f - earlyReflectionsLeft, 0.0f);
    // The box extends 14 pixels below the early knobs' captions, so the captions sit inside the
    // frame.
    const auto box = frame.withBottom(captionArea(layout::earlySizeKnob).getBottom() + 14.0f);
    const auto titleFont = sans(captionHeight).withExtraKerningFactor(0.02f);
    const juce::String title = "Early Reflections";
    // Adding 28 leaves 14 pixels of gap on each side of the title, where the outline is broken.
    const float titleWidth = titleFont.getStringWidthFloat(title) + 28.0f;
    const auto titleArea = juce::Rectangle<float>(titleWidth, captionHeight).withCentre({ box.getCentreX(), box.getY() });

    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        juce::Path outline;
        outline.addRoundedRectangle(box, 10.0f);
        g.setColour(juce::Colours::black.withAlpha(0.12f));
        g.fillPath(outline);

        g.saveState();
        // The excluded title area breaks the stroked outline behind the title; restoreState lifts
        // the exclusion before the title itself is drawn.
        g.excludeClipRegion(titleArea.toNearestInt());
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        g.strokePath(outline, juce::PathStrokeType(1.5f), juce::AffineTransform::translation(0.0f, 1.0f));
        g.setColour(palette::cyan.withAlpha(0.30f));
        g.strokePath(outline, juce::PathStrokeType(1.5f));
        g.restoreState();

        drawPrintedText(g, title, titleArea, titleFont, palette::cyan.interpolatedWith(palette::caption, 0.5f));
    });
}

void drawMeterSection(juce::Image& surface)
{
    for (const auto& meter : { layout::inputMeter, layout::outputMeter })
        drawWell(surface, meter.rect().toFloat().expanded(3.0f), 5.0f, palette::well);

    drawOn(surface, supersampling, [](juce::Graphics& g) {
        const auto in = layout::inputMeter.rect().toFloat(), out = layout::outputMeter.rect().toFloat();
        // The bar starts meterBarBottom − meterBarHeight = 2 pixels below the top of the input
        // meter. Both meters' scale is measured from the input meter's top.
        const float top = in.getY() + (meterBarBottom - meterBarHeight), span = meterBarHeight;
        const float scaleCentre = (in.getRight() + out.getX()) * 0.5f;
        // The numbers fill the gap between the wells, slightly condensed, at the captions'
        // height; short ticks on both wells mark each step. Below 0 dB they go without the minus
        // sign, as on studio meters: there is no room for it at this size, and "+6" shows where
        // the signs change.
        const auto font = sans(captionHeight).withHorizontalScale(0.85f);
        const float gapLeft = in.getRight() + 3.0f, gapRight = out.getX() - 3.0f;
        const float labelWidth = gapRight - gapLeft - 2.0f * 6.0f;
        for (const float db : { 6.0f, 0.0f, -6.0f, -12.0f, -20.0f, -30.0f, -40.0f, -50.0f, -60.0f })
        {
            // Linear in dB: meterMaxDb lands at top and meterMinDb at top + 340, so halfway
            // through the range is 170 pixels down.
            const float y = top + span * (layout::meterMaxDb - db) / (layout::meterMaxDb - layout::meterMinDb);
            g.setColour(palette::captionDim.withAlpha(0.8f));
            // Each step gets two 4-pixel ticks, one against each well's inner edge, with a label
            // centred in the gap between them.
            g.fillRect(juce::Rectangle<float>(gapLeft + 1.0f, y - 0.75f, 4.0f, 1.5f));
            g.fillRect(juce::Rectangle<float>(gapRight - 5.0f, y - 0.75f, 4.0f, 1.5f));
            if (db == -6.0f)
                continue; // between 0 and 12 there is no room for another number of this size
            // Positive steps get an explicit plus sign; negative ones are printed as their
            // absolute value, so −12 shows as "12".
            const auto label = db > 0.0f ? "+" + juce::String((int) db) : juce::String(std::abs((int) db));
            drawPrintedText(g, label, juce::Rectangle<float>(labelWidth, captionHeight).withCentre({ scaleCentre, y }),
                            font, db > 0.0f ? juce::Colour(0xffff9f8c) : palette::captionDim);
        }
        const auto labelFont = sans(captionHeight, true);
        drawPrintedText(g, "I", juce::Rectangle<float>(40.0f, captionHeight).withCentre({ in.getCentreX(), in.getBottom() + 27.0f }),
                        labelFont, palette::caption);
        drawPrintedText(g, "O", juce::Rectangle<float>(40.0f, captionHeight).withCentre({ out.getCentreX(), out.getBottom() + 27.0f }),
                        labelFont, palette::caption);
    });
}

void drawBottomBar(juce::Image& surface)
{
    for (const auto& button : { layout::previousButton, layout::nextButton, layout::saveButton,
                                layout::initButton, layout::compareButton, layout::copyButton, layout::bypassButton })
        drawWell(surface, button.rect().toFloat().expanded(1.0f), 8.0f, palette::well);

    const auto display = layout::presetNameButton.rect().toFloat().expanded(3.0f);
    // The preset display gets a darker, slightly green floor and a 3-pixel margin, unlike the
    // neutral button wells.
    drawWell(surface, display, 7.0f, juce::Colour(0xff0b100d));
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        // A faint sheen on the display glass.
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.045f), 0.0f, display.getY(),
                                               juce::Colours::transparentWhite, 0.0f, display.getCentreY(), false));
        g.fillRoundedRectangle(display.reduced(2.0f), 6.0f);

        const float barCentre = (float) layout::previousButton.rect().getCentreY();
        // As large as the room left of the previous button allows.
        drawPrintedText(g, "Preset", { 6.0f, barCentre - 16.0f, 84.0f, 32.0f }, sans(28.0f), palette::captionDim,
                        juce::Justification::centredRight);

        // Maker's logo: a small mark and the name, centred in the space right of the bypass well.
        const auto nameFont = logoFont(21.0f, true), audioFont = logoFont(21.0f, false);
        // The width adds the 30-pixel mark, a 10-pixel gap, the name, the 6-pixel word gap and
        // "Audio". The same gaps are passed to setWordPair below, so the group centres as a whole.
        const float logoWidth = 30.0f + 10.0f + nameFont.getStringWidthFloat("Vantrel") + 6.0f
                              + audioFont.getStringWidthFloat("Audio");
        const float logoCentre = ((float) layout::bypassButton.rect().getRight() + panelW) * 0.5f;
        // The 30 × 30 mark is centred on the bar's vertical centre and starts half the logo's
        // width left of the centre of the space.
        const juce::Rectangle<float> mark(logoCentre - logoWidth * 0.5f, barCentre - 15.0f, 30.0f, 30.0f);
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        g.drawEllipse(mark.reduced(1.0f).translated(0.0f, 1.5f), 2.0f);
        g.setColour(palette::caption.withAlpha(0.8f));
        g.drawEllipse(mark.reduced(1.0f), 2.0f);
        juce::Path v;
        // The V starts 8.5 in from both sides near the top and meets at the centre 8 pixels above
        // the mark's bottom.
        v.startNewSubPath(mark.getX() + 8.5f, mark.getY() + 9.0f);
        v.lineTo(mark.getCentreX(), mark.getBottom() - 8.0f);
        v.lineTo(mark.getRight() - 8.5f, mark.getY() + 9.0f);
        g.setColour(palette::green);
        g.strokePath(v, juce::PathStrokeType(2.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        const auto maker = setWordPair(g, nameFont, "Vantrel", audioFont, "Audio", mark.getRight() + 10.0f,
                                       barCentre + 7.5f, 6.0f, 0.55f, 1.5f);
        g.setColour(palette::caption);
        g.fillPath(maker.first);
        g.setColour(palette::captionDim);
        g.fillPath(maker.second);
    });
}
} // namespace

juce::Image drawBackground()
{
    auto surface = makeSurface(layout::panelWidth, layout::panelHeight, supersampling);
    // The metal shading must come first; every later layer paints over it, in this order.
    drawPanelSurface(surface);
    drawBands(surface);
    drawLogo(surface);
    drawStampedModel(surface);
    drawEarlyReflectionsFrame(surface);
    drawKnobCaptions(surface);
    drawMeterSection(surface);
    drawBottomBar(surface);
    // The panel is made opaque after downsampling, so the image carries no transparency.
    return opaque(downsample(surface, supersampling));
}
} // namespace art
