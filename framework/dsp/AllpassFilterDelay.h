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

    /** Same as numSamples calls of processSample(). The arrays must not overlap each other or
        this line. Stands in for InterpolatedDelay's plain-delay processBlock(), which a reference
        to the base would still reach: owners hand their all-passes out only as const lines. */
    void processBlock(const float* input, float* output, int numSamples) noexcept;

    /** Same as numSamples times setDelay(baseMs + extraMs[i]) followed by processSample(input[i]):
        a delay that moves every sample. Every extraMs[i] must be 0 or more. */
    void processModulatedBlock(const float* input, float* output, const float* extraMs, double baseMs,
                               int numSamples) noexcept;

    /** All-pass gain g, written by the owner after construction. */
    float coefficient = 0.0f;

private:
    static constexpr int maxRunLength = 256;

    /** For each sample, the whole part and fraction of the delay placeRead() would set; returns
        the last sample's delay in samples. */
    struct ReadsPlaced
    {
        double lastDelaySamples; // the delay of the run's last sample
        int longestWhole;        // the largest whole-sample delay in the run
    };
    ReadsPlaced placeReads(const float* extraMs, double baseMs, double samplesPerMs, int length, int* whole,
                           float* fraction) const noexcept;
    void processModulatedRun(const float* input, float* output, const float* extraMs, double baseMs,
                             double samplesPerMs, int length) noexcept;
};

} // namespace vantrel
