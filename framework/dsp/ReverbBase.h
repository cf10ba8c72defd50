#pragma once

#include "framework/dsp/AudioComponent.h"
#include "framework/dsp/LinearSmoother.h"

namespace vantrel
{

/** Base of every reverb algorithm: the parameter setters a plug-in drives, 30 ms linear ramps
    and the dry/wet/width output law.

    Not thread-safe: call the setters on the audio thread or while audio is stopped. A reverb
    whose setMix() and setWidth() were never called outputs silence.
*/
class ReverbBase : public AudioComponent
{
public:
    ReverbBase() = default;
    ~ReverbBase() override = default;

    float getNextSample() override { return 0.0f; }
    float processSample(float) override { return 0.0f; }

    /** Stores the rate (Hz); every ramp then lasts 30 ms and a running ramp ends at its target. */
    void setSampleRate(double newSampleRate) override;

    /** Pre-delay in milliseconds; the base ignores it. */
    virtual void setPreDelay(float) {}
    /** Input bandwidth, in the units of the derived reverb; the base ignores it. */
    virtual void setBandwidth(float) {}
    /** Size (decay), 0 to 1. */
    virtual void setSize(float value) { sizeSmoother.setTargetValue(value); }
    /** Damping, in the units of the derived reverb; the base ignores it. */
    virtual void setDamping(float) {}
    /** Dry/wet: 0 dry only, 0.5 dry and full wet, 1 wet only; clamped to [0, 1] for the gains. */
    virtual void setMix(float value);
    /** Delay modulation depth; the base ignores it. */
    virtual void setModulation(double) {}
    /** Stereo width: 1 keeps the channels apart, 0 sends both the same wet mix. */
    virtual void setWidth(float value);
    /** Clears the reverb's own audio state. */
    virtual void reset() = 0;

protected:
    /** Advances the three output gains and mixes the reverb outputs with the dry input. */
    void mixOutput(float yL, float yR, float& left, float& right) noexcept
    {
        const auto dry = dryGain.getNextValue();
        const auto wet1 = wetGain1.getNextValue();
        const auto wet2 = wetGain2.getNextValue();
        left = wet1 * yL + wet2 * yR + dry * left;
        right = wet1 * yR + wet2 * yL + dry * right;
    }

    /** mixOutputBlock() where both reverb outputs are silent: the ramps move on as they would,
        the dry input is scaled by the dry gain. The same samples but for the sign of a zero. */
    void mixSilentOutputBlock(float* left, float* right, int numSamples) noexcept;

    /** Moves every ramp on as numSamples samples would. */
    void skipRamps(int numSamples) noexcept
    {
        for (auto* smoother : { &sizeSmoother, &dryGain, &wetGain1, &wetGain2 })
            smoother->skip(numSamples);
    }

    /** mixOutput() for a block: yL, yR are the reverb outputs, left and right the dry input,
        overwritten with the mix. yL and yR must not overlap left or right. */
    void mixOutputBlock(const float* yL, const float* yR, float* left, float* right, int numSamples) noexcept;

    LinearSmoother sizeSmoother;
    LinearSmoother dryGain;
    LinearSmoother wetGain1; // each channel's own reverb output
    LinearSmoother wetGain2; // the opposite channel's reverb output
    float width = 0.5f;
    float wetLevel = 0.5f;
    float dryLevel = 0.5f;

private:
    void updateOutputGains() noexcept;
};

} // namespace vantrel
