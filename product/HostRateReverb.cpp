#include "product/HostRateReverb.h"

#include <algorithm>

HostRateReverb::HostRateReverb()
{
    setSampleRate(44100.0);
}

int HostRateReverb::engineRateFactor(double hostRate) noexcept
{
    for (const auto factor : { 2, 4 })
        for (const auto plateRate : { 44100.0, 48000.0 })
            if (hostRate == factor * plateRate)
                return factor;
    return 1;
}

void HostRateReverb::setSampleRate(double hostRate)
{
    if (! MegaTZ5Reverb::isUsableSampleRate(hostRate))
        return;

    const auto factor = engineRateFactor(hostRate);
    ReverbBase::setSampleRate(hostRate);
    engine.setSampleRate(hostRate / factor);
    resampler.prepare(factor);
}

void HostRateReverb::setMix(float value)
{
    ReverbBase::setMix(value);
    engine.setMix(value);
}

void HostRateReverb::setWidth(float value)
{
    ReverbBase::setWidth(value);
    engine.setWidth(value);
}

void HostRateReverb::processStereo(float* left, float* right, int numSamples)
{
    if (resampler.getFactor() == 1)
    {
        engine.processStereo(left, right, numSamples);
        return;
    }
    for (int start = 0; start < numSamples; start += maxSliceLength)
        processResampledSlice(left + start, right + start, std::min(maxSliceLength, numSamples - start));
}

// Host rate: finite input → down to the plates' rate → engine (wet only) → back up → the output
// law with the dry input, at the host rate.
void HostRateReverb::processResampledSlice(float* left, float* right, int numSamples) noexcept
{
    MegaTZ5Reverb::takeFiniteInput(left, wetBus[0], numSamples);
    MegaTZ5Reverb::takeFiniteInput(right, wetBus[1], numSamples);
    // Taken down, a sample just above the floor may fall below it: the host's input decides.
    if (engine.isAsleep() && vantrel::SilenceGate::isAudible(wetBus[0], wetBus[1], numSamples))
        engine.wake();

    const auto numLow = resampler.decimate(wetBus[0], wetBus[1], numSamples, lowBus[0], lowBus[1]);
    if (engine.processWet(lowBus[0], lowBus[1], numLow))
    {
        // The engine sleeps: what the way up still held is below the floor as well.
        resampler.interpolateSilence(numLow, numSamples);
        mixSilentOutputBlock(left, right, numSamples);
        return;
    }
    resampler.interpolate(lowBus[0], lowBus[1], numLow, wetBus[0], wetBus[1], numSamples);

    mixOutputBlock(wetBus[0], wetBus[1], left, right, numSamples);
}
