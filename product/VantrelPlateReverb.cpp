#include "product/VantrelPlateReverb.h"

#include "framework/dsp/OnePoleLanes.h"

#include <algorithm>

namespace
{
// Tuning, apart from the wiring below. Line lengths are close to Dattorro's figures converted to
// 44.1 kHz and halved: number N is N / 88.2 ms (N / 2 samples at 44.1 kHz).
constexpr double lineNumbers[] = { 6241, 4641, 6590, 5505, // tankDelay1-4
                                   210, 158, 561, 410,     // inputDiffuser1-4
                                   3931, 2664,             // tankDiffuser1, 2
                                   1343, 995 };            // modulatedDiffuser1, 2
constexpr float inputDiffusion[] = { 0.9f, 0.9f, 0.625f, 0.625f };
constexpr float tankDiffusion = 0.5f;
constexpr float modulatedDiffusion1 = 0.7f;
constexpr float modulatedDiffusion2 = 0.75f;
constexpr double tankHighPassAt44100 = (double) 0.96f; // coefficient of the low part subtracted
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
    highPass.coefficient = vantrel::OnePole::coefficientAtRate(tankHighPassAt44100, newSampleRate);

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

    prepareTaps();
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

void VantrelPlateReverb::prepareTaps()
{
    chunkLength = std::min(maxChunkLength, (int) tankDelay4.getDelaySamples());

    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < tapsPerSide; ++j)
        {
            const auto& tap = taps[side][j];
            const auto& tapLine = line((Line) tap.line);
            const auto q = (float) (tap.tapNumber / tapScale);
            const auto r = q * (float) tapLine.getSampleRate();
            const auto t = (float) ((double) r / 1000.0);
            const auto whole = (int) t;
            tapReaders[(size_t) side][(size_t) j] = { (Line) tap.line, whole, t - (float) whole, tap.subtract };

            // Keep what the tap reads from being overwritten within a chunk.
            chunkLength = std::min(chunkLength, whole == 0 ? 1 : tapLine.getBufferSize() - whole - 1);
        }
    chunkLength = std::max(chunkLength, 1);
}

void VantrelPlateReverb::processStereo(float* left, float* right, int numSamples)
{
    auto* self = this;
    while (numSamples > 0)
    {
        const auto length = std::min(numSamples, chunkLength);
        processChunks(&self, &left, &right, &length, 1);
        left += length;
        right += length;
        numSamples -= length;
    }
}

// Input: pre-delay, bandwidth filter, four diffusers. Tank: one series loop
//   u → modulated AP1 → delay1 → damping1 − high-pass → AP1 → delay2
//     → modulated AP2 → delay3 → damping2 → AP2 → delay4 → (decay) → u
// Output: seven taps per side inside the tank.
// Each stage runs over the whole chunk before the next; the loop closes through delay4, whose
// outputs for the chunk are read before its inputs are known. The recursive filters of all the
// plates given run side by side, one plate per lane.
void VantrelPlateReverb::processChunks(VantrelPlateReverb* const* plates, float* const* left, float* const* right,
                                       const int* lengths, int numPlates) noexcept
{
    vantrel::OnePole* first[vantrel::OnePoleLanes::maxLanes];
    vantrel::OnePole* second[vantrel::OnePoleLanes::maxLanes];
    float* samples[vantrel::OnePoleLanes::maxLanes];

    for (int k = 0; k < numPlates; ++k)
    {
        plates[k]->chunkInput(left[k], right[k], lengths[k]);
        first[k] = &plates[k]->bandwidthFilter;
        samples[k] = plates[k]->bufferB;
    }
    vantrel::OnePoleLanes::process(first, samples, lengths, numPlates);

    for (int k = 0; k < numPlates; ++k)
    {
        plates[k]->chunkTankHalf1(lengths[k]);
        first[k] = &plates[k]->damping1;
        second[k] = &plates[k]->highPass;
        samples[k] = plates[k]->bufferA;
    }
    vantrel::OnePoleLanes::processThenSubtract(first, second, samples, lengths, numPlates);

    for (int k = 0; k < numPlates; ++k)
    {
        plates[k]->chunkTankHalf2(lengths[k]);
        first[k] = &plates[k]->damping2;
    }
    vantrel::OnePoleLanes::process(first, samples, lengths, numPlates);

    for (int k = 0; k < numPlates; ++k)
        plates[k]->chunkOutput(left[k], right[k], lengths[k]);
}

// Input up to the bandwidth filter: the mono sum, pre-delayed, in bufferB.
void VantrelPlateReverb::chunkInput(const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        bufferA[i] = (left[i] + right[i]) * 0.5f;
    preDelay.processBlock(bufferA, bufferB, n);
}

// Input diffusion, the tank's input and its first half up to damping1, in bufferA.
void VantrelPlateReverb::chunkTankHalf1(int n) noexcept
{
    auto* a = bufferA;
    auto* b = bufferB;
    inputDiffuser1.processBlock(b, a, n);
    inputDiffuser2.processBlock(a, b, n);
    inputDiffuser3.processBlock(b, a, n);
    inputDiffuser4.processBlock(a, b, n);

    // Tank input: the diffused input plus the decayed end of the tank one sample earlier.
    tankDelay4.peekBlock(tankEnd, n);
    sizeSmoother.fillBlock(perSample, n);
    a[0] = b[0] + perSample[0] * feedback;
    for (int i = 1; i < n; ++i)
        a[i] = b[i] + perSample[i] * tankEnd[i - 1];
    feedback = tankEnd[n - 1];

    // Modulation: a half-wave-rectified sine, in ms, shared by both modulated all-passes.
    lfo.fillBlock(perSample, n);
    const auto depth = (double) (float) modulationDepth + modulationBase;
    for (int i = 0; i < n; ++i)
        perSample[i] = std::max(0.0f, (float) (depth * (double) perSample[i]));

    modulatedDiffuser1.processModulatedBlock(a, b, perSample, lengths[modulated1], n);
    tankDelay1.processBlock(b, a, n);
}

// From damping1 − high-pass to damping2, in bufferA.
void VantrelPlateReverb::chunkTankHalf2(int n) noexcept
{
    auto* a = bufferA;
    auto* b = bufferB;
    tankDiffuser1.processBlock(a, b, n);
    tankDelay2.processBlock(b, a, n);
    modulatedDiffuser2.processModulatedBlock(a, b, perSample, lengths[modulated2], n);
    tankDelay3.processBlock(b, a, n);
}

// The end of the tank, the output taps and the shared output mix.
void VantrelPlateReverb::chunkOutput(float* left, float* right, int n) noexcept
{
    auto* a = bufferA;
    auto* b = bufferB;
    tankDiffuser2.processBlock(a, b, n);
    tankDelay4.writeBlock(b, n);

    float* sums[] = { a, b };
    for (size_t side = 0; side < 2; ++side)
    {
        vantrel::InterpolatedDelay::Tap sideTaps[tapsPerSide];
        for (size_t j = 0; j < tapsPerSide; ++j)
        {
            const auto& tap = tapReaders[side][j];
            sideTaps[j] = { &line(tap.line), tap.samplesBack, tap.fraction, tap.subtract ? -tapGain : tapGain };
        }
        vantrel::InterpolatedDelay::sumTaps(sideTaps, sums[side], n);
    }
    mixOutputBlock(a, b, left, right, n);
}
