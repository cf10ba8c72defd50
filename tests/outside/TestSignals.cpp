/*
 * Builds the stereo test buffers at signalRate, each cleared to silence and then filled over one
 * section: decaying noise in one, a faded sine in the other.
 */
#include "tests/outside/TestSignals.h"

#include <cmath>

namespace outside
{
namespace
{
// Rounds to the nearest sample, so 0.2 s gives 9600 samples at 48 kHz.
int samplesOf(double seconds)
{
    return (int) std::lround(seconds * signalRate);
}
} // namespace

juce::AudioBuffer<float> makeBurstSignal()
{
    juce::AudioBuffer<float> signal(2, samplesOf(4.0));
    signal.clear();
    juce::Random random(20261214);
    const int start = samplesOf(0.5), length = samplesOf(0.2);
    for (int i = 0; i < length; ++i)
    {
        // Falls from 0.5 to about 0.0034 (0.5·e^-5) across the burst.
        const float envelope = 0.5f * std::exp(-5.0f * (float) i / (float) length);
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample(ch, start + i, envelope * (2.0f * random.nextFloat() - 1.0f));
    }
    return signal;
}

juce::AudioBuffer<float> makeToneSignal()
{
    juce::AudioBuffer<float> signal(2, samplesOf(6.0));
    signal.clear();
    const int start = samplesOf(toneStartSeconds), length = samplesOf(toneSeconds), fade = samplesOf(0.02);
    const double step = 2.0 * juce::MathConstants<double>::pi * 220.0 / signalRate;
    for (int i = 0; i < length; ++i)
    {
        // Ramps over fade samples (960) at both ends: sample 480 gets 0.5, the middle gets 1.
        const double edge = std::min(1.0, std::min(i, length - 1 - i) / (double) fade);
        const auto value = (float) (0.25 * edge * std::sin(step * i));
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample(ch, start + i, value);
    }
    return signal;
}
} // namespace outside
