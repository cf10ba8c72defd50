#pragma once

#include <juce_graphics/juce_graphics.h>

namespace art
{
/** Width and height of the desktop icon (the freedesktop "256x256" size). */
constexpr int appIconSize = 256;

/** The Standalone program's desktop icon, with alpha: one frame of `knobStrip` (the green knob
    strip) on a rounded metal tile above the word "TZ5". */
juce::Image drawAppIcon(const juce::Image& knobStrip);
} // namespace art
