#pragma once

#include "framework/dsp/HalfBandStage.h"

namespace vantrel
{

/** A stereo signal taken down by a factor of 1, 2 or 4 for processing at the lower rate, and the
    processed signal brought back up: decimate() a host block, process what it gives, interpolate()
    the result into as many samples as the host block had.

    Factor 2: the steep half-band stage each way. Factor 4: the wide stage between four and two
    times the low rate, then the steep one (and the reverse on the way up). Factor 1 copies.

    A host block need not be a multiple of the factor: up to factor − 1 samples wait for the next
    call, and the way up starts factor − 1 samples late (silence) so it always has the samples
    a block asks for. The path down and up therefore delays a signal by those factor − 1 samples
    plus the filters' group delay (docs/benchmarks.md has the figures).

    Audio thread: decimate() and interpolate() in pairs, at most maxBlockLength host samples per
    pair. prepare() and reset() while audio is stopped. No allocation anywhere.
*/
class HalfBandResampler final
{
public:
    /** Longest host block one decimate()/interpolate() pair takes. */
    static constexpr int maxBlockLength = 4096;
    static constexpr int maxFactor = 4;
    /** Longest block decimate() gives (and interpolate() takes). */
    static constexpr int maxLowRateLength = maxBlockLength;

    HalfBandResampler() noexcept;

    /** Sets the factor (1, 2 or 4; anything else counts as 1) and clears every state. */
    void prepare(int newFactor) noexcept;
    /** Clears the filters and the samples waiting on either side. */
    void reset() noexcept;
    int getFactor() const noexcept { return factor; }

    /** Takes numSamples (at most maxBlockLength) of the host's signal; writes the low-rate samples
        they complete into lowLeft/lowRight and returns how many: (waiting + numSamples) / factor. */
    int decimate(const float* left, const float* right, int numSamples, float* lowLeft, float* lowRight) noexcept;

    /** Takes the numLow samples the matching decimate() gave, processed, and writes numSamples
        (the host block's length) at the host rate into left/right. */
    void interpolate(const float* lowLeft, const float* lowRight, int numLow, float* left, float* right,
                     int numSamples) noexcept;

    /** interpolate() of numLow samples of silence once silence has emptied the way up: its
        filters and waiting samples are cleared, and the host block's numSamples are all zero
        (nothing is written). */
    void interpolateSilence(int numLow, int numSamples) noexcept;

private:
    using Steep = HalfBandStage<4>;
    using Wide = HalfBandStage<2>;

    int factor = 1;
    Steep steepDown { steepHalfBand }, steepUp { steepHalfBand };
    Wide wideDown { wideHalfBand }, wideUp { wideHalfBand };

    // Host samples not yet decimated (fewer than factor), then the new block behind them.
    float downInput[2][maxFactor - 1 + maxBlockLength] {};
    int waitingDown = 0;
    // Between the wide and the steep stage, at twice the low rate.
    float middle[2][maxBlockLength / 2 + maxFactor] {};
    // Interpolated samples not yet handed out (factor − 1 − waitingDown of them), then new ones.
    float upOutput[2][maxFactor - 1 + maxBlockLength + maxFactor] {};
    int waitingUp = 0;
};

} // namespace vantrel
