#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The built-in demo, so the renderer needs nothing but itself: a short stereo phrase of plucked
    notes, a hand clap and a click, each followed by silence in which the reverb is heard.
    Always the same samples (fixed seed), peak about -6 dBFS. */
juce::AudioBuffer<float> makeDemoSignal(double sampleRate);

constexpr double demoSampleRate = 44100.0;
