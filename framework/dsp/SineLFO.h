#pragma once

#include "framework/dsp/Oscillator.h"

#include <juce_dsp/juce_dsp.h>

namespace vantrel
{

/** Low-frequency sine source for delay modulation. Its output is close to −sin(2π·phase): it
    starts at 0 and swings negative first. Use on the audio thread only.
*/
class SineLFO : public Oscillator
{
public:
    SineLFO() = default;
    ~SineLFO() override = default;

    /** Advances the phase by one sample and returns the sine, within [−1, 1]. */
    float getNextSample() override
    {
        phase = phase + phaseIncrement;
        if (phase >= 1.0f)
            phase = (float) ((double) phase - 1.0);
        return valueAt(phase);
    }

    /** Same as numSamples calls of getNextSample(). */
    void fillBlock(float* output, int numSamples) noexcept;

    /** For users that keep only the part above zero: advances the phase like fillBlock(), and
        returns false without working out the wave (output then holds nothing of use) when every
        sample of the block is below zero; otherwise fills output like fillBlock() and returns true. */
    bool fillBlockIfAnyAboveZero(float* output, int numSamples) noexcept;

    /** Advances the phase as numSamples calls of getNextSample() do, without working out the wave. */
    void skip(int numSamples) noexcept;

    /** Phases from belowZeroFrom to belowZeroTo give a value below zero: the sine is negative
        over (0, 0.5), and these bounds keep clear of where the approximation meets zero. */
    static constexpr float belowZeroFrom = 0.01f, belowZeroTo = 0.49f;

    /** Sets the rate (Hz) and recomputes the phase increment. */
    void setSampleRate(double newSampleRate) override;

    /** Sets the oscillation rate in Hz; takes effect at the next sample. */
    void setFrequency(double hertz)
    {
        frequency = hertz;
        updatePhaseIncrement();
    }

    /** Restarts the cycle at the start phase. */
    void resetPhase() noexcept { phase = startPhase; }

    virtual void updatePhaseIncrement() { phaseIncrement = (float) (frequency / oscillatorSampleRate); }

    /** The waveform at a phase in [0, 1): a rational sine approximation over [−π, π). */
    float valueAt(float phaseInCycles) const noexcept
    {
        constexpr double pi = 3.1415927410125732; // π rounded to float
        const auto x = (double) phaseInCycles * twoPi - pi;
        return (float) juce::dsp::FastMathApproximations::sin(x);
    }

    float getPhase() const noexcept { return phase; }
    float getPhaseIncrement() const noexcept { return phaseIncrement; }

private:
    /** The phases of the next numSamples samples into `phases`; returns whether the phase wrapped. */
    bool advancePhases(float* phases, int numSamples) noexcept;
};

} // namespace vantrel
