#include "framework/analysis/BandLimitedImpulse.h"

#include "framework/dsp/HalfBandResampler.h"

#include <memory>

namespace vantrel::decay
{
namespace
{
constexpr int lowRateBlock = 512;
} // namespace

juce::AudioBuffer<float> broughtUp(const juce::AudioBuffer<float>& lowRate, int factor)
{
    auto resampler = std::make_unique<HalfBandResampler>(); // large: not on the stack
    resampler->prepare(factor);
    const int numBlocks = lowRate.getNumSamples() / lowRateBlock, hostBlock = lowRateBlock * factor;
    juce::AudioBuffer<float> up(2, numBlocks * hostBlock), unused(2, hostBlock);
    unused.clear();
    const int right = lowRate.getNumChannels() > 1 ? 1 : 0;
    for (int b = 0; b < numBlocks; ++b)
    {
        // The way down of the pair only keeps the count of samples; what it is given does not matter.
        resampler->decimate(unused.getReadPointer(0), unused.getReadPointer(1), hostBlock, unused.getWritePointer(0),
                            unused.getWritePointer(1));
        resampler->interpolate(lowRate.getReadPointer(0, b * lowRateBlock), lowRate.getReadPointer(right, b * lowRateBlock),
                               lowRateBlock, up.getWritePointer(0, b * hostBlock), up.getWritePointer(1, b * hostBlock),
                               hostBlock);
    }
    return up;
}

juce::AudioBuffer<float> bandLimitedImpulse(int factor)
{
    juce::AudioBuffer<float> impulse(2, lowRateBlock);
    impulse.clear();
    impulse.setSample(0, 0, 1.0f);
    impulse.setSample(1, 0, 1.0f);
    if (factor <= 1)
    {
        impulse.setSize(2, 1, true);
        return impulse;
    }
    return broughtUp(impulse, factor);
}
} // namespace vantrel::decay
