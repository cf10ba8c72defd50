/*
 * Turns the mix and width settings into three ramped output gains and mixes reverb outputs with
 * the dry input. setMix and setWidth store levels and call updateOutputGains, which sets the
 * smoother targets. The block mixers advance the ramps sample by sample while any is running, then
 * use the plain targets. setSampleRate sets every ramp's length.
 */
#include "framework/dsp/ReverbBase.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

void ReverbBase::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    // At 48000 Hz this gives 1440 samples per ramp.
    const auto rampSamples = (int) std::floor(newSampleRate * 0.03);
    for (auto* smoother : { &sizeSmoother, &dryGain, &wetGain1, &wetGain2 })
        smoother->setRampLength(rampSamples);
}

void ReverbBase::setMix(float value)
{
    const auto clamped = std::clamp(value, 0.0f, 1.0f);
    // Each level is capped at 0.5, so mid-mix keeps both at full strength: a value of 0.3 gives
    // wet 0.3 and dry 0.5.
    wetLevel = std::min(0.5f, clamped);
    dryLevel = std::min(0.5f, 1.0f - clamped);
    updateOutputGains();
}

void ReverbBase::setWidth(float value)
{
    width = value;
    updateOutputGains();
}

namespace
{
void mixConstant(const float* __restrict yL, const float* __restrict yR, float* __restrict left,
                 float* __restrict right, int numSamples, float dry, float wet1, float wet2) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = wet1 * yL[i] + wet2 * yR[i] + dry * left[i];
        right[i] = wet1 * yR[i] + wet2 * yL[i] + dry * right[i];
    }
}
} // namespace

void ReverbBase::mixOutputBlock(const float* yL, const float* yR, float* left, float* right, int numSamples) noexcept
{
    int i = 0;
    // mixConstant's pointers are declared __restrict, so one shared buffer always takes the
    // per-sample path.
    const auto sameChannel = left == right; // a caller may hand one buffer for both sides
    for (; i < numSamples && (sameChannel || dryGain.isRamping() || wetGain1.isRamping() || wetGain2.isRamping()); ++i)
        mixOutput(yL[i], yR[i], left[i], right[i]);

    // Past the ramps every gain returns its target.
    if (i < numSamples)
        mixConstant(yL + i, yR + i, left + i, right + i, numSamples - i, dryGain.target, wetGain1.target, wetGain2.target);
}

void ReverbBase::mixSilentOutputBlock(float* left, float* right, int numSamples) noexcept
{
    // With silent reverb outputs the wet gains are never read, but their ramps must still end
    // where mixOutputBlock would leave them.
    wetGain1.skip(numSamples);
    wetGain2.skip(numSamples);
    int i = 0;
    for (; i < numSamples && (left == right || dryGain.isRamping()); ++i)
    {
        const auto dry = dryGain.getNextValue();
        left[i] = dry * left[i];
        right[i] = dry * right[i];
    }
    const auto dry = dryGain.target;
    // A dry gain of exactly 1 leaves the remaining samples unchanged.
    if (i == numSamples || dry == 1.0f)
        return;
    for (; i < numSamples; ++i)
    {
        left[i] = dry * left[i];
        right[i] = dry * right[i];
    }
}

void ReverbBase::updateOutputGains() noexcept
{
    // With width 0.5 and wet 0.3, wetGain1 targets 0.45 and wetGain2 targets 0.15; dry 0.5 gives a
    // dry gain of 1.
    dryGain.setTargetValue(2.0f * dryLevel);
    wetGain1.setTargetValue((width + 1.0f) * wetLevel);
    wetGain2.setTargetValue((1.0f - width) * wetLevel);
}

} // namespace vantrel
