#pragma once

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
};

} // namespace vantrel
