#include "framework/analysis/BandLimitedImpulse.h"

#include "framework/dsp/HalfBandResampler.h"

#include <cmath>
#include <memory>
#include <vector>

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
    if (factor <= 1)
    {
        juce::AudioBuffer<float> impulse(2, 1);
        impulse.setSample(0, 0, 1.0f);
        impulse.setSample(1, 0, 1.0f);
        return impulse;
    }

    // The way down (half-band filters, then every factor-th sample) answers a host sample k with
    // g_k at the low rate. Exciting it with y_k = g_k[m], its own answers at one low-rate sample m
    // read backwards, gives sum_k g_k[m] g_k[n]: symmetric about m, a zero-phase pulse with the
    // filters' magnitude squared, flat to 20 kHz. Scaled to the energy of a unit impulse.
    const int hostLength = lowRateBlock * factor, centre = lowRateBlock / 2;
    auto resampler = std::make_unique<HalfBandResampler>();
    std::vector<float> impulse((size_t) hostLength), low((size_t) hostLength), unused((size_t) hostLength);
    std::vector<std::vector<float>> answers((size_t) hostLength);
    for (int k = 0; k < hostLength; ++k)
    {
        resampler->prepare(factor);
        std::fill(impulse.begin(), impulse.end(), 0.0f);
        impulse[(size_t) k] = 1.0f;
        const auto numLow = resampler->decimate(impulse.data(), impulse.data(), hostLength, low.data(), unused.data());
        answers[(size_t) k].assign(low.begin(), low.begin() + numLow);
    }

    std::vector<double> excitation((size_t) hostLength), received((size_t) lowRateBlock, 0.0);
    for (int k = 0; k < hostLength; ++k)
    {
        excitation[(size_t) k] = answers[(size_t) k][(size_t) centre];
        for (int n = 0; n < lowRateBlock; ++n)
            received[(size_t) n] += excitation[(size_t) k] * answers[(size_t) k][(size_t) n];
    }
    double energy = 0.0;
    for (const auto x : received)
        energy += x * x;
    const double scale = 1.0 / std::sqrt(energy);

    juce::AudioBuffer<float> result(2, hostLength);
    for (int k = 0; k < hostLength; ++k)
        for (int channel = 0; channel < 2; ++channel)
            result.setSample(channel, k, (float) (scale * excitation[(size_t) k]));
    return result;
}
} // namespace vantrel::decay
