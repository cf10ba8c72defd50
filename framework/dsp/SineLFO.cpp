#include "framework/dsp/SineLFO.h"

namespace vantrel
{

void SineLFO::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorSampleRate = newSampleRate;
    updatePhaseIncrement();
}

// Phases first (a running sum), then the wave at each on its own, which vectorises.
bool SineLFO::advancePhases(float* phases, int numSamples) noexcept
{
    auto p = phase;
    bool wrapped = false;
    for (int i = 0; i < numSamples; ++i)
    {
        p = p + phaseIncrement;
        if (p >= 1.0f)
        {
            p = (float) ((double) p - 1.0);
            wrapped = true;
        }
        phases[i] = p;
    }
    phase = p;
    return wrapped;
}

void SineLFO::skip(int numSamples) noexcept
{
    auto p = phase;
    for (int i = 0; i < numSamples; ++i)
    {
        p = p + phaseIncrement;
        if (p >= 1.0f)
            p = (float) ((double) p - 1.0);
    }
    phase = p;
}

void SineLFO::fillBlock(float* output, int numSamples) noexcept
{
    advancePhases(output, numSamples);
    for (int i = 0; i < numSamples; ++i)
        output[i] = valueAt(output[i]);
}

bool SineLFO::fillBlockIfAnyAboveZero(float* output, int numSamples) noexcept
{
    // Without a wrap the phases only grow, so the first and last bound them all.
    const auto wrapped = advancePhases(output, numSamples);
    if (numSamples > 0 && ! wrapped && output[0] >= belowZeroFrom && output[numSamples - 1] <= belowZeroTo)
        return false;

    for (int i = 0; i < numSamples; ++i)
        output[i] = valueAt(output[i]);
    return true;
}

} // namespace vantrel
