/*
 * Raster helpers behind every picture. makeSurface gives a transparent canvas `factor` times the
 * final size. drawOn and shadePixels paint on that canvas in final-size coordinates, while
 * drawBlurred and drawBlurredInside paint a separate layer, blur it and composite it back.
 * downsample averages the canvas down to the final size as the last step. blur and downsample both
 * work on the premultiplied channels of JUCE ARGB pixels. noise, smoothStep, opaque and writePng
 * are standalone helpers for the shading code and the output step.
 */
#include "tools/make-assets/Raster.h"

#include <cmath>
#include <vector>

namespace art
{
juce::Image makeSurface(int width, int height, int factor)
{
    return juce::Image(juce::Image::ARGB, width * factor, height * factor, true, juce::SoftwareImageType());
}

void drawOn(juce::Image& surface, int factor, const DrawFunction& draw)
{
    juce::Graphics g(surface);
    // The scale lets callers use final-size coordinates: with factor 4, a point drawn at (10, 5)
    // lands on surface pixel (40, 20).
    g.addTransform(juce::AffineTransform::scale((float) factor));
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    draw(g);
}

namespace
{
void compositeBlurred(juce::Image& surface, int factor, float radius, float opacity, const juce::Path* clip,
                      const DrawFunction& draw)
{
    // The layer has the surface's size, so drawing with the same transform lines its content up
    // with the surface pixel for pixel.
    auto layer = juce::Image(juce::Image::ARGB, surface.getWidth(), surface.getHeight(), true,
                             juce::SoftwareImageType());
    drawOn(layer, factor, draw);
    // blur works in surface pixels, so the final-size radius is multiplied by the factor: 2.5 at
    // factor 4 becomes 10.
    blur(layer, radius * (float) factor);
    juce::Graphics g(surface);
    // The clip path is in final-size coordinates, so it gets the same scale as the drawing.
    if (clip != nullptr)
        g.reduceClipRegion(*clip, juce::AffineTransform::scale((float) factor));
    // The opacity scales the whole blurred layer as it is drawn over the surface.
    g.setOpacity(opacity);
    g.drawImageAt(layer, 0, 0);
}
} // namespace

void drawBlurred(juce::Image& surface, int factor, float radius, float opacity, const DrawFunction& draw)
{
    compositeBlurred(surface, factor, radius, opacity, nullptr, draw);
}

void drawBlurredInside(juce::Image& surface, int factor, float radius, float opacity, const juce::Path& clip,
                       const DrawFunction& draw)
{
    compositeBlurred(surface, factor, radius, opacity, &clip, draw);
}

void shadePixels(juce::Image& surface, int factor, juce::Rectangle<int> area,
                 const std::function<juce::Colour(float x, float y)>& shade)
{
    // Scaling the rectangle turns final-size pixels into surface pixels. The intersection keeps
    // the loops inside the image when the area reaches past an edge.
    const auto bounds = (area * factor).getIntersection(surface.getBounds());
    juce::Image::BitmapData pixels(surface, juce::Image::BitmapData::readWrite);
    const float step = 1.0f / (float) factor;
    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
        {
            // Each surface pixel is sampled at its centre in final-size units: at factor 4,
            // surface x = 5 maps to (5 + 0.5) / 4 = 1.375.
            const auto colour = shade(((float) x + 0.5f) * step, ((float) y + 0.5f) * step);
            // Fully transparent results are skipped, so a shader can return transparentBlack
            // outside its shape and leave the pixel untouched.
            if (colour.getAlpha() == 0)
                continue;
            auto* dest = reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            // blend composites the colour over what is already there instead of replacing it.
            dest->blend(colour.getPixelARGB());
        }
}

void shadePixels(juce::Image& surface, int factor, const std::function<juce::Colour(float x, float y)>& shade)
{
    shadePixels(surface, factor, { 0, 0, surface.getWidth() / factor, surface.getHeight() / factor }, shade);
}

juce::Image downsample(const juce::Image& surface, int factor)
{
    const int width = surface.getWidth() / factor;
    const int height = surface.getHeight() / factor;
    juce::Image result(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData source(surface, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dest(result, juce::Image::BitmapData::writeOnly);
    const float count = (float) (factor * factor);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Sums each factor × factor block channel by channel. Averaging premultiplied values
            // keeps colour and coverage together: at factor 4, 8 of 16 opaque white subpixels give
            // alpha 127.5, rounded to 128, with matching colour.
            float a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < factor; ++sy)
                for (int sx = 0; sx < factor; ++sx)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*>(
                        source.getPixelPointer(x * factor + sx, y * factor + sy));
                    a += p->getAlpha();
                    r += p->getRed();
                    g += p->getGreen();
                    b += p->getBlue();
                }
            auto* out = reinterpret_cast<juce::PixelARGB*>(dest.getPixelPointer(x, y));
            out->setARGB((juce::uint8) std::lround(a / count), (juce::uint8) std::lround(r / count),
                         (juce::uint8) std::lround(g / count), (juce::uint8) std::lround(b / count));
        }
    return result;
}

namespace
{
// One running-sum box pass over a line of `count` values `stride` apart; outside is zero.
void boxPass(float* line, int count, int stride, int boxRadius, std::vector<float>& scratch)
{
    // The line is copied first, because results are written back into the same storage that the
    // running sum still has to read from.
    scratch.resize((size_t) count);
    for (int i = 0; i < count; ++i)
        scratch[(size_t) i] = line[i * stride];

    const float scale = 1.0f / (float) (2 * boxRadius + 1);
    float sum = 0.0f;
    // The window for i = 0 spans -boxRadius..boxRadius, and the negative indices count as zero, so
    // only 0..boxRadius are summed. The loop also stops at count for lines shorter than the box.
    for (int i = 0; i <= boxRadius && i < count; ++i)
        sum += scratch[(size_t) i];
    for (int i = 0; i < count; ++i)
    {
        // Each output divides by the full box width, so values fade towards zero near the ends
        // where part of the window is outside. The window then slides one place: with boxRadius 1
        // it goes from 0..1 to 0..2.
        line[i * stride] = sum * scale;
        const int entering = i + boxRadius + 1;
        const int leaving = i - boxRadius;
        if (entering < count)
            sum += scratch[(size_t) entering];
        if (leaving >= 0)
            sum -= scratch[(size_t) leaving];
    }
}
} // namespace

void blur(juce::Image& image, float radius)
{
    // The box is at least 1 wide on each side, so even a tiny radius smooths; a radius of 10 gives
    // a box 21 pixels wide.
    const int boxRadius = juce::jmax(1, (int) std::lround(radius));
    const int width = image.getWidth();
    const int height = image.getHeight();
    // Channels are held as floats, so the six passes per channel are not rounded to 8 bits between
    // steps.
    std::vector<float> channels[4];
    for (auto& c : channels)
        c.resize((size_t) (width * height));

    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(x, y));
                const auto i = (size_t) (y * width + x);
                channels[0][i] = p->getAlpha();
                channels[1][i] = p->getRed();
                channels[2][i] = p->getGreen();
                channels[3][i] = p->getBlue();
            }
    }

    std::vector<float> scratch;
    // Each channel gets three horizontal-then-vertical box passes. The vertical pass walks a
    // column using the image width as its stride.
    for (auto& c : channels)
        for (int pass = 0; pass < 3; ++pass)
        {
            for (int y = 0; y < height; ++y)
                boxPass(c.data() + y * width, width, 1, boxRadius, scratch);
            for (int x = 0; x < width; ++x)
                boxPass(c.data() + x, height, width, boxRadius, scratch);
        }

    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto i = (size_t) (y * width + x);
            // Alpha is clamped to 0..255 and each colour to 0..alpha, so every pixel stays a valid
            // premultiplied value after float arithmetic.
            const auto a = juce::jlimit(0.0f, 255.0f, channels[0][i]);
            auto channel = [&](int c) { return (juce::uint8) std::lround(juce::jlimit(0.0f, a, channels[c][i])); };
            auto* p = reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            p->setARGB((juce::uint8) std::lround(a), channel(1), channel(2), channel(3));
        }
}

float noise(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x9e3779b9u;
    h ^= (std::uint32_t) x * 0x85ebca6bu;
    h = (h ^ (h >> 13)) * 0xc2b2ae35u;
    h ^= (std::uint32_t) y * 0x27d4eb2fu;
    h = (h ^ (h >> 15)) * 0x85ebca6bu;
    h ^= h >> 16;
    // The low 24 bits give 0..16777215. Dividing by 2^23 maps them to [0, 2), and subtracting 1
    // gives [-1, 1).
    return (float) (h & 0xffffffu) / (float) 0x800000 - 1.0f;
}

juce::Image opaque(const juce::Image& image)
{
    juce::Image result(juce::Image::RGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
    juce::Graphics g(result);
    // Because black is filled underneath, transparent parts of the image come out black in the RGB
    // result.
    g.fillAll(juce::Colours::black);
    g.drawImageAt(image, 0, 0);
    return result;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // The old file is removed first so the stream writes a fresh file rather than appending to
    // existing content.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    // The stream is flushed before its status is read, so a write error that only shows up at the
    // flush also returns false.
    return png.writeImageToStream(image, stream) && (stream.flush(), stream.getStatus().wasOk());
}

float smoothStep(float edge0, float edge1, float x)
{
    // t is clamped to 0..1, and the cubic 3t² − 2t³ eases in and out; edge0 must differ from
    // edge1. Example: with edges 0.75 and 1, x = 0.875 gives t = 0.5 and a result of 0.5.
    const float t = juce::jlimit(0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
} // namespace art
