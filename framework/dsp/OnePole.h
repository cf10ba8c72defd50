#pragma once

#include <cmath>

namespace vantrel
{

/** One-pole low-pass: s = (1 − c)·x + c·s. A larger coefficient filters harder; stable for
    |c| < 1.
*/
struct OnePole
{
    float coefficient = 0.0f;
    float state = 0.0f;

    float process(float input) noexcept
    {
        state = (1.0f - coefficient) * input + coefficient * state;
        return state;
    }

    /** The coefficient that gives, at `sampleRate` (Hz), the pole per second that
        `coefficientAt44100` gives at 44.1 kHz, so the filter sounds the same at every rate.
        Exact at 44.1 kHz; stays inside (0, 1) for a coefficient inside (0, 1). */
    static float coefficientAtRate(double coefficientAt44100, double sampleRate)
    {
        return (float) std::pow(coefficientAt44100, 44100.0 / sampleRate);
    }
};

} // namespace vantrel
