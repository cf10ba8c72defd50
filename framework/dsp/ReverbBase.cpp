#include "framework/dsp/ReverbBase.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

void ReverbBase::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto rampSamples = (int) std::floor(newSampleRate * 0.03);
    for (auto* smoother : { &preDelaySmoother, &bandwidthSmoother, &sizeSmoother, &dampingSmoother,
                            &dryGain, &wetGain1, &wetGain2 })
        smoother->setRampLength(rampSamples);
}

void ReverbBase::setMix(float value)
{
    mix = value;
    const auto clamped = std::clamp(value, 0.0f, 1.0f);
    wetLevel = std::min(0.5f, clamped);
    dryLevel = std::min(0.5f, 1.0f - clamped);
    updateOutputGains();
}

void ReverbBase::setWidth(float value)
{
    width = value;
    widthSmoother.setTargetValue(value);
    updateOutputGains();
}

void ReverbBase::updateOutputGains() noexcept
{
    dryGain.setTargetValue(2.0f * dryLevel);
    wetGain1.setTargetValue((width + 1.0f) * wetLevel);
    wetGain2.setTargetValue((1.0f - width) * wetLevel);
}

} // namespace vantrel
