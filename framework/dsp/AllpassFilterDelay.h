#pragma once

#include "framework/dsp/InterpolatedDelay.h"

namespace vantrel
{

/** Schroeder all-pass on a fractional delay M:
    v[n] = x[n] + g·v[n−M], y[n] = v[n−M] − g·v[n]. The buffer holds v, which output taps read.
    There is no output gain and no pass-through for a zero delay.
*/
class AllpassFilterDelay : public InterpolatedDelay
{
public:
    AllpassFilterDelay() = default;
    ~AllpassFilterDelay() override = default;

    float processSample(float input) override
    {
        const auto delayed = readInterpolated();
        const auto v = input + coefficient * delayed;
        write(v);
        return delayed - coefficient * v;
    }

    /** All-pass gain g, written by the owner after construction. */
    float coefficient = 0.0f;
};

} // namespace vantrel
