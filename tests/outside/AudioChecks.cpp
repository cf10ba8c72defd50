/*
 * Measures how far a test buffer strays from a reference, each check reading only the channels and
 * samples both buffers have. findLag picks the delay with the largest correlation, and dropStart
 * then cuts that delay off the test so that compareEnvelopes and differenceDb compare aligned
 * samples. Levels are summed in double and turned into dB by toDb, with -inf for a zero ratio.
 */
#include "tests/outside/AudioChecks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace outside
{
namespace
{
// Only the overlapping channels are read, so neither buffer is indexed past its channel count.
int commonChannels(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    return std::min(a.getNumChannels(), b.getNumChannels());
}

int commonLength(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    return std::min(a.getNumSamples(), b.getNumSamples());
}

double toDb(double ratio)
{
    // A zero ratio gives -inf instead of a log error, e.g. identical buffers; a ratio of 0.5 gives
    // about -6.02 dB.
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

double windowRms(const juce::AudioBuffer<float>& audio, int channels, int start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = audio.getReadPointer(ch, start);
        for (int i = 0; i < length; ++i)
            sum += (double) x[i] * x[i];
    }
    // All channels are pooled into one RMS, e.g. two channels of four samples all at 0.5 give
    // sqrt(8 * 0.25 / 8) = 0.5; channels and length must be positive.
    return std::sqrt(sum / (double) (channels * length));
}
} // namespace

float peakOf(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max(peak, audio.getMagnitude(ch, 0, audio.getNumSamples()));
    return peak;
}

double peakDifferenceDb(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference)
{
    const int channels = commonChannels(test, reference), length = commonLength(test, reference);
    double worst = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* t = test.getReadPointer(ch);
        const float* r = reference.getReadPointer(ch);
        for (int i = 0; i < length; ++i)
            worst = std::max(worst, std::abs((double) t[i] - (double) r[i]));
    }
    // The 1e-30 floor keeps a silent reference from dividing by zero; a worst error of 0.01
    // against a peak of 1.0 gives -40 dB.
    return toDb(worst / std::max(1.0e-30, (double) peakOf(reference)));
}

int findLag(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference, int maxLag)
{
    const int channels = commonChannels(test, reference);
    // Shortening by maxLag keeps test reads at offset lag inside the buffer for every lag; if
    // maxLag reaches the common length the loop never runs and lag 0 is returned.
    const int length = commonLength(test, reference) - maxLag;
    int bestLag = 0;
    double best = -std::numeric_limits<double>::infinity();
    for (int lag = 0; lag <= maxLag && length > 0; ++lag)
    {
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* t = test.getReadPointer(ch, lag);
            const float* r = reference.getReadPointer(ch);
            for (int i = 0; i < length; ++i)
                sum += (double) t[i] * r[i];
        }
        // Strict comparison keeps the smallest lag on ties.
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

juce::AudioBuffer<float> dropStart(const juce::AudioBuffer<float>& audio, int samples)
{
    // Dropping more samples than exist leaves an empty buffer with the same channel count.
    const int kept = std::max(0, audio.getNumSamples() - samples);
    juce::AudioBuffer<float> result(audio.getNumChannels(), kept);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        result.copyFrom(ch, 0, audio, ch, samples, kept);
    return result;
}

EnvelopeDeviation compareEnvelopes(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference,
                                   int windowLength, double rangeDb)
{
    const int channels = commonChannels(test, reference);
    // A trailing partial window is ignored, e.g. 1000 samples with windows of 480 give 2 windows;
    // windowLength must be positive.
    const int windows = commonLength(test, reference) / windowLength;
    double loudest = 0.0;
    for (int w = 0; w < windows; ++w)
        loudest = std::max(loudest, windowRms(reference, channels, w * windowLength, windowLength));

    EnvelopeDeviation result;
    for (int w = 0; w < windows; ++w)
    {
        const double ref = windowRms(reference, channels, w * windowLength, windowLength);
        // Silent windows and those more than rangeDb below the loudest are skipped, e.g. with
        // rangeDb 40 a window at 0.008 of the loudest sits near -41.9 dB and is left out.
        if (ref <= 0.0 || toDb(ref / loudest) < -rangeDb)
            continue;
        const double deviation = std::abs(toDb(windowRms(test, channels, w * windowLength, windowLength) / ref));
        ++result.windowsCompared;
        // A silent test window gives +inf and NaN fails the comparison, so isfinite makes either
        // one the recorded worst.
        if (deviation > result.worstDb || ! std::isfinite(deviation))
        {
            result.worstDb = deviation;
            result.worstAtSample = w * windowLength;
        }
    }
    return result;
}

double differenceDb(const juce::AudioBuffer<float>& test, const juce::AudioBuffer<float>& reference, int start,
                    int length)
{
    const int channels = commonChannels(test, reference);
    // Length is clipped to what remains after start, e.g. a common length of 48000, start 47000
    // and length 2000 give 1000.
    length = std::min(length, commonLength(test, reference) - start);
    double difference = 0.0, level = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* t = test.getReadPointer(ch, start);
        const float* r = reference.getReadPointer(ch, start);
        for (int i = 0; i < length; ++i)
        {
            difference += ((double) t[i] - r[i]) * ((double) t[i] - r[i]);
            level += (double) r[i] * r[i];
        }
    }
    // The error energy over the reference energy, rooted: error at 1 % of the level gives
    // sqrt(0.01) = 0.1, that is -20 dB.
    return toDb(std::sqrt(difference / std::max(1.0e-30, level)));
}

float largestStep(const juce::AudioBuffer<float>& audio)
{
    float largest = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer(ch);
        // Starting at 1 pairs each sample with its predecessor on the same channel only.
        for (int i = 1; i < audio.getNumSamples(); ++i)
            largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    }
    return largest;
}
} // namespace outside
