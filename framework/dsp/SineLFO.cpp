#include "framework/dsp/SineLFO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vantrel
{

void SineLFO::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorSampleRate = newSampleRate;
    updatePhaseIncrement();
}

// Phases first (a running sum), then the wave at each on its own, which vectorises.
bool SineLFO::advancePhases(float* phases, int numSamples) noexcept
{
    auto p = phase;
    bool wrapped = false;
    for (int i = 0; i < numSamples; ++i)
    {
        p = p + phaseIncrement;
        if (p >= 1.0f)
        {
            p = (float) ((double) p - 1.0);
            wrapped = true;
        }
        phases[i] = p;
    }
    phase = p;
    return wrapped;
}

namespace
{
/** The power of two above a positive normal float: its exponent plus one, its mantissa cleared. */
float nextPowerOfTwo(float x) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = (bits & 0x7f800000u) + 0x00800000u;
    float power;
    std::memcpy(&power, &bits, sizeof power);
    return power;
}
} // namespace

// Between two powers of two every float is a multiple of the same step, so adding the increment
// rounds the same way at every phase there: each addition adds the same amount d. Two additions
// that add the same amount show that (a tie rounded to even would alternate), and then m of them
// are worked out at once, stopping short of the next power of two (where the rounding changes)
// and of the wrap. The rest, a few samples per power of two, go one by one.
void SineLFO::skip(int numSamples) noexcept
{
    auto p = phase;
    const auto increment = phaseIncrement;
    while (numSamples > 0)
    {
        if (p > 0.0f && increment > 0.0f)
        {
            const auto top = (double) nextPowerOfTwo(p); // at most 1
            const auto next = p + increment;
            const auto d = next - p;
            if (d > 0.0f && (next + increment) - next == d)
            {
                const auto room = top - (double) p - 2.0 * (double) std::max(d, increment);
                const auto m = room > 0.0 ? (int) std::min((double) numSamples, std::floor(room / (double) d)) : 0;
                if (m > 0)
                {
                    p = (float) ((double) p + (double) m * (double) d); // a multiple of the step below top: exact
                    numSamples -= m;
                    continue;
                }
            }
        }
        p = p + increment;
        if (p >= 1.0f)
            p = (float) ((double) p - 1.0);
        --numSamples;
    }
    phase = p;
}

void SineLFO::fillBlock(float* output, int numSamples) noexcept
{
    advancePhases(output, numSamples);
    for (int i = 0; i < numSamples; ++i)
        output[i] = valueAt(output[i]);
}

bool SineLFO::fillBlockIfAnyAboveZero(float* output, int numSamples) noexcept
{
    // Without a wrap the phases only grow, so the first and last bound them all.
    const auto wrapped = advancePhases(output, numSamples);
    if (numSamples > 0 && ! wrapped && output[0] >= belowZeroFrom && output[numSamples - 1] <= belowZeroTo)
        return false;

    for (int i = 0; i < numSamples; ++i)
        output[i] = valueAt(output[i]);
    return true;
}

} // namespace vantrel
