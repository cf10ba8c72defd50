#include "framework/dsp/SineLFO.h"

namespace vantrel
{

void SineLFO::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorSampleRate = newSampleRate;
    updatePhaseIncrement();
}

void SineLFO::fillBlock(float* output, int numSamples) noexcept
{
    // Phases first (a running sum), then the sine of each on its own, which vectorises.
    auto p = phase;
    for (int i = 0; i < numSamples; ++i)
    {
        p = p + phaseIncrement;
        if (p >= 1.0f)
            p = (float) ((double) p - 1.0);
        output[i] = p;
    }
    phase = p;

    for (int i = 0; i < numSamples; ++i)
        output[i] = valueAt(output[i]);
}

} // namespace vantrel
