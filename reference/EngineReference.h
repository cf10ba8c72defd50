#pragma once

// The plain engine: a straightforward per-sample reading of the plate network and the four-plate
// engine, kept as the product's first implementation. The optimised product code must produce
// exactly the same samples; EngineReferenceTest holds it to that.

#include "framework/dsp/AllpassFilterDelay.h"
#include "framework/dsp/InterpolatedDelay.h"
#include "framework/dsp/OnePole.h"
#include "framework/dsp/ReverbBase.h"
#include "framework/dsp/SineLFO.h"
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
class ReferenceEngine : public vantrel::ReverbBase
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

    /** "predelay": 0 to 300 ms. */
    void setPreDelay(float milliseconds) override;
    /** "band": input bandwidth, 1000 to 21000 Hz. */
    void setBandwidth(float hertz) override;
    /** "size": 0.1 to 1. */
    void setSize(float value) override;
    /** "damp": 1500 to 15000 Hz. */
    void setDamping(float hertz) override;
    /** "mix": 0 (dry) to 1 (wet). */
    void setMix(float value) override;
    /** "mod": modulation depth, 0 to 2 ms. */
    void setModulation(double milliseconds) override;
    /** "width": 0 to 1. */
    void setWidth(float value) override;
    /** Clears the four plates (the filters are cleared by setSampleRate()). */
    void reset() override;

    /** "earlySize": 0.1 to 0.5, the early plate's decay. */
    void setEarlySize(float value);
    /** "earlyLevel": 0 to 1.5, gain of the early path from the next block on, unsmoothed. */
    void setEarlyLevel(float value);

    enum class Plate { early, chained, longer, main };
    /** One of the four plate networks, for inspection. */
    const ReferencePlate& getPlate(Plate which) const noexcept;

    /** Longest slice processed at once; longer blocks are cut into slices of this length. */
    static constexpr int maxSliceLength = 4096;

private:
    using LadderFilter = juce::dsp::LadderFilter<float>;
    using Bus = float[2][maxSliceLength];

    void processSlice(float* left, float* right, int numSamples);
    void applyBandwidth();
    void applyDamping();
    static void prepareFilter(LadderFilter& filter, double newSampleRate, LadderFilter::Mode mode, float cutoff,
                              float drive);

    LadderFilter inputHighPass;
    LadderFilter outputHighPass;
    LadderFilter inputLowPass;
    Bus mixBus {};   // copy of the input, later the summed wet signal
    Bus mainBus {};
    Bus earlyBus {}; // input × earlyLevel through earlyPlate, then chainedPlate
    Bus longBus {};
    ReferencePlate earlyPlate;
    ReferencePlate mainPlate;
    ReferencePlate chainedPlate;
    ReferencePlate longPlate;
    float earlyLevel = 0.5f;
    // Last values given to setBandwidth()/setDamping(), so a new sample rate recomputes the plate
    // coefficients from them instead of keeping those of the old rate.
    float bandwidthHertz = 0.0f;
    float dampingHertz = 0.0f;
    bool bandwidthSet = false;
    bool dampingSet = false;
};

namespace
{
constexpr double highestSampleRate = 768000.0;

/** Plate coefficient for a frequency in Hz: 1 − F / 22050 at 44.1 kHz, and the same pole per
    second at every other rate. The frequency is limited to [0, 22050] Hz (a non-number becomes 0),
    so the coefficient stays within [0, 1]. */
float coefficientForHertz(float hertz, double sampleRate)
{
    const auto limited = hertz > 0.0f ? std::min((double) hertz, 22050.0) : 0.0;
    return vantrel::OnePole::coefficientAtRate(1.0 - limited / 22050.0, sampleRate);
}

/** Replaces non-finite samples by 0 in place and copies the channel; finite samples are kept
    bit for bit. */
void takeFiniteInput(float* channel, float* copy, int numSamples)
{
    constexpr auto largest = std::numeric_limits<float>::max();
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = std::abs(channel[i]) <= largest ? channel[i] : 0.0f;
        channel[i] = x;
        copy[i] = x;
    }
}
} // namespace

ReferenceEngine::ReferenceEngine()
{
    mainPlate.setTapGain(0.8f);
    chainedPlate.setTapGain(0.6f);
    longPlate.setTapGain(0.6f);
    setSampleRate(44100.0);
}

void ReferenceEngine::prepareFilter(LadderFilter& filter, double newSampleRate, LadderFilter::Mode mode, float cutoff,
                                  float drive)
{
    filter.prepare({ (double) (float) newSampleRate, (juce::uint32) maxSliceLength, 2 });
    filter.reset();
    filter.setMode(mode);
    filter.setDrive(drive);
    filter.setEnabled(true);
    filter.setCutoffFrequencyHz(cutoff);
    filter.setResonance(0.0f);
    filter.reset(); // smoothed cutoff and resonance start at their targets
}

void ReferenceEngine::setSampleRate(double newSampleRate)
{
    if (! (newSampleRate > 0.0 && newSampleRate <= highestSampleRate))
        return;

    ReverbBase::setSampleRate(newSampleRate);
    if (bandwidthSet)
        applyBandwidth();
    if (dampingSet)
        applyDamping();
    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->setSampleRate(newSampleRate);

    prepareFilter(inputHighPass, newSampleRate, LadderFilter::Mode::HPF12, 100.0f, 2.0f);
    prepareFilter(outputHighPass, newSampleRate, LadderFilter::Mode::HPF12, 300.0f, 3.0f);
    prepareFilter(inputLowPass, newSampleRate, LadderFilter::Mode::LPF12, 19000.0f, 3.0f);

    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->reset();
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
    inputHighPass.process(mixContext);
    inputLowPass.process(mixContext);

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

    outputHighPass.process(mixContext);

    for (int i = 0; i < numSamples; ++i)
        mixOutput(mixBus[0][i], mixBus[1][i], left[i], right[i]);
}

void ReferenceEngine::setPreDelay(float milliseconds)
{
    earlyPlate.setPreDelay(std::max(milliseconds - 2.0f, 0.0f));
    chainedPlate.setPreDelay(std::min(milliseconds + 1.0f, 300.0f));
    longPlate.setPreDelay(std::min(milliseconds, 300.0f));
    mainPlate.setPreDelay(milliseconds);
}

void ReferenceEngine::setBandwidth(float hertz)
{
    bandwidthHertz = hertz;
    bandwidthSet = true;
    applyBandwidth();
}

void ReferenceEngine::applyBandwidth()
{
    const auto b = coefficientForHertz(bandwidthHertz, sampleRate);
    earlyPlate.setBandwidth(b);
    chainedPlate.setBandwidth(std::min(b, 0.95f));
    longPlate.setBandwidth((float) std::min(1.2 * b, 0.95));
    mainPlate.setBandwidth(b);
}

void ReferenceEngine::setSize(float value)
{
    chainedPlate.setSize(value);
    longPlate.setSize((float) std::min(1.2 * value, 0.95));
    mainPlate.setSize(value);
}

void ReferenceEngine::setDamping(float hertz)
{
    dampingHertz = hertz;
    dampingSet = true;
    applyDamping();
}

void ReferenceEngine::applyDamping()
{
    const auto d = coefficientForHertz(dampingHertz, sampleRate);
    earlyPlate.setDamping(d);
    chainedPlate.setDamping((float) (d + 0.001));
    longPlate.setDamping(d);
    mainPlate.setDamping(d);
}

void ReferenceEngine::setMix(float value)
{
    ReverbBase::setMix(value);
    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->setMix(1.0f);
}

void ReferenceEngine::setWidth(float value)
{
    ReverbBase::setWidth(value);
    earlyPlate.setWidth(0.5f);
    chainedPlate.setWidth(0.5f * value);
    longPlate.setWidth(value);
    mainPlate.setWidth(value);
}

void ReferenceEngine::setModulation(double milliseconds)
{
    earlyPlate.setLfoRate(0.1f);
    mainPlate.setLfoRate(0.8f);
    longPlate.setLfoRate(0.5f);
    earlyPlate.setModulation(0.5);
    chainedPlate.setModulation(milliseconds);
    longPlate.setModulation(0.5);
    mainPlate.setModulation(milliseconds + (double) 0.001f);
}

void ReferenceEngine::reset()
{
    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->reset();
}

const ReferencePlate& ReferenceEngine::getPlate(Plate which) const noexcept
{
    switch (which)
    {
        case Plate::early: return earlyPlate;
        case Plate::chained: return chainedPlate;
        case Plate::longer: return longPlate;
        case Plate::main: break;
    }
    return mainPlate;
}

void ReferenceEngine::setEarlySize(float value)
{
    earlyPlate.setSize(value);
}

void ReferenceEngine::setEarlyLevel(float value)
{
    earlyLevel = value;
}

} // namespace reference
