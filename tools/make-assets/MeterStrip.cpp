#include "tools/make-assets/Artwork.h"
#include "tools/make-assets/Raster.h"

// An LED-style bar: 34 segments of 10 pixels on a dark track. The frames run linearly over the
// meter's -60 to +6 dB, so each segment is about 2 dB; the segment at the top of the level is
// lit in proportion, which keeps the 128 frames moving smoothly. Segments above 0 dB are red
// and those from -6 to 0 dB yellow-green, as on a studio meter.
namespace art
{
namespace
{
constexpr int supersampling = 4;
constexpr int segmentCount = 34, segmentPitch = 10, segmentHeight = 8;
static_assert(segmentCount * segmentPitch == (int) meterBarHeight, "the segments fill the lit bar");
constexpr float segmentLeft = 3.0f, segmentWidth = 13.0f;

const juce::Colour track { 0xff090c0d };

juce::Colour segmentColour(int index)
{
    const float centre = (float) (index * segmentPitch) + 0.5f * (float) segmentHeight;
    const float db = layout::meterMinDb + centre / meterBarHeight * (layout::meterMaxDb - layout::meterMinDb);
    if (db > 0.0f)
        return juce::Colour(0xffff5a40);
    if (db > -6.0f)
        return juce::Colour(0xffd8f26a);
    return palette::green;
}

juce::Rectangle<float> segmentArea(int index)
{
    const float bottom = meterBarBottom - (float) (index * segmentPitch);
    return { segmentLeft, bottom - (float) segmentHeight, segmentWidth, (float) segmentHeight };
}

float litAmount(int index, float proportion)
{
    const float level = proportion * meterBarHeight;
    return juce::jlimit(0.0f, 1.0f, (level - (float) (index * segmentPitch)) / (float) segmentHeight);
}

void drawSegments(juce::Graphics& g, float proportion, bool glowOnly)
{
    for (int i = 0; i < segmentCount; ++i)
    {
        const float lit = litAmount(i, proportion);
        const auto colour = segmentColour(i);
        const auto area = segmentArea(i);
        if (glowOnly)
        {
            if (lit > 0.0f)
            {
                g.setColour(colour.withAlpha(lit));
                g.fillRect(area);
            }
            continue;
        }
        const auto ghost = track.interpolatedWith(colour, 0.13f);
        const auto face = ghost.interpolatedWith(colour, lit);
        g.setGradientFill(juce::ColourGradient(face.brighter(0.25f * lit), area.getX(), area.getY(),
                                               face.darker(0.15f), area.getX(), area.getBottom(), false));
        g.fillRoundedRectangle(area, 1.2f);
        // A glint along the top edge of each lens.
        g.setColour(juce::Colours::white.withAlpha(0.05f + 0.25f * lit));
        g.fillRect(area.withHeight(1.0f).reduced(1.5f, 0.0f));
    }
}

juce::Image drawMeterFrame(float proportion)
{
    auto surface = makeSurface(layout::meterWidth, layout::meterHeight, supersampling);
    const juce::Rectangle<float> bounds(0.0f, 0.0f, (float) layout::meterWidth, (float) layout::meterHeight);
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setColour(track);
        g.fillRoundedRectangle(bounds, 3.0f);
        drawSegments(g, proportion, false);
    });
    drawBlurred(surface, supersampling, 2.5f, 0.55f, [&](juce::Graphics& g) {
        g.reduceClipRegion(bounds.toNearestInt());
        drawSegments(g, proportion, true);
    });
    // Inner shadow along the top of the track.
    drawOn(surface, supersampling, [&](juce::Graphics& g) {
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.6f), 0.0f, 0.0f,
                                               juce::Colours::transparentBlack, 0.0f, 6.0f, false));
        g.fillRoundedRectangle(bounds.withHeight(6.0f), 3.0f);
    });
    return downsample(surface, supersampling);
}
} // namespace

juce::Image drawMeterStrip()
{
    juce::Image strip(juce::Image::ARGB, layout::meterWidth * layout::stripFrames, layout::meterHeight, true,
                      juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (int frame = 0; frame < layout::stripFrames; ++frame)
    {
        const float proportion = (float) frame / (float) (layout::stripFrames - 1);
        g.drawImageAt(drawMeterFrame(proportion), frame * layout::meterWidth, 0);
    }
    return strip;
}
} // namespace art
