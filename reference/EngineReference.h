#pragma once

// The plain engine: a straightforward per-sample reading of the plate network and the four-plate
// engine, kept as the product's first implementation. The optimised product code must produce
// exactly the same samples; EngineReferenceTest holds it to that.

#include "framework/dsp/AllpassFilterDelay.h"
#include "framework/dsp/InterpolatedDelay.h"
#include "framework/dsp/OnePole.h"
#include "framework/dsp/ReverbBase.h"
#include "framework/dsp/SineLFO.h"
#include "product/FourPlateEngine.h"
#include "product/PlateTuning.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace reference
{

/** One stereo plate reverb after Dattorro (1997): mono input, pre-delay, bandwidth filter and
    four input diffusers into one recirculating tank of modulated all-passes, delay lines,
    damping and a high-pass; fourteen taps inside the tank make the left and right outputs.

    Not thread-safe: setters on the audio thread or while audio is stopped. Buffers are sized in
    setSampleRate(); processStereo() never allocates.
*/
class ReferencePlate : public vantrel::ReverbBase
{
public:
    ReferencePlate();
    ~ReferencePlate() override = default;

    /** Processes a stereo block in place (any length). */
    void processStereo(float* left, float* right, int numSamples) override;

    /** Re-derives every rate-dependent value, sizes the buffers and clears the lines. */
    void setSampleRate(double newSampleRate) override;

    /** Pre-delay in ms (0 to 500), applied at once without a ramp. */
    void setPreDelay(float milliseconds) override;
    /** Input filter coefficient (not hertz); stable for |c| < 1. */
    void setBandwidth(float coefficient) override;
    /** Damping argument d; both damping filters get d². */
    void setDamping(float value) override;
    /** Modulation depth of the tank all-passes in ms; used from the next sample on. */
    void setModulation(double milliseconds) override;
    /** Clears lines, filters and the oscillator phase; the high-pass state and the feedback
        sample survive, so a faint residue may follow. */
    void reset() override;

    /** Modulation rate in Hz; reaches the oscillator at the next setSampleRate(). */
    void setLfoRate(float hertz) noexcept { lfoRate = hertz; }
    /** Scale of every output tap. */
    void setTapGain(float gain) noexcept { tapGain = gain; }

    float getBandwidthCoefficient() const noexcept { return bandwidthFilter.coefficient; }
    float getDampingCoefficient() const noexcept { return damping1.coefficient; }
    float getTapGain() const noexcept { return tapGain; }

private:
    using Line = plateTuning::Line;

    vantrel::InterpolatedDelay& line(Line which) noexcept;
    float tapSum(int side) noexcept;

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
};

namespace
{
using plateTuning::Line;
using plateTuning::lengthMs;
} // namespace

ReferencePlate::ReferencePlate()
{
    for (const auto& tuning : plateTuning::lines)
        if (auto* allpass = dynamic_cast<vantrel::AllpassFilterDelay*>(&line(tuning.line)))
            allpass->coefficient = tuning.diffusion;

    setSampleRate(44100.0);
}

vantrel::InterpolatedDelay& ReferencePlate::line(Line which) noexcept
{
    vantrel::InterpolatedDelay* const lines[] = { &tankDelay1, &tankDelay2, &tankDelay3, &tankDelay4,
                                                  &inputDiffuser1, &inputDiffuser2, &inputDiffuser3, &inputDiffuser4,
                                                  &tankDiffuser1, &tankDiffuser2,
                                                  &modulatedDiffuser1, &modulatedDiffuser2 };
    return *lines[plateTuning::indexOf(which)];
}

void ReferencePlate::setSampleRate(double newSampleRate)
{
    ReverbBase::setSampleRate(newSampleRate);
    lfo.setSampleRate(newSampleRate);
    lfo.setFrequency(lfoRate);
    highPass.coefficient = vantrel::OnePole::coefficientAtRate(plateTuning::tankHighPassAt44100, newSampleRate);

    preDelay.setSampleRate(newSampleRate);
    preDelay.setMaximumDelay(plateTuning::maximumPreDelayMs);
    for (const auto& tuning : plateTuning::lines)
    {
        const auto modulated = tuning.line == Line::modulatedDiffuser1 || tuning.line == Line::modulatedDiffuser2;
        const auto length = lengthMs(tuning.line);
        auto& delay = line(tuning.line);
        delay.setSampleRate(newSampleRate);
        delay.setMaximumDelay(modulated ? modulationDepth + length + plateTuning::modulationHeadroomMs : length);
        delay.setDelay(modulated ? modulationDepth + length : length);
    }
    reset();
}

void ReferencePlate::setPreDelay(float milliseconds)
{
    preDelay.setDelay(milliseconds);
}

void ReferencePlate::setBandwidth(float coefficient)
{
    bandwidthFilter.coefficient = coefficient;
}

void ReferencePlate::setDamping(float value)
{
    const auto squared = value * value;
    damping1.coefficient = squared;
    damping2.coefficient = squared;
}

void ReferencePlate::setModulation(double milliseconds)
{
    modulationDepth = milliseconds;
}

void ReferencePlate::reset()
{
    lfo.resetPhase();
    bandwidthFilter.state = damping1.state = damping2.state = 0.0f;
    preDelay.reset();
    for (const auto& tuning : plateTuning::lines)
        line(tuning.line).reset();
}

float ReferencePlate::tapSum(int side) noexcept
{
    float sum = 0.0f;
    for (int j = 0; j < plateTuning::tapsPerSide; ++j)
    {
        const auto& tap = plateTuning::taps[side][j];
        const auto& tapLine = line(tap.line);
        const auto q = (float) (tap.number / plateTuning::numbersPerMs);
        const auto r = q * (float) tapLine.getSampleRate();
        const auto t = (float) ((double) r / 1000.0);
        const auto whole = (int) t;
        const auto fraction = t - (float) whole;
        const auto value = tapLine.tapAt(whole, fraction) * tapGain;
        if (j == 0)
            sum = value;
        else if (tap.subtract)
            sum = sum - value;
        else
            sum = sum + value;
    }
    return sum;
}

// Input: pre-delay, bandwidth filter, four diffusers. Tank: one series loop
//   u → modulated AP1 → delay1 → damping1 − high-pass → AP1 → delay2
//     → modulated AP2 → delay3 → damping2 → AP2 → delay4 → (decay) → u
// Output: seven taps per side inside the tank.
void ReferencePlate::processStereo(float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = (left[i] + right[i]) * 0.5f;
        const auto decay = sizeSmoother.getNextValue();

        const auto s = bandwidthFilter.process(preDelay.processSample(in));
        const auto d = inputDiffuser4.processSample(inputDiffuser3.processSample(
            inputDiffuser2.processSample(inputDiffuser1.processSample(s))));

        const auto u = d + decay * feedback;
        const auto m = lfo.getNextSample();
        const auto mod = std::max(0.0f, (float) (((double) (float) modulationDepth + plateTuning::modulationBaseNumber / plateTuning::numbersPerMs) * (double) m));

        modulatedDiffuser1.setDelay(lengthMs(Line::modulatedDiffuser1) + mod);
        auto a = tankDelay1.processSample(modulatedDiffuser1.processSample(u));
        a = damping1.process(a);
        const auto h = highPass.process(a);
        a = a - h;
        const auto c = tankDelay2.processSample(tankDiffuser1.processSample(a));

        modulatedDiffuser2.setDelay(lengthMs(Line::modulatedDiffuser2) + mod);
        auto e = tankDelay3.processSample(modulatedDiffuser2.processSample(c));
        e = damping2.process(e);
        feedback = tankDelay4.processSample(tankDiffuser2.processSample(e));

        mixOutput(tapSum(0), tapSum(1), left[i], right[i]);
    }
}

/** The reverb the plug-in hears: band-limited input into four plate networks (an early path of
    two plates in series, a main plate and a longer one), their wet sum high-passed and mixed
    with the dry input by the dry/wet and width law.

    Threads: every call on the audio thread, or while audio is stopped (the processor hands
    parameter changes over at block start). No locks, no allocation outside setSampleRate().
*/
class ReferenceEngine : public FourPlateEngine<ReferencePlate>
{
public:
    ReferenceEngine();
    ~ReferenceEngine() override = default;

    /** Processes a stereo block in place; blocks longer than the internal buses are processed
        in successive slices. Non-finite input samples are replaced by 0 (in place), so one bad
        sample from the host cannot poison the feedback loops. */
    void processStereo(float* left, float* right, int numSamples) override;

    /** Prepares for a rate in Hz: ramps, plates, filters, and the bandwidth and damping
        coefficients recomputed for the new rate. Allocates; not on the audio path while audio
        runs. A rate that is not a finite number in (0, 768000] is ignored. */
    void setSampleRate(double newSampleRate) override;

    /** Longest slice processed at once; longer blocks are cut into slices of this length. */
    static constexpr int maxSliceLength = 4096;

private:
    using LadderFilter = juce::dsp::LadderFilter<float>;
    using Bus = float[2][maxSliceLength];

    void processSlice(float* left, float* right, int numSamples);
    static void prepareFilter(LadderFilter& filter, double newSampleRate, const FilterSettings& settings);

    LadderFilter inputHighPassFilter;
    LadderFilter outputHighPassFilter;
    LadderFilter inputLowPassFilter;
    Bus mixBus {};   // copy of the input, later the summed wet signal
    Bus mainBus {};
    Bus earlyBus {}; // input × earlyLevel through earlyPlate, then chainedPlate
    Bus longBus {};
};

ReferenceEngine::ReferenceEngine()
{
    setSampleRate(44100.0);
}

void ReferenceEngine::prepareFilter(LadderFilter& filter, double newSampleRate, const FilterSettings& settings)
{
    filter.prepare({ (double) (float) newSampleRate, (juce::uint32) maxSliceLength, 2 });
    filter.reset();
    filter.setMode(settings.mode);
    filter.setDrive(settings.drive);
    filter.setEnabled(true);
    filter.setCutoffFrequencyHz(settings.cutoffHz);
    filter.setResonance(0.0f);
    filter.reset(); // smoothed cutoff and resonance start at their targets
}

void ReferenceEngine::setSampleRate(double newSampleRate)
{
    if (! preparePlates(newSampleRate))
        return;

    prepareFilter(inputHighPassFilter, newSampleRate, inputHighPass);
    prepareFilter(outputHighPassFilter, newSampleRate, outputHighPass);
    prepareFilter(inputLowPassFilter, newSampleRate, inputLowPass);
    reset();
}

void ReferenceEngine::processStereo(float* left, float* right, int numSamples)
{
    for (int start = 0; start < numSamples; start += maxSliceLength)
        processSlice(left + start, right + start, std::min(maxSliceLength, numSamples - start));
}

void ReferenceEngine::processSlice(float* left, float* right, int numSamples)
{
    takeFiniteInput(left, mixBus[0], numSamples);
    takeFiniteInput(right, mixBus[1], numSamples);

    float* mixChannels[] = { mixBus[0], mixBus[1] };
    juce::dsp::AudioBlock<float> mixBlock(mixChannels, 2, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> mixContext(mixBlock);
    inputHighPassFilter.process(mixContext);
    inputLowPassFilter.process(mixContext);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            earlyBus[ch][i] = mixBus[ch][i] * earlyLevel;
            longBus[ch][i] = mixBus[ch][i];
            mainBus[ch][i] = mixBus[ch][i];
        }

    earlyPlate.processStereo(earlyBus[0], earlyBus[1], numSamples);
    chainedPlate.processStereo(earlyBus[0], earlyBus[1], numSamples);
    longPlate.processStereo(longBus[0], longBus[1], numSamples);
    mainPlate.processStereo(mainBus[0], mainBus[1], numSamples);

    // A quarter, although three buses are summed.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            mixBus[ch][i] = 0.25f * (earlyBus[ch][i] + longBus[ch][i] + mainBus[ch][i]);

    outputHighPassFilter.process(mixContext);

    for (int i = 0; i < numSamples; ++i)
        mixOutput(mixBus[0][i], mixBus[1][i], left[i], right[i]);
}

} // namespace reference
