#pragma once

namespace vantrel
{

/** When a processor whose output follows its input by at most a hold time may stop on silence.
    Its owner reports each block it processes; once the input and the output have both stayed at
    or below the floor for the hold time (as long as the longest path from input to output takes
    to empty), the gate tells it to sleep: the owner clears its state and gives silence, doing no
    work, until an input block rises above the floor, which it then processes in full.

    The floor, −120 dBFS, lies below anything audible and below a 24-bit host's dither (about
    −132 dBFS at its peaks), so neither dither nor a tail fading below it keeps the owner awake.

    Plain data; the owner's thread rules apply.
*/
class SilenceGate
{
public:
    /** The floor in dBFS, and as a magnitude: 10^(−120 / 20). */
    static constexpr float floorDb = -120.0f;
    static constexpr float floor = 1.0e-6f;

    /** Whether any of the samples (all finite) has a magnitude above the floor. */
    static bool isAudible(const float* samples, int numSamples) noexcept;
    /** Whether either channel is. */
    static bool isAudible(const float* left, const float* right, int numSamples) noexcept
    {
        return isAudible(left, numSamples) || isAudible(right, numSamples);
    }

    /** Sets the hold time in samples and wakes the gate. */
    void setHoldSamples(int numSamples) noexcept
    {
        holdSamples = numSamples;
        wake();
    }

    /** After a block processed awake, of numSamples samples, whose input and output either both
        stayed at or below the floor (quiet) or not: whether they now have for the hold time, in
        which case the gate is asleep from here on. */
    bool fallsAsleepAfter(bool quiet, int numSamples) noexcept
    {
        quietSamples = quiet ? quietSamples + numSamples : 0;
        asleep = quietSamples >= holdSamples;
        return asleep;
    }

    bool isAsleep() const noexcept { return asleep; }

    /** Awake, counting quiet samples from zero. */
    void wake() noexcept
    {
        asleep = false;
        quietSamples = 0;
    }

private:
    int holdSamples = 0;
    int quietSamples = 0;
    bool asleep = false;
};

} // namespace vantrel
