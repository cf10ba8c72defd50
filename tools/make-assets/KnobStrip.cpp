#include "tools/make-assets/Artwork.h"
#include "tools/make-assets/Raster.h"

#include <cmath>

// A dark machined knob: knurled skirt, chamfer and a spun-metal cap lit from the upper left,
// sitting in a groove that carries the value arc. Light and shadow stay put while the knurling
// and the pointer turn with the value, as on a real knob.
namespace art
{
namespace
{
constexpr int supersampling = 4;
constexpr float centreX = 71.0f, centreY = 65.0f;
constexpr float arcRadius = 57.0f;
constexpr float skirtRadius = 44.0f, chamferWidth = 2.5f, capRadius = 34.5f;
constexpr float startAngle = -juce::MathConstants<float>::pi * 5.0f / 6.0f; // seven o'clock
constexpr float endAngle = juce::MathConstants<float>::pi * 5.0f / 6.0f;    // five o'clock
constexpr int knurlRidges = 40;

// Light falls from the upper left (screen y grows downwards).
const float lightX = -0.45f, lightY = -0.89f;

juce::Colour grey(float level, float alpha = 1.0f)
{
    const float l = juce::jlimit(0.0f, 1.0f, level);
    return juce::Colour::fromFloatRGBA(l * 0.94f, l * 0.98f, l, alpha);
}

juce::Path arc(float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc(centreX, centreY, radius, radius, 0.0f, from, to, true);
    return p;
}

void drawGroove(juce::Image& surface)
{
    drawOn(surface, supersampling, [](juce::Graphics& g) {
        const juce::PathStrokeType groove(6.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour(juce::Colours::black.withAlpha(0.55f));
        g.strokePath(arc(arcRadius, startAngle, endAngle), groove);
        // The groove's lower lip catches a little light.
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        g.strokePath(arc(arcRadius + 3.6f, startAngle, endAngle), juce::PathStrokeType(1.0f));
    });
}

void drawValueArc(juce::Image& surface, float angle, juce::Colour accent)
{
    if (angle <= startAngle)
        return; // the minimum shows no arc at all

    const auto path = arc(arcRadius, startAngle, angle);
    const juce::PathStrokeType stroke(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    drawBlurred(surface, supersampling, 3.5f, 0.75f, [&](juce::Graphics& g) {
        g.setColour(accent);
        g.strokePath(path, juce::PathStrokeType(5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setColour(accent);
        g.strokePath(path, stroke);
        g.setColour(accent.brighter(0.6f).withAlpha(0.7f));
        g.strokePath(path, juce::PathStrokeType(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    });
}

void drawDropShadow(juce::Image& surface)
{
    drawBlurred(surface, supersampling, 5.0f, 0.9f, [](juce::Graphics& g) {
        g.setColour(juce::Colours::black);
        g.fillEllipse(juce::Rectangle<float>(2.0f * skirtRadius, 2.0f * skirtRadius)
                          .withCentre({ centreX + 1.5f, centreY + 5.0f }));
    });
}

juce::Colour shadeSkirt(float dx, float dy, float r, float phi, float rotation)
{
    // Vertical light gradient over the whole skirt.
    const float t = (dy + skirtRadius) / (2.0f * skirtRadius);
    float level = 0.30f + (0.08f - 0.30f) * t;

    // Knurling: each ridge's flank leans towards or away from the light as it turns.
    const float ridge = std::sin((float) knurlRidges * (phi - rotation));
    const float tangentX = -std::sin(phi), tangentY = std::cos(phi);
    const float facing = tangentX * lightX + tangentY * lightY;
    level += 0.11f * ridge * facing;
    level *= 0.88f + 0.12f * std::cos(2.0f * (float) knurlRidges * (phi - rotation));

    // A thin bright edge on the upper rim and a dark outline all round.
    const float fromEdge = skirtRadius - r;
    const float towardsLight = (dx * lightX + dy * lightY) / r;
    if (fromEdge < 2.5f && fromEdge > 1.0f)
        level += 0.10f * juce::jmax(0.0f, towardsLight);
    if (fromEdge < 1.0f)
        level *= 0.45f;
    return grey(level);
}

juce::Colour shadeChamfer(float dx, float dy, float r)
{
    // The bevel faces outwards: bright where it faces the light, dark on the far side.
    const float towardsLight = (dx * lightX + dy * lightY) / r;
    return grey(0.25f + 0.22f * towardsLight);
}

juce::Colour shadeCap(float dx, float dy, float r, float phi)
{
    const float distance = r / capRadius;
    const float towardsLight = (dx * lightX + dy * lightY) / capRadius; // -1 .. 1
    float level = 0.175f + 0.05f * towardsLight;

    // Spun metal: concentric brushing reflects the light along the line through the light.
    const float lightPhi = std::atan2(lightY, lightX);
    const float lobes = std::pow(std::abs(std::cos(phi - lightPhi)), 14.0f);
    level += 0.13f * lobes * distance;
    level += 0.012f * noise((int) (r * 9.0f), 0, 77u);

    // Soft dome: the cap falls off a little towards its edge.
    level *= 1.0f - 0.18f * smoothStep(0.75f, 1.0f, distance);
    return grey(level);
}

void drawKnobBody(juce::Image& surface, float rotation)
{
    const juce::Rectangle<int> area((int) (centreX - skirtRadius) - 1, (int) (centreY - skirtRadius) - 1,
                                    (int) (2 * skirtRadius) + 3, (int) (2 * skirtRadius) + 3);
    shadePixels(surface, supersampling, area, [rotation](float x, float y) {
        const float dx = x - centreX, dy = y - centreY;
        const float r = std::sqrt(dx * dx + dy * dy);
        if (r >= skirtRadius)
            return juce::Colours::transparentBlack;
        const float phi = std::atan2(dy, dx);
        if (r < capRadius)
            return shadeCap(dx, dy, r, phi);
        if (r < capRadius + chamferWidth)
            return shadeChamfer(dx, dy, r);
        return shadeSkirt(dx, dy, r, phi, rotation);
    });
}

void drawPointer(juce::Image& surface, float angle, juce::Colour accent)
{
    const float sx = std::sin(angle), sy = -std::cos(angle);
    const juce::Line<float> line(centreX + sx * 13.0f, centreY + sy * 13.0f,
                                 centreX + sx * 30.0f, centreY + sy * 30.0f);
    drawBlurred(surface, supersampling, 3.0f, 0.8f, [&](juce::Graphics& g) {
        g.setColour(accent);
        g.drawLine(line, 5.0f);
    });
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        juce::Path pointer;
        pointer.addLineSegment(line, 3.6f);
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        g.strokePath(pointer, juce::PathStrokeType(1.2f)); // engraved edge
        juce::Path rounded;
        rounded.startNewSubPath(line.getStart());
        rounded.lineTo(line.getEnd());
        g.setColour(accent);
        g.strokePath(rounded, juce::PathStrokeType(3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour(accent.brighter(0.8f).withAlpha(0.8f));
        g.strokePath(rounded, juce::PathStrokeType(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    });
}

juce::Image drawKnobFrame(float proportion, juce::Colour accent)
{
    const float angle = startAngle + proportion * (endAngle - startAngle);
    auto surface = makeSurface(layout::knobWidth, layout::knobHeight, supersampling);
    drawGroove(surface);
    drawValueArc(surface, angle, accent);
    drawDropShadow(surface);
    drawKnobBody(surface, angle);
    drawPointer(surface, angle, accent);
    return downsample(surface, supersampling);
}
} // namespace

juce::Image drawKnobStrip(juce::Colour accent)
{
    juce::Image strip(juce::Image::ARGB, layout::knobWidth, layout::knobHeight * layout::stripFrames, true,
                      juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (int frame = 0; frame < layout::stripFrames; ++frame)
    {
        const float proportion = (float) frame / (float) (layout::stripFrames - 1);
        g.drawImageAt(drawKnobFrame(proportion, accent), 0, frame * layout::knobHeight);
    }
    return strip;
}
} // namespace art
