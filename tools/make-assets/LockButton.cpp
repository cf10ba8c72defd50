#include "tools/make-assets/Artwork.h"
#include "tools/make-assets/Raster.h"

// The Dry/Wet lock: a small padlock on a round cap that sits directly on the panel beside the
// Dry/Wet knob (no well of its own), so its corners are transparent. Off shows the padlock open
// and dim, over shows it open and bright, on shows it closed and lit in the accent green.
namespace art
{
namespace
{
constexpr int supersampling = 4;

/** The padlock centred in `area`: a body and a shackle, raised and turned aside when open. */
void drawPadlock(juce::Graphics& g, juce::Rectangle<float> area, bool closed, float stroke)
{
    const auto c = area.getCentre();
    const juce::Rectangle<float> body(c.x - 8.0f, c.y - 1.0f, 16.0f, 12.0f);
    g.fillRoundedRectangle(body, 2.5f);

    const float lift = closed ? 0.0f : 4.0f;
    const float left = body.getX() + 3.0f, right = body.getRight() - 3.0f, top = body.getY() - 9.0f - lift;
    juce::Path shackle;
    shackle.startNewSubPath(left, body.getY() + 0.5f - (closed ? 0.0f : lift + 1.0f));
    shackle.lineTo(left, top + 5.0f);
    shackle.quadraticTo(left, top, c.x, top);
    shackle.quadraticTo(right, top, right, top + 5.0f);
    shackle.lineTo(right, body.getY() + 0.5f);
    g.strokePath(shackle, juce::PathStrokeType(stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Image drawLockButton(ButtonFace face)
{
    const int size = layout::mixLockButton.width;
    const juce::Rectangle<float> bounds(0.0f, 0.0f, (float) size, (float) size);
    const auto cap = bounds.reduced(4.0f);
    const bool on = face == ButtonFace::on;
    const auto symbol = on ? palette::green.interpolatedWith(juce::Colours::white, 0.55f)
                           : (face == ButtonFace::over ? juce::Colour(0xfff2fbf2) : juce::Colour(0xff7f8b90));
    auto surface = makeSurface(size, size, supersampling);

    if (on) // light spilling from the cap onto the panel
        drawBlurred(surface, supersampling, 2.5f, 0.5f, [&](juce::Graphics& g) {
            g.setColour(palette::green);
            g.fillEllipse(cap);
        });
    drawBlurred(surface, supersampling, 1.5f, 0.8f, [&](juce::Graphics& g) {
        g.setColour(juce::Colours::black);
        g.fillEllipse(cap.translated(0.0f, 1.5f));
    });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        const auto top = on ? juce::Colour(0xff2c3a33).interpolatedWith(palette::green, 0.28f) : juce::Colour(0xff30383c);
        const auto bottom = on ? juce::Colour(0xff1d2621).interpolatedWith(palette::green, 0.16f) : juce::Colour(0xff22282b);
        g.setGradientFill(juce::ColourGradient(top, 0.0f, cap.getY(), bottom, 0.0f, cap.getBottom(), false));
        g.fillEllipse(cap);
        g.setColour(juce::Colours::white.withAlpha(on ? 0.22f : 0.12f));
        g.drawEllipse(cap.reduced(1.0f), 1.0f);
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.drawEllipse(cap.reduced(0.25f), 1.0f);
    });
    if (face != ButtonFace::off)
        drawBlurred(surface, supersampling, 2.5f, on ? 0.9f : 0.45f, [&](juce::Graphics& g) {
            g.setColour(palette::green);
            drawPadlock(g, cap, on, 2.5f);
        });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setColour(symbol);
        drawPadlock(g, cap, on, 2.5f);
    });
    return downsample(surface, supersampling);
}
} // namespace art
