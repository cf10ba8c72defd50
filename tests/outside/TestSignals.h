#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The signals the outside checks play through hosts. Both start with silence, so a host's
// fade-in at a region's start touches nothing, and end with silence long enough for the tail.

namespace outside
{
constexpr double signalRate = 48000.0;

/** 4 s: 0.5 s silence, a 0.2 s decaying noise burst (different on each side, peak about
    -6 dBFS, fixed seed), then silence in which the reverb decays. */
juce::AudioBuffer<float> makeBurstSignal();

/** 6 s: 0.5 s silence, a 220 Hz sine at -12 dBFS with 20 ms fades for 4.5 s, 1 s silence.
    Smooth, so any jump in a host's return comes from the processing, not the signal. */
juce::AudioBuffer<float> makeToneSignal();
constexpr double toneStartSeconds = 0.5, toneSeconds = 4.5;
} // namespace outside
