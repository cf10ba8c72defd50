#include "framework/dsp/SineLFO.h"

namespace vantrel
{

void SineLFO::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorSampleRate = newSampleRate;
    updatePhaseIncrement();
}

} // namespace vantrel
