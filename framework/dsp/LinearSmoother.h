#pragma once

namespace vantrel
{

/** Linear ramp towards a target over a fixed number of samples. Plain data; the owner's
    thread rules apply.
*/
struct LinearSmoother
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;       // increment per sample while ramping
    int countdown = 0;       // samples left in the ramp; <= 0 means not ramping
    int stepsToTarget = 0;   // ramp length used by the next target change

    /** Starts a ramp to `value`; a zero-length ramp jumps. Setting the current target again
        leaves a running ramp alone. */
    void setTargetValue(float value) noexcept
    {
        if (value == target)
            return;
        target = value;
        countdown = stepsToTarget;
        if (stepsToTarget > 0)
            step = (value - current) / (float) stepsToTarget;
        else
            current = value;
    }

    /** Advances one sample. After the ramp the exact target is returned. */
    float getNextValue() noexcept
    {
        if (countdown > 0)
        {
            current = current + step;
            --countdown;
            return current;
        }
        return target;
    }

    bool isRamping() const noexcept { return countdown > 0; }

    /** Same as numSamples calls of getNextValue(). */
    void fillBlock(float* output, int numSamples) noexcept
    {
        int i = 0;
        for (; i < numSamples && countdown > 0; ++i)
            output[i] = getNextValue();
        for (; i < numSamples; ++i)
            output[i] = target;
    }

    /** Same as numSamples calls of getNextValue(), their values unused: a running ramp ends
        exactly where it would have. */
    void skip(int numSamples) noexcept
    {
        for (; numSamples > 0 && countdown > 0; --numSamples)
        {
            current = current + step;
            --countdown;
        }
    }

    /** Sets the length of later ramps and ends a running one at its target, where the next
        ramp then starts: from the value the listener hears, not from where the ramp stopped. */
    void setRampLength(int numSamples) noexcept
    {
        stepsToTarget = numSamples;
        countdown = 0;
        current = target;
    }
};

} // namespace vantrel
