#include "framework/dsp/SilenceGate.h"

#include <cstdint>
#include <cstring>

namespace vantrel
{

namespace
{
// A finite float's magnitude compares as its bits without the sign: one vector compare per four
// samples, and no reduction over floats (which the compiler may not reorder).
template <int length>
bool anyAbove(const float* samples, std::int32_t floorBits) noexcept
{
    std::int32_t above = 0;
    for (int i = 0; i < length; ++i)
    {
        std::int32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        above |= (bits & 0x7fffffff) > floorBits ? 1 : 0;
    }
    return above != 0;
}
} // namespace

bool SilenceGate::isAudible(const float* samples, int numSamples) noexcept
{
    std::int32_t floorBits;
    std::memcpy(&floorBits, &floor, sizeof floorBits);

    // In groups, so a signal is found in its first group and the rest is not looked at.
    constexpr int group = 16;
    int i = 0;
    for (; i + group <= numSamples; i += group)
        if (anyAbove<group>(samples + i, floorBits))
            return true;
    for (; i < numSamples; ++i)
        if (anyAbove<1>(samples + i, floorBits))
            return true;
    return false;
}

} // namespace vantrel
