#pragma once

#include "framework/dsp/Float4.h"
#include "framework/dsp/LadderFilterLanes.h"
#include "framework/dsp/OnePole.h"
#include "framework/dsp/ReverbBase.h"
#include "product/EngineTuning.h"
#include "product/PlateTuning.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

/** How the engine's parameters reach its four plate networks (an early path of two plates in
    series, a main plate and a longer one), and the fixed filters around them: once for every
    engine built on them, the product's and the plain reference it is held to. PlateType has
    VantrelPlateReverb's setters.

    Threads: every call on the audio thread, or while audio is stopped (the processor hands
    parameter changes over at block start).
*/
template <typename PlateType>
class FourPlateEngine : public vantrel::ReverbBase
{
public:
    /** "predelay": 0 to 300 ms. */
    void setPreDelay(float milliseconds) override
    {
        earlyPlate.setPreDelay(earlyPreDelayMs(milliseconds));
        chainedPlate.setPreDelay(chainedPreDelayMs(milliseconds));
        longPlate.setPreDelay(std::min(milliseconds, engineTuning::longestPreDelayMs));
        mainPlate.setPreDelay(milliseconds);
    }

    /** The latest the wet output can begin after an input, in ms, at a pre-delay of
        `milliseconds`: the early path's two plates in series, each behind its own pre-delay, and
        a pass through the longest line of each before it reaches their taps. */
    static double latestOnsetMs(float milliseconds)
    {
        return (double) earlyPreDelayMs(milliseconds) + (double) chainedPreDelayMs(milliseconds)
               + 2.0 * plateTuning::longestLineMs();
    }

    /** "band": input bandwidth, 1000 to 21000 Hz. */
    void setBandwidth(float hertz) override
    {
        bandwidth = { hertz, true };
        applyBandwidth();
    }

    /** "size": 0.1 to 1. */
    void setSize(float value) override
    {
        chainedPlate.setSize(value);
        longPlate.setSize((float) std::min(engineTuning::longScale * value, engineTuning::coefficientCeiling));
        mainPlate.setSize(value);
    }

    /** "damp": 1500 to 15000 Hz. */
    void setDamping(float hertz) override
    {
        damping = { hertz, true };
        applyDamping();
    }

    /** "mix": 0 (dry) to 1 (wet). */
    void setMix(float value) override
    {
        ReverbBase::setMix(value);
        for (auto* plate : allPlates())
            plate->setMix(1.0f);
    }

    /** "mod": modulation depth, 0 to 2 ms. */
    void setModulation(double milliseconds) override
    {
        earlyPlate.setModulation(engineTuning::earlyModulationMs);
        chainedPlate.setModulation(milliseconds);
        longPlate.setModulation(engineTuning::longModulationMs);
        mainPlate.setModulation(milliseconds + engineTuning::mainModulationOffsetMs);
    }

    /** "width": 0 to 1. */
    void setWidth(float value) override
    {
        ReverbBase::setWidth(value);
        earlyPlate.setWidth(engineTuning::earlyWidth);
        chainedPlate.setWidth(engineTuning::chainedWidthScale * value);
        longPlate.setWidth(value);
        mainPlate.setWidth(value);
    }

    /** Processes a stereo block in place; blocks longer than the internal buses are processed
        in successive slices. Non-finite input samples are replaced by 0 (in place), so one bad
        sample from the host cannot poison the feedback loops. */
    void processStereo(float* left, float* right, int numSamples) final
    {
        for (int start = 0; start < numSamples; start += maxSliceLength)
            processSlice(left + start, right + start, std::min(maxSliceLength, numSamples - start));
    }

    /** The wet signal alone, in place: each channel becomes the summed, high-passed output of the
        plates for its input, with no dry signal and no dry/wet or width gains. For an owner that
        mixes at another rate than the plates run. Non-finite input counts as silence, as in
        processStereo(). Returns whether the engine slept through it all (the wet signal is then
        exact zeros); an empty stretch is not silent. */
    bool processWet(float* left, float* right, int numSamples) noexcept
    {
        bool silent = numSamples > 0;
        for (int start = 0; start < numSamples; start += maxSliceLength)
        {
            const auto length = std::min(maxSliceLength, numSamples - start);
            const auto wet = processWetSlice(left + start, right + start, length);
            if (wet.silent)
            {
                std::fill(left + start, left + start + length, 0.0f);
                std::fill(right + start, right + start + length, 0.0f);
                continue;
            }
            silent = false;
            std::copy(wet.left, wet.left + length, left + start);
            std::copy(wet.right, wet.right + length, right + start);
        }
        return silent;
    }

    /** Replaces non-finite samples by 0 in place and copies the channel; finite samples are kept
        bit for bit. */
    static void takeFiniteInput(float* channel, float* copy, int numSamples) noexcept
    {
        makeFinite<true>(channel, copy, numSamples);
    }

    /** takeFiniteInput() without the copy. */
    static void makeFinite(float* channel, int numSamples) noexcept { makeFinite<false>(channel, nullptr, numSamples); }

    /** Whether setSampleRate() takes a rate: a finite number of hertz in (0, 768000]. */
    static bool isUsableSampleRate(double rate) noexcept { return rate > 0.0 && rate <= 768000.0; }

    /** Longest slice processed at once; longer blocks are cut into slices of this length. */
    static constexpr int maxSliceLength = 4096;

    /** Clears the four plates (the filters are cleared by setSampleRate()). */
    void reset() override
    {
        for (auto* plate : allPlates())
            plate->reset();
    }

    /** "earlySize": 0.1 to 0.5, the early plate's decay. */
    void setEarlySize(float value) { earlyPlate.setSize(value); }
    /** "earlyLevel": 0 to 1.5, gain of the early path from the next block on, unsmoothed. */
    void setEarlyLevel(float value) { earlyLevel = value; }

    enum class Plate { early, chained, longer, main };
    /** One of the four plate networks, for inspection. */
    const PlateType& getPlate(Plate which) const noexcept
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

    /** The fixed ladder filters: a high-pass and a low-pass on the input, a high-pass on the
        summed wet signal; no resonance. */
    using FilterSettings = vantrel::LadderFilterLanes::Settings;
    static constexpr FilterSettings inputHighPass { juce::dsp::LadderFilterMode::HPF12, 100.0f, 0.0f, 2.0f };
    static constexpr FilterSettings inputLowPass { juce::dsp::LadderFilterMode::LPF12, 19000.0f, 0.0f, 3.0f };
    static constexpr FilterSettings outputHighPass { juce::dsp::LadderFilterMode::HPF12, 300.0f, 0.0f, 3.0f };

protected:
    /** A slice's wet signal, in the engine's own buses: valid until the next slice. A silent
        slice (an engine asleep) has exact zeros and nothing in the buses. */
    struct WetSlice
    {
        const float* left;
        const float* right;
        bool silent = false;
    };

    /** Runs one slice of at most maxSliceLength samples through the filters and plates; its
        input is made finite in place (see takeFiniteInput()) and left otherwise untouched. */
    virtual WetSlice processWetSlice(float* left, float* right, int numSamples) noexcept = 0;

    /** One slice mixed in place with its wet signal by the dry/wet and width law. */
    virtual void processSlice(float* left, float* right, int numSamples) noexcept
    {
        const auto wet = processWetSlice(left, right, numSamples);
        if (wet.silent)
            mixSilentOutputBlock(left, right, numSamples);
        else
            mixOutputBlock(wet.left, wet.right, left, right, numSamples);
    }

    /** Gives each plate what it keeps whatever the parameters; the derived engine then calls
        setSampleRate(), which starts the oscillators at their rates. */
    FourPlateEngine()
    {
        keep(earlyPlate, engineTuning::early);
        keep(chainedPlate, engineTuning::chained);
        keep(longPlate, engineTuning::longer);
        keep(mainPlate, engineTuning::main);
    }

    /** The plates' part of setSampleRate(): ramps, the bandwidth and damping coefficients
        recomputed for the new rate, the plates prepared. Does nothing and returns false for a rate
        that is not usable (isUsableSampleRate()). */
    bool preparePlates(double newSampleRate)
    {
        if (! isUsableSampleRate(newSampleRate))
            return false;

        ReverbBase::setSampleRate(newSampleRate);
        if (bandwidth.given)
            applyBandwidth();
        if (damping.given)
            applyDamping();
        for (auto* plate : allPlates())
            plate->setSampleRate(newSampleRate);
        return true;
    }

    std::array<PlateType*, 4> allPlates() noexcept { return { &earlyPlate, &chainedPlate, &longPlate, &mainPlate }; }

    PlateType earlyPlate;
    PlateType mainPlate;
    PlateType chainedPlate;
    PlateType longPlate;
    float earlyLevel = 0.5f;

private:
    template <bool copying>
    static void makeFinite(float* channel, float* copy, int numSamples) noexcept
    {
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
        {
            const auto x = vantrel::Float4::load(channel + i).finiteOrZero();
            x.store(channel + i);
            if constexpr (copying)
                x.store(copy + i);
        }
        constexpr auto largest = std::numeric_limits<float>::max();
        for (; i < numSamples; ++i)
        {
            const auto x = std::abs(channel[i]) <= largest ? channel[i] : 0.0f;
            channel[i] = x;
            if constexpr (copying)
                copy[i] = x;
        }
    }

    static float earlyPreDelayMs(float milliseconds)
    {
        return std::max(milliseconds + engineTuning::earlyPreDelayOffsetMs, 0.0f);
    }
    static float chainedPreDelayMs(float milliseconds)
    {
        return std::min(milliseconds + engineTuning::chainedPreDelayOffsetMs, engineTuning::longestPreDelayMs);
    }

    static void keep(PlateType& plate, const engineTuning::FixedSettings& fixed)
    {
        plate.setLfoRate(fixed.lfoRateHz);
        plate.setTapGain(fixed.tapGain);
    }


    /** Plate coefficient for a frequency in Hz: 1 − F / 22050 at 44.1 kHz, and the same pole per
        second at every other rate. The frequency is limited to [0, 22050] Hz (a non-number
        becomes 0), so the coefficient stays within [0, 1]. */
    static float coefficientForHertz(float hertz, double rate)
    {
        const auto limited = hertz > 0.0f ? std::min((double) hertz, 22050.0) : 0.0;
        return vantrel::OnePole::coefficientAtRate(1.0 - limited / 22050.0, rate);
    }

    void applyBandwidth()
    {
        const auto b = coefficientForHertz(bandwidth.hertz, sampleRate);
        earlyPlate.setBandwidth(b);
        chainedPlate.setBandwidth(std::min(b, (float) engineTuning::coefficientCeiling));
        longPlate.setBandwidth((float) std::min(engineTuning::longScale * b, engineTuning::coefficientCeiling));
        mainPlate.setBandwidth(b);
    }

    void applyDamping()
    {
        const auto d = coefficientForHertz(damping.hertz, sampleRate);
        earlyPlate.setDamping(d);
        chainedPlate.setDamping((float) (d + engineTuning::chainedDampingOffset));
        longPlate.setDamping(d);
        mainPlate.setDamping(d);
    }

    // Last values given to setBandwidth()/setDamping(), so a new sample rate recomputes the plate
    // coefficients from them instead of keeping those of the old rate.
    struct Hertz
    {
        float hertz = 0.0f;
        bool given = false;
    };
    Hertz bandwidth, damping;
};
