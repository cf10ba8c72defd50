#pragma once

#include "framework/dsp/AllpassFilterDelay.h"
#include "framework/dsp/InterpolatedDelay.h"
#include "framework/dsp/OnePole.h"
#include "framework/dsp/ReverbBase.h"
#include "framework/dsp/SineLFO.h"
#include "product/PlateTuning.h"

/** The parts of one stereo plate reverb after Dattorro (1997) and their settings, tuned by
    plateTuning, and how they connect:

        input   (left + right) / 2 → pre-delay → bandwidth filter → input diffusers 1 to 4 → d
        tank    one series loop, entered once:
                u = d + decay × feedback → modulated AP1 → delay1 → damping1 − high-pass → AP1
                  → delay2 → modulated AP2 → delay3 → damping2 → AP2 → delay4 → feedback
        output  seven taps per side inside the tank (plateTuning::taps), each × tapGain, then the
                shared dry/wet and width mix

    Both modulated all-passes take one modulation in ms, a half-wave-rectified sine. How the
    network runs is the derived class's: the product's chunked plate and the plain per-sample
    reference it is held to.

    Not thread-safe: setters on the audio thread or while audio is stopped. Buffers are sized in
    setSampleRate().
*/
class PlateNetwork : public vantrel::ReverbBase
{
public:
    /** Re-derives every rate-dependent value, sizes the buffers and clears all audio state. */
    void setSampleRate(double newSampleRate) override;

    /** Pre-delay in ms (0 to 500), applied at once without a ramp. */
    void setPreDelay(float milliseconds) override { preDelay.setDelay(milliseconds); }
    /** Input filter coefficient (not hertz); stable for |c| < 1. */
    void setBandwidth(float coefficient) override { bandwidthFilter.coefficient = coefficient; }
    /** Damping argument d; both damping filters get d². */
    void setDamping(float value) override;
    /** Modulation depth of the tank all-passes in ms; used from the next sample on. */
    void setModulation(double milliseconds) override { modulationDepth = milliseconds; }
    /** Clears lines, filters and the oscillator phase; the high-pass state and the feedback
        sample survive, so a faint residue may follow. */
    void reset() override;

    /** Clears all audio state, the feedback sample and the high-pass state too; the oscillator's
        phase and the ramps stay. */
    void clearAudio() noexcept;
    /** What numSamples samples move on whatever the audio: the oscillator's phase and the ramps. */
    void keepTime(int numSamples) noexcept
    {
        lfo.skip(numSamples);
        skipRamps(numSamples);
    }

    /** Modulation rate in Hz; reaches the oscillator at the next setSampleRate(). */
    void setLfoRate(float hertz) noexcept { lfoRate = hertz; }
    /** Scale of every output tap. */
    void setTapGain(float gain) noexcept { tapGain = gain; }

    float getBandwidthCoefficient() const noexcept { return bandwidthFilter.coefficient; }
    float getDampingCoefficient() const noexcept { return damping1.coefficient; }
    float getTapGain() const noexcept { return tapGain; }

protected:
    using Line = plateTuning::Line;

    /** Gives the all-passes their diffusion; the derived class then calls setSampleRate(). */
    PlateNetwork();

    /** A line to read (output taps, rate, size): the same for a plain delay and an all-pass,
        whose buffer holds v. Processing goes through the members themselves. */
    const vantrel::InterpolatedDelay& line(Line which) const noexcept;

    /** Where an output tap reads in its line at the current sample rate. */
    struct TapPlace
    {
        int samplesBack;
        float fraction;
    };
    TapPlace placeOf(const plateTuning::Tap& tap) noexcept;

    /** What the oscillator's output is multiplied by to give the modulation in ms (before the
        half-wave rectification): the depth plus the part always added. */
    double modulationScale() const noexcept
    {
        return (double) (float) modulationDepth + plateTuning::modulationBaseNumber / plateTuning::numbersPerMs;
    }

    float lfoRate = 0.8f;
    double modulationDepth = 0.0;
    float tapGain = 0.6f;
    float feedback = 0.0f; // last output of tankDelay4
    vantrel::SineLFO lfo;
    vantrel::InterpolatedDelay preDelay;
    vantrel::OnePole bandwidthFilter { 0.99f };
    vantrel::OnePole damping1 { 0.8f };
    vantrel::OnePole damping2 { 0.8f };
    vantrel::OnePole highPass; // low-pass whose output is subtracted; coefficient set per rate
    vantrel::InterpolatedDelay tankDelay1, tankDelay2, tankDelay3, tankDelay4;
    vantrel::AllpassFilterDelay inputDiffuser1, inputDiffuser2, inputDiffuser3, inputDiffuser4;
    vantrel::AllpassFilterDelay tankDiffuser1, tankDiffuser2;
    vantrel::AllpassFilterDelay modulatedDiffuser1, modulatedDiffuser2;

private:
    /** The line to size, place and clear; these operations mean the same for a plain delay and
        an all-pass. */
    vantrel::InterpolatedDelay& lineToPrepare(Line which) noexcept;
    void clearLinesAndFilters() noexcept;
};
