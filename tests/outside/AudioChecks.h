#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Measurements that judge what a host returned against tz5-render's output for the same input.
// Buffers are compared channel by channel over the shorter length.

namespace outside
{
/** Peak of |test - reference| relative to the reference's peak, in dB (-inf when identical). */
double peakDifferenceDb(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference);

/** The delay (0..maxLag samples) by which `test` lags `reference`: the one with the largest
    cross-correlation over all channels. */
int findLag(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference, int maxLag);

/** A copy of `audio` without its first `samples` samples. */
juce::AudioBuffer<float> dropStart(const juce::AudioBuffer<float>& audio, int samples);

struct EnvelopeDeviation
{
    double worstDb = 0.0;      ///< largest |test - reference| of the windows' RMS levels, in dB
    int worstAtSample = 0;
    int windowsCompared = 0;
};

/** Compares RMS levels (all channels together) of consecutive windows, where the reference's
    window lies within `rangeDb` of its loudest window: level and decay alike. */
EnvelopeDeviation compareEnvelopes(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference,
                                   int windowLength, double rangeDb);

/** Largest change between neighbouring samples of any channel. */
float largestStep(const juce::AudioBuffer<float>& audio);

/** RMS of (test - reference) relative to the reference's RMS over [start, start + length), in dB. */
double differenceDb(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference, int start,
                    int length);

/** Peak magnitude over all channels. */
float peakOf(const juce::AudioBuffer<float>& audio);
} // namespace outside
