#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The panel's geometry, in its own pixels at scale 1: its size, where each control sits, the
    film strips' frames and the meters' range. MainUI places its controls here; tz5-make-assets
    draws the background's captions, wells and slots around these rectangles and gives every
    strip frame and button face its control's size; the tests look for the controls here.
*/
namespace PanelLayout
{
/** A control's rectangle. */
struct Box
{
    int x, y, width, height;

    juce::Rectangle<int> rect() const noexcept { return { x, y, width, height }; }
    operator juce::Rectangle<int>() const noexcept { return rect(); }
};

constexpr int panelWidth = 1594, panelHeight = 661;
/** The smallest scale the editor may be dragged to (797 x 330): below half size the printed
    captions and the button words fall under a legible height. */
constexpr double smallestScale = 0.5;

constexpr int knobWidth = 142, knobHeight = 133;
constexpr int meterWidth = 19, meterHeight = 345;
/** Frames of every film strip (knobs and meters); frame k shows the proportion k / 127. */
constexpr int stripFrames = 128;

// The knobs: top row, then bottom row, each from the left.
constexpr Box earlySizeKnob { 99, 107, knobWidth, knobHeight };
constexpr Box earlyLevelKnob { 366, 107, knobWidth, knobHeight };
constexpr Box sizeKnob { 633, 107, knobWidth, knobHeight };
constexpr Box widthKnob { 900, 107, knobWidth, knobHeight };
constexpr Box mixKnob { 1167, 107, knobWidth, knobHeight };
constexpr Box preDelayKnob { 99, 331, knobWidth, knobHeight };
constexpr Box bandwidthKnob { 366, 331, knobWidth, knobHeight };
constexpr Box dampingKnob { 633, 331, knobWidth, knobHeight };
constexpr Box modulationKnob { 900, 331, knobWidth, knobHeight };

constexpr Box inputMeter { 1424, 116, meterWidth, meterHeight };
constexpr Box outputMeter { 1498, 116, meterWidth, meterHeight };

// The preset bar and the bypass button, along the bottom.
constexpr Box previousButton { 101, 593, 54, 54 };
constexpr Box presetNameButton { 164, 595, 380, 50 };
constexpr Box nextButton { 553, 593, 54, 54 };
constexpr Box saveButton { 665, 593, 132, 54 };
constexpr Box initButton { 803, 593, 132, 54 };
constexpr Box bypassButton { 1242, 593, 132, 54 };
/** A/B compare: switching between the two settings, and copying the current one to the other. */
constexpr Box compareButton { 961, 593, 104, 54 };
constexpr Box copyButton { 1071, 593, 104, 54 };
/** The Dry/Wet lock beside the Dry/Wet knob; it sits on the panel, with no well. */
constexpr Box mixLockButton { 1315, 194, 40, 40 };

/** The meters' scale in dB: the strip's frames run linearly from the minimum (frame 0) to the
    maximum (frame 127). */
constexpr float meterMinDb = -60.0f, meterMaxDb = 6.0f;
} // namespace PanelLayout
