#pragma once

// The plain engine: the plate network and the four-plate engine read one sample and one stage at
// a time, through JUCE's own ladder filters. The product's engine must give exactly its samples
// (EngineReferenceTest); the benchmark runs it for comparison.

#include "product/FourPlateEngine.h"
#include "product/PlateNetwork.h"
#include "reference/JuceLadder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace reference
{

/** The plate network run one sample at a time through every part in turn. */
class ReferencePlate : public PlateNetwork
{
public:
    ReferencePlate() { setSampleRate(44100.0); }

    /** Processes a stereo block in place (any length). */
    void processStereo(float* left, float* right, int numSamples) override;

private:
    float tapSum(int side) noexcept;
};

inline float ReferencePlate::tapSum(int side) noexcept
{
    float sum = 0.0f;
    for (int j = 0; j < plateTuning::tapsPerSide; ++j)
    {
        const auto& tap = plateTuning::taps[side][j];
        const auto place = placeOf(tap);
        const auto value = line(tap.line).tapAt(place.samplesBack, place.fraction) * tapGain;
        if (j == 0)
            sum = value;
        else if (tap.subtract)
            sum = sum - value;
        else
            sum = sum + value;
    }
    return sum;
}

// The network of PlateNetwork.h, one sample at a time.
inline void ReferencePlate::processStereo(float* left, float* right, int numSamples)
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
        const auto mod = std::max(0.0f, (float) (modulationScale() * (double) m));

        modulatedDiffuser1.setDelay(plateTuning::lengthMs(Line::modulatedDiffuser1) + mod);
        auto a = tankDelay1.processSample(modulatedDiffuser1.processSample(u));
        a = damping1.process(a);
        const auto h = highPass.process(a);
        a = a - h;
        const auto c = tankDelay2.processSample(tankDiffuser1.processSample(a));

        modulatedDiffuser2.setDelay(plateTuning::lengthMs(Line::modulatedDiffuser2) + mod);
        auto e = tankDelay3.processSample(modulatedDiffuser2.processSample(c));
        e = damping2.process(e);
        feedback = tankDelay4.processSample(tankDiffuser2.processSample(e));

        mixOutput(tapSum(0), tapSum(1), left[i], right[i]);
    }
}

/** The four-plate engine run block by block through JUCE's ladder filters and the per-sample
    plates. */
class ReferenceEngine : public FourPlateEngine<ReferencePlate>
{
public:
    ReferenceEngine();

    // As MegaTZ5Reverb's.
    void setSampleRate(double newSampleRate) override;

private:
    using Bus = float[2][maxSliceLength];

    WetSlice processWetSlice(float* left, float* right, int numSamples) noexcept override;
    void processSlice(float* left, float* right, int numSamples) noexcept override;

    JuceLadder inputHighPassFilter;
    JuceLadder outputHighPassFilter;
    JuceLadder inputLowPassFilter;
    Bus mixBus {};   // copy of the input, later the summed wet signal
    Bus mainBus {};
    Bus earlyBus {}; // input × earlyLevel through earlyPlate, then chainedPlate
    Bus longBus {};
};

inline ReferenceEngine::ReferenceEngine()
{
    setSampleRate(44100.0);
}

inline void ReferenceEngine::setSampleRate(double newSampleRate)
{
    if (! preparePlates(newSampleRate))
        return;

    inputHighPassFilter.prepare(inputHighPass, newSampleRate);
    outputHighPassFilter.prepare(outputHighPass, newSampleRate);
    inputLowPassFilter.prepare(inputLowPass, newSampleRate);
    reset();
}

inline ReferenceEngine::WetSlice ReferenceEngine::processWetSlice(float* left, float* right, int numSamples) noexcept
{
    takeFiniteInput(left, mixBus[0], numSamples);
    takeFiniteInput(right, mixBus[1], numSamples);

    inputHighPassFilter.process(mixBus[0], mixBus[1], numSamples);
    inputLowPassFilter.process(mixBus[0], mixBus[1], numSamples);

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

    outputHighPassFilter.process(mixBus[0], mixBus[1], numSamples);
    return { mixBus[0], mixBus[1] };
}

// The output mix one sample at a time.
inline void ReferenceEngine::processSlice(float* left, float* right, int numSamples) noexcept
{
    const auto wet = processWetSlice(left, right, numSamples);
    for (int i = 0; i < numSamples; ++i)
        mixOutput(wet.left[i], wet.right[i], left[i], right[i]);
}

} // namespace reference
