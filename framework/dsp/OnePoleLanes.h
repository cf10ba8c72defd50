#pragma once

#include "framework/dsp/OnePole.h"

namespace vantrel
{

/** The same one-pole stage of up to four independent signal paths run side by side, one path per
    SSE lane: path k filters lengths[k] samples of samples[k] in place through filters[k], with
    exactly the operations of OnePole::process(). Each recursion stays serial, but four of them
    share the instructions and the wait of one.
*/
struct OnePoleLanes
{
    static constexpr int maxLanes = 4;

    /** Through one filter each. */
    static void process(OnePole* const* filters, float* const* samples, const int* lengths, int numLanes) noexcept;

    /** Through two filters each: x = first(s), then s = x − second(x) (a low-pass followed by the
        high-pass made by subtracting a second low-pass). */
    static void processThenSubtract(OnePole* const* first, OnePole* const* second, float* const* samples,
                                    const int* lengths, int numLanes) noexcept;
};

} // namespace vantrel
