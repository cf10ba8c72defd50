#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

// Pixel helpers for the artwork: supersampled drawing, blurred layers (shadows, glows),
// per-pixel shading and deterministic noise. Every picture is drawn on a surface `factor`
// times the final size and averaged down at the end, so thin arcs, knurling and small text
// come out smoother than a single anti-aliased pass would make them.
namespace art
{
using DrawFunction = std::function<void(juce::Graphics&)>;

/** A transparent (or opaque black) image `factor` times the given size in both directions. */
juce::Image makeSurface(int width, int height, int factor);

/** Runs `draw` on `surface` with coordinates in final-size pixels. */
void drawOn(juce::Image& surface, int factor, const DrawFunction& draw);

/** Draws with `draw` on a layer, blurs it by `radius` final-size pixels (about one standard
    deviation) and composites it over `surface` at `opacity`: drop shadows and glows. */
void drawBlurred(juce::Image& surface, int factor, float radius, float opacity, const DrawFunction& draw);

/** Same, but only the part of the blurred layer inside `clip` lands on the surface: inner
    shadows of recesses. */
void drawBlurredInside(juce::Image& surface, int factor, float radius, float opacity, const juce::Path& clip,
                       const DrawFunction& draw);

/** Composites `shade(x, y)` over every pixel of `surface`; x and y are the pixel centre in
    final-size pixels. Return a transparent colour to leave a pixel alone. */
void shadePixels(juce::Image& surface, int factor, const std::function<juce::Colour(float x, float y)>& shade);

/** Same, restricted to a rectangle in final-size pixels (faster for small features). */
void shadePixels(juce::Image& surface, int factor, juce::Rectangle<int> area,
                 const std::function<juce::Colour(float x, float y)>& shade);

/** Averages `factor` × `factor` blocks into one pixel (premultiplied, so edges stay clean). */
juce::Image downsample(const juce::Image& surface, int factor);

/** Three box passes in each direction, close to a Gaussian of standard deviation `radius`. */
void blur(juce::Image& image, float radius);

/** Hash noise in [-1, 1): the same value for the same arguments on every run and machine. */
float noise(int x, int y, std::uint32_t seed);

/** Copies `image` into an opaque RGB image (the PNG is then written without alpha). */
juce::Image opaque(const juce::Image& image);

/** Writes a PNG, replacing any file of that name; false when it could not be written. */
bool writePng(const juce::Image& image, const juce::File& file);

float smoothStep(float edge0, float edge1, float x);
} // namespace art
