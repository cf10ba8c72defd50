#include "product/VantrelPlateReverb.h"

#include <algorithm>

namespace
{
// Tuning, apart from the wiring below. Line lengths are Dattorro's figures at 29.8 kHz converted
// to 44.1 kHz and halved: number N is N / 88.2 ms (N / 2 samples at 44.1 kHz).
constexpr double lineNumbers[] = { 6241, 4641, 6590, 5505, // tankDelay1-4
                                   210, 158, 561, 410,     // inputDiffuser1-4
                                   3931, 2664,             // tankDiffuser1, 2
                                   1343, 995 };            // modulatedDiffuser1, 2
constexpr float inputDiffusion[] = { 0.9f, 0.9f, 0.625f, 0.625f };
constexpr float tankDiffusion = 0.5f;
constexpr float modulatedDiffusion1 = 0.7f;
constexpr float modulatedDiffusion2 = 0.75f;
constexpr double maximumPreDelayMs = 500.0;
constexpr double modulationHeadroomMs = 30.0;

struct Tap
{
    int line; // index into lineNumbers: 0-3 tank delays, 8-9 tank all-passes
    int tapNumber;
    bool subtract;
};

// Output taps in summation order: [0] left, [1] right.
constexpr Tap taps[2][7] = {
    { { 0, 394, false }, { 0, 4401, false }, { 8, 2831, true }, { 1, 2954, false },
      { 2, 2945, true }, { 9, 277, true }, { 3, 1578, true } },
    { { 2, 522, false }, { 2, 5368, false }, { 9, 1817, true }, { 3, 3956, false },
      { 0, 3124, true }, { 8, 496, true }, { 1, 179, true } },
};
} // namespace

VantrelPlateReverb::VantrelPlateReverb()
{
    for (int i = 0; i < numLines; ++i)
        lengths[(size_t) i] = lineNumbers[i] / 88.2;

    inputDiffuser1.coefficient = inputDiffusion[0];
    inputDiffuser2.coefficient = inputDiffusion[1];
    inputDiffuser3.coefficient = inputDiffusion[2];
    inputDiffuser4.coefficient = inputDiffusion[3];
    tankDiffuser1.coefficient = tankDiffusion;
    tankDiffuser2.coefficient = tankDiffusion;
    modulatedDiffuser1.coefficient = modulatedDiffusion1;
    modulatedDiffuser2.coefficient = modulatedDiffusion2;

    setSampleRate(44100.0);
}

vantrel::InterpolatedDelay& VantrelPlateReverb::line(Line which) noexcept
{
    vantrel::InterpolatedDelay* const lines[] = { &tankDelay1, &tankDelay2, &tankDelay3, &tankDelay4,
                                                  &inputDiffuser1, &inputDiffuser2, &inputDiffuser3, &inputDiffuser4,
                                                  &tankDiffuser1, &tankDiffuser2,
                                                  &modulatedDiffuser1, &modulatedDiffuser2 };
    return *lines[which];
}

void VantrelPlateReverb::setSampleRate(double newSampleRate)
{
    ReverbBase::setSampleRate(newSampleRate);
    lfo.setSampleRate(newSampleRate);
    lfo.setFrequency(lfoRate);

    preDelay.setSampleRate(newSampleRate);
    for (int i = 0; i < numLines; ++i)
        line((Line) i).setSampleRate(newSampleRate);

    preDelay.setMaximumDelay(maximumPreDelayMs);
    for (int i = 0; i < numLines; ++i)
    {
        const auto modulated = i == modulated1 || i == modulated2;
        const auto length = lengths[(size_t) i];
        line((Line) i).setMaximumDelay(modulated ? modulationDepth + length + modulationHeadroomMs : length);
    }
    for (int i = 0; i < numLines; ++i)
    {
        const auto modulated = i == modulated1 || i == modulated2;
        const auto length = lengths[(size_t) i];
        line((Line) i).setDelay(modulated ? modulationDepth + length : length);
    }

    lfo.resetPhase();
    bandwidthFilter.state = damping1.state = damping2.state = 0.0f;

    preDelay.reset();
    for (auto* allpass : { &inputDiffuser1, &inputDiffuser2, &inputDiffuser3, &inputDiffuser4, &tankDiffuser1,
                           &tankDiffuser2, &modulatedDiffuser1, &modulatedDiffuser2 })
        allpass->reset();
    for (auto* delay : { &tankDelay1, &tankDelay2, &tankDelay3, &tankDelay4 })
        delay->reset();
}

void VantrelPlateReverb::setPreDelay(float milliseconds)
{
    preDelaySmoother.setTargetValue(milliseconds);
    preDelay.setDelay(milliseconds);
}

void VantrelPlateReverb::setBandwidth(float coefficient)
{
    bandwidthFilter.coefficient = coefficient;
}

void VantrelPlateReverb::setDamping(float value)
{
    const auto squared = value * value;
    dampingSmoother.setTargetValue(squared);
    damping1.coefficient = squared;
    damping2.coefficient = squared;
}

void VantrelPlateReverb::setModulation(double milliseconds)
{
    modulationDepth = milliseconds;
}

void VantrelPlateReverb::reset()
{
    lfo.resetPhase();
    bandwidthFilter.state = damping1.state = damping2.state = 0.0f;
    preDelay.reset();
    for (auto* allpass : { &inputDiffuser1, &inputDiffuser2, &inputDiffuser3, &inputDiffuser4, &tankDiffuser1,
                           &tankDiffuser2, &modulatedDiffuser1, &modulatedDiffuser2 })
        allpass->reset();
    for (auto* delay : { &tankDelay1, &tankDelay2, &tankDelay3, &tankDelay4 })
        delay->reset();
}

float VantrelPlateReverb::tapSum(int side) noexcept
{
    float sum = 0.0f;
    for (int j = 0; j < 7; ++j)
    {
        const auto& tap = taps[side][j];
        const auto& tapLine = line((Line) tap.line);
        const auto q = (float) (tap.tapNumber / tapScale);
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
void VantrelPlateReverb::processStereo(float* left, float* right, int numSamples)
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
        const auto mod = std::max(0.0f, (float) (((double) (float) modulationDepth + modulationBase) * (double) m));

        modulatedDiffuser1.setDelay(lengths[modulated1] + mod);
        auto a = tankDelay1.processSample(modulatedDiffuser1.processSample(u));
        a = damping1.process(a);
        const auto h = highPass.process(a);
        a = a - h;
        const auto c = tankDelay2.processSample(tankDiffuser1.processSample(a));

        modulatedDiffuser2.setDelay(lengths[modulated2] + mod);
        auto e = tankDelay3.processSample(modulatedDiffuser2.processSample(c));
        e = damping2.process(e);
        feedback = tankDelay4.processSample(tankDiffuser2.processSample(e));

        mixOutput(tapSum(0), tapSum(1), left[i], right[i]);
    }
}
