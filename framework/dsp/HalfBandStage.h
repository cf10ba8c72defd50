#pragma once

#include "framework/dsp/Float4.h"

#include <array>

namespace vantrel
{

/** Coefficients of a polyphase IIR half-band filter: two chains of first-order all-pass sections
    in z², A0 (coefficients 0, 2, 4, …) and A1 (1, 3, 5, …), with
        H(z) = ½ · (A0(z²) + z⁻¹ · A1(z²)).
    Each section is y = c · (x − y[−1]) + x[−1] at the low rate. |H| is 1 at DC, ½ at a quarter of
    the high rate, and the ripple of the pass band is the square of the stop band's, so a stop
    band 100 dB down leaves the pass band flat to 10⁻⁹ dB.

    Elliptic designs (Valenzuela and Constantinides, 1983), computed for a pass band up to 20 kHz
    and taken as float; tests/unit/HalfBandTest.cpp measures them, docs/benchmarks.md lists the
    figures.
*/
template <size_t numPairs>
struct HalfBandDesign
{
    std::array<float, 2 * numPairs> coefficients;
};

/** Next to the plates' rate: 88.2 ↔ 44.1 kHz (and 96 ↔ 48 kHz). Pass band to 0.2268 of the high
    rate (20 kHz at 88.2 kHz), stop band from 0.2732 (24.1 kHz, which folds to 20 kHz), 104 dB
    down. */
inline constexpr HalfBandDesign<4> steepHalfBand { { 0.0373651162f, 0.139361829f, 0.281346023f, 0.436261833f,
                                                     0.584461153f, 0.717065454f, 0.834582031f, 0.944304049f } };

/** The outer stage at four times the plates' rate: 176.4 ↔ 88.2 kHz (and 192 ↔ 96 kHz). Pass band
    to 0.1134 of the high rate (20 kHz at 176.4 kHz), stop band from 0.3866 (68.2 kHz, which folds
    to 20 kHz), 124 dB down. What folds between 20 and 68.2 kHz lands in the steep stage's
    stop band or above 20 kHz. */
inline constexpr HalfBandDesign<2> wideHalfBand { { 0.0400293991f, 0.16276072f, 0.381249577f, 0.737696409f } };

/** One half-band stage for a stereo pair, decimating by 2 or interpolating by 2 (one object does
    one of the two, since each keeps its own state). The four lanes of Float4 carry left A0, left
    A1, right A0, right A1, so both channels and both chains run side by side.

    Plain data; audio thread. No allocation. Same samples for any split of a stream into calls.
*/
template <size_t numPairs>
class HalfBandStage final
{
public:
    explicit HalfBandStage(const HalfBandDesign<numPairs>& design) noexcept
    {
        for (size_t s = 0; s < numPairs; ++s)
        {
            const auto a0 = design.coefficients[2 * s];
            const auto a1 = design.coefficients[2 * s + 1];
            coefficient[s] = Float4::of(a0, a1, a0, a1);
        }
        reset();
    }

    /** Clears the filter's memory: the next output is that of a filter that heard only silence. */
    void reset() noexcept
    {
        for (size_t s = 0; s < numPairs; ++s)
            previousInput[s] = previousOutput[s] = Float4::fill(0.0f);
    }

    /** Takes 2 × numOutput samples per channel at the high rate and writes numOutput at the low
        rate. Output i follows input 2i + 1: A0 takes the later sample of each pair, A1 (the z⁻¹
        path) the earlier one. Input and output may be the same arrays. */
    void decimate(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numOutput) noexcept
    {
        const auto half = Float4::fill(0.5f);
        for (int i = 0; i < numOutput; ++i)
        {
            const auto y = half * allpassChains(Float4::of(inLeft[2 * i + 1], inLeft[2 * i], inRight[2 * i + 1], inRight[2 * i]));
            alignas(16) float lanes[4];
            y.store(lanes);
            outLeft[i] = lanes[0] + lanes[1];
            outRight[i] = lanes[2] + lanes[3];
        }
    }

    /** Takes numInput samples per channel at the low rate and writes 2 × numInput at the high
        rate: A0 gives the first sample of each pair, A1 the second. Output must not overlap the
        input. */
    void interpolate(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numInput) noexcept
    {
        for (int i = 0; i < numInput; ++i)
        {
            const auto y = allpassChains(Float4::of(inLeft[i], inLeft[i], inRight[i], inRight[i]));
            alignas(16) float lanes[4];
            y.store(lanes);
            outLeft[2 * i] = lanes[0];
            outLeft[2 * i + 1] = lanes[1];
            outRight[2 * i] = lanes[2];
            outRight[2 * i + 1] = lanes[3];
        }
    }

private:
    Float4 allpassChains(Float4 x) noexcept
    {
        for (size_t s = 0; s < numPairs; ++s)
        {
            const auto y = (x - previousOutput[s]) * coefficient[s] + previousInput[s];
            previousInput[s] = x;
            previousOutput[s] = y;
            x = y;
        }
        return x;
    }

    Float4 coefficient[numPairs];
    Float4 previousInput[numPairs];
    Float4 previousOutput[numPairs];
};

} // namespace vantrel
