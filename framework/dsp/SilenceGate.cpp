#include "framework/dsp/SilenceGate.h"

#include "framework/dsp/Float4.h"

#include <cmath>

namespace vantrel
{

namespace
{
constexpr int group = 16;

/** Whether any of `group` samples has a magnitude above the floor. */
bool anyAboveInGroup(const float* samples) noexcept
{
#if VANTREL_FLOAT4_SSE2
    const auto magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const auto floor = _mm_set1_ps(SilenceGate::floor);
    auto above = _mm_setzero_ps();
    for (int i = 0; i < group; i += 4)
        above = _mm_or_ps(above, _mm_cmpgt_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), floor));
    return _mm_movemask_ps(above) != 0;
#else
    bool above = false;
    for (int i = 0; i < group; ++i)
        above = above || std::abs(samples[i]) > SilenceGate::floor;
    return above;
#endif
}
} // namespace

// In groups, so a signal is found in its first group and the rest is not looked at.
bool SilenceGate::isAudible(const float* samples, int numSamples) noexcept
{
    int i = 0;
    for (; i + group <= numSamples; i += group)
        if (anyAboveInGroup(samples + i))
            return true;
    for (; i < numSamples; ++i)
        if (std::abs(samples[i]) > floor)
            return true;
    return false;
}

} // namespace vantrel
