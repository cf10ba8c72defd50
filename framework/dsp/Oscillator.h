#pragma once

#include "framework/dsp/AudioComponent.h"

namespace vantrel
{

/** State shared by the periodic sources: a phase in cycles that advances once per sample. */
class Oscillator : public AudioComponent
{
public:
    ~Oscillator() override = default;

protected:
    double twoPi = 6.283185307179586;
    float phaseIncrement = 0.0f; // cycles per sample
    float phase = 0.0f;          // 0 <= phase < 1
    float startPhase = 0.0f;
    double frequency = 440.0;    // Hz
    double oscillatorSampleRate = 44100.0;
};

} // namespace vantrel
