#include "tools/make-assets/Artwork.h"
#include "tools/make-assets/Raster.h"

// Raised button caps sitting in the panel's wells. Each image is opaque and fills its button's
// rectangle, so its margin is the well's floor colour and the cap blends into the recess that
// the background draws around it.
namespace art
{
namespace
{
constexpr int supersampling = 4;
constexpr float capInset = 3.0f, capCorner = 6.0f;

// One face size per kind of button: the arrows, and the word buttons.
constexpr auto arrowButton = layout::previousButton, wordButton = layout::saveButton;
constexpr bool sameSize(layout::Box a, layout::Box b) { return a.width == b.width && a.height == b.height; }
static_assert(sameSize(layout::nextButton, arrowButton));
static_assert(sameSize(layout::initButton, wordButton) && sameSize(layout::bypassButton, wordButton));
constexpr auto compareButton = layout::compareButton;
static_assert(sameSize(layout::copyButton, compareButton));

struct Look
{
    juce::Colour faceTop, faceBottom, symbol;
    juce::Colour glow;        // around the symbol
    juce::Colour backlight;   // inside the cap, from the centre
    float glowOpacity;
};

Look lookFor(ButtonFace face, juce::Colour lit)
{
    switch (face)
    {
        case ButtonFace::on:
            return { juce::Colour(0xff2c3a33).interpolatedWith(lit, 0.28f), juce::Colour(0xff1d2621).interpolatedWith(lit, 0.16f),
                     lit.interpolatedWith(juce::Colours::white, 0.8f), lit, lit.withAlpha(0.55f), 0.9f };
        case ButtonFace::over:
            return { juce::Colour(0xff3a4449), juce::Colour(0xff2a3135), juce::Colour(0xfff2fbf2),
                     palette::green, juce::Colours::transparentBlack, 0.45f };
        case ButtonFace::off:
        default:
            // The symbol and words light grey: readable at the editor's smallest size.
            return { juce::Colour(0xff30383c), juce::Colour(0xff22282b), juce::Colour(0xffc2ccd0),
                     juce::Colours::transparentBlack, juce::Colours::transparentBlack, 0.0f };
    }
}

juce::Image drawButton(int width, int height, ButtonFace face, juce::Colour lit,
                       const std::function<void(juce::Graphics&, juce::Rectangle<float>)>& drawSymbol)
{
    const auto look = lookFor(face, lit);
    const juce::Rectangle<float> bounds(0.0f, 0.0f, (float) width, (float) height);
    const auto cap = bounds.reduced(capInset);
    auto surface = makeSurface(width, height, supersampling);

    drawOn(surface, supersampling, [&](juce::Graphics& g) { g.fillAll(palette::well); });
    if (face == ButtonFace::on) // light spilling from the cap into the well
        drawBlurred(surface, supersampling, 2.5f, 0.45f, [&](juce::Graphics& g) {
            g.setColour(lit);
            g.fillRoundedRectangle(cap, capCorner);
        });
    drawBlurred(surface, supersampling, 1.5f, 0.8f, [&](juce::Graphics& g) {
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(cap.translated(0.0f, 1.5f), capCorner);
    });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setGradientFill(juce::ColourGradient(look.faceTop, 0.0f, cap.getY(), look.faceBottom, 0.0f, cap.getBottom(), false));
        g.fillRoundedRectangle(cap, capCorner);
        if (!look.backlight.isTransparent())
        {
            g.setGradientFill(juce::ColourGradient(look.backlight, cap.getCentreX(), cap.getCentreY(),
                                                   look.backlight.withAlpha(0.0f), cap.getRight(), cap.getBottom(), true));
            g.fillRoundedRectangle(cap, capCorner);
        }
        // Bevel: a lit upper edge and a dark outline.
        g.setColour(juce::Colours::white.withAlpha(face == ButtonFace::on ? 0.22f : 0.12f));
        g.drawRoundedRectangle(cap.reduced(1.0f).withTrimmedBottom(1.0f), capCorner - 1.0f, 1.0f);
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.drawRoundedRectangle(cap.reduced(0.25f), capCorner, 1.0f);
    });
    if (look.glowOpacity > 0.0f)
        drawBlurred(surface, supersampling, 3.0f, look.glowOpacity, [&](juce::Graphics& g) {
            g.setColour(look.glow);
            drawSymbol(g, cap);
        });
    drawBlurred(surface, supersampling, 0.8f, 0.7f, [&](juce::Graphics& g) {
        g.setColour(juce::Colours::black);
        g.addTransform(juce::AffineTransform::translation(0.0f, 1.0f));
        drawSymbol(g, cap);
    });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setColour(look.symbol);
        drawSymbol(g, cap);
    });
    return opaque(downsample(surface, supersampling));
}
} // namespace

juce::Image drawArrowButton(bool pointsRight, ButtonFace face)
{
    const auto drawTriangle = [pointsRight](juce::Graphics& g, juce::Rectangle<float> cap) {
        const auto c = cap.getCentre();
        const float halfWidth = 7.5f, halfHeight = 9.5f, direction = pointsRight ? 1.0f : -1.0f;
        juce::Path triangle;
        triangle.addTriangle(c.x - direction * halfWidth + direction * 1.0f, c.y - halfHeight,
                             c.x - direction * halfWidth + direction * 1.0f, c.y + halfHeight,
                             c.x + direction * halfWidth + direction * 1.0f, c.y);
        g.fillPath(triangle);
        g.strokePath(triangle, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    return drawButton(arrowButton.width, arrowButton.height, face, palette::green, drawTriangle);
}

juce::Image drawWordButton(const juce::String& word, ButtonFace face, juce::Colour lit)
{
    // Cap height about 20 panel pixels: 10 on screen at the smallest size, half.
    constexpr float wordHeight = 28.0f;
    const auto drawWord = [&word](juce::Graphics& g, juce::Rectangle<float> cap) {
        g.setFont(sans(wordHeight, true).withExtraKerningFactor(0.04f));
        g.drawText(word, cap.translated(0.0f, 0.5f), juce::Justification::centred, false);
    };
    return drawButton(wordButton.width, wordButton.height, face, lit, drawWord);
}

juce::Image drawCompareButton(bool bCurrent, ButtonFace face)
{
    // The current slot's letter in the face's colour, the other one faint, a bar between them.
    const auto drawLetters = [bCurrent](juce::Graphics& g, juce::Rectangle<float> cap) {
        const auto half = cap.getWidth() / 2.0f;
        g.setFont(sans(28.0f, true)); // larger than the words: single letters, read at a glance
        for (int i = 0; i < 2; ++i)
        {
            const juce::Graphics::ScopedSaveState saved(g);
            g.setOpacity((i == 1) == bCurrent ? 1.0f : 0.3f);
            g.drawText(i == 0 ? "A" : "B", cap.withWidth(half).translated((float) i * half, 0.5f),
                       juce::Justification::centred, false);
        }
        g.setOpacity(0.5f);
        g.fillRect(juce::Rectangle<float>(2.0f, cap.getHeight() * 0.44f).withCentre(cap.getCentre()));
        g.setOpacity(1.0f);
    };
    return drawButton(compareButton.width, compareButton.height, face, palette::green, drawLetters);
}

juce::Image drawCopyButton(bool bCurrent, ButtonFace face)
{
    // "A → B": the letters as on the switch, and an arrow drawn as strokes, which stays legible
    // at the opening size where the font's arrow is a smudge.
    const auto drawCopy = [bCurrent](juce::Graphics& g, juce::Rectangle<float> cap) {
        const auto third = cap.getWidth() / 3.0f;
        g.setFont(sans(26.0f, true));
        g.drawText(bCurrent ? "B" : "A", cap.withWidth(third).translated(4.0f, 0.5f), juce::Justification::centred, false);
        g.drawText(bCurrent ? "A" : "B", cap.withWidth(third).translated(2.0f * third - 4.0f, 0.5f), juce::Justification::centred, false);
        const auto c = cap.getCentre();
        juce::Path arrow;
        arrow.startNewSubPath(c.x - 11.0f, c.y);
        arrow.lineTo(c.x + 10.0f, c.y);
        arrow.startNewSubPath(c.x + 4.0f, c.y - 6.0f);
        arrow.lineTo(c.x + 10.5f, c.y);
        arrow.lineTo(c.x + 4.0f, c.y + 6.0f);
        g.strokePath(arrow, juce::PathStrokeType(3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    };
    return drawButton(compareButton.width, compareButton.height, face, palette::green, drawCopy);
}
} // namespace art
