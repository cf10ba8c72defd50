#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vantrel::decay
{
/** A stereo signal brought up by `factor` (1, 2 or 4) through the half-band resampler the
    plug-in's wet path takes back up (HalfBandResampler), in blocks of 512 low-rate samples as the
    plug-in runs it: factor times as many samples, the input's length rounded down to whole
    blocks. Offline: it allocates. */
juce::AudioBuffer<float> broughtUp(const juce::AudioBuffer<float>& lowRate, int factor);

/** The impulse that excites a reverb whose engine runs `factor` times slower than the host: a
    unit impulse at the engine's rate brought up to the host's, in both channels. Taken down again
    by the wet path's half-band filters it is, within their ripple, the unit impulse the engine
    receives when it runs at the host rate; so the engine is driven alike at every rate (a
    one-sample impulse at the host rate would reach it at a quarter of that level at factor 4).
    Factor 1: a one-sample unit impulse. */
juce::AudioBuffer<float> bandLimitedImpulse(int factor);
} // namespace vantrel::decay
