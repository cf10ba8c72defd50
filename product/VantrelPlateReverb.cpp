#include "product/VantrelPlateReverb.h"

#include "framework/dsp/OnePoleLanes.h"

#include <algorithm>
#include <utility>

namespace
{
/** Stages in series over a chunk, each from one scratch buffer into the other; `from` ends at the
    last stage's output. */
template <typename... Stage>
void inSeries(float*& from, float*& to, int n, Stage&... stages) noexcept
{
    ((stages.processBlock(from, to, n), std::swap(from, to)), ...);
}
} // namespace

VantrelPlateReverb::VantrelPlateReverb()
{
    setSampleRate(44100.0);
}

void VantrelPlateReverb::setSampleRate(double newSampleRate)
{
    PlateNetwork::setSampleRate(newSampleRate);
    prepareTaps();
}

void VantrelPlateReverb::prepareTaps()
{
    chunkLength = std::min(maxChunkLength, (int) tankDelay4.getDelaySamples());
    outputAheadLimit = maxChunkLength;

    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < tapsPerSide; ++j)
        {
            const auto& tap = plateTuning::taps[side][j];
            const auto place = placeOf(tap);
            tapReaders[(size_t) side][(size_t) j] = { tap.line, place.samplesBack, place.fraction, tap.subtract };

            // Keep what the tap reads from being overwritten within a chunk.
            const auto whole = place.samplesBack;
            chunkLength = std::min(chunkLength, whole == 0 ? 1 : line(tap.line).getBufferSize() - whole - 1);
            outputAheadLimit = std::min(outputAheadLimit, whole - 1);
        }
    chunkLength = std::max(chunkLength, 1);
    outputAheadLimit = std::max(outputAheadLimit, 0);
    prepareTapSums();
}

void VantrelPlateReverb::prepareTapSums() noexcept
{
    for (size_t side = 0; side < 2; ++side)
    {
        vantrel::InterpolatedDelay::Tap taps[tapsPerSide];
        for (size_t j = 0; j < tapsPerSide; ++j)
        {
            const auto& tap = tapReaders[side][j];
            taps[j] = { &line(tap.line), tap.samplesBack, tap.fraction, tap.subtract ? -tapGain : tapGain };
        }
        sideTaps[side].prepare(taps);
    }
    preparedTapGain = tapGain;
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

// The network of PlateNetwork.h, each stage over the whole chunk before the next; the loop closes
// through delay4, whose outputs for the chunk are read before its inputs are known. The recursive
// filters of all the plates given run side by side, one plate per lane.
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

void VantrelPlateReverb::outputAhead(float* left, float* right, int n) noexcept
{
    mixTaps(left, right, n, true);
    outputGivenAhead = true;
}

// The taps' sums, ahead of the chunk's samples or just after them, mixed over left and right.
void VantrelPlateReverb::mixTaps(float* left, float* right, int n, bool ahead) noexcept
{
    if (tapGain != preparedTapGain)
        prepareTapSums();
    float* sums[] { bufferA, bufferB };
    for (size_t side = 0; side < 2; ++side)
        if (ahead)
            vantrel::InterpolatedDelay::sumTapsAhead(sideTaps[side], sums[side], n);
        else
            vantrel::InterpolatedDelay::sumTaps(sideTaps[side], sums[side], n);
    mixOutputBlock(bufferA, bufferB, left, right, n);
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
    inSeries(b, a, n, inputDiffuser1, inputDiffuser2, inputDiffuser3, inputDiffuser4); // ends in b

    // Tank input: the diffused input plus the decayed end of the tank one sample earlier.
    tankDelay4.peekBlock(tankEnd, n);
    sizeSmoother.fillBlock(perSample, n);
    a[0] = b[0] + perSample[0] * feedback;
    for (int i = 1; i < n; ++i)
        a[i] = b[i] + perSample[i] * tankEnd[i - 1];
    feedback = tankEnd[n - 1];

    // Modulation: a half-wave-rectified sine, in ms, shared by both modulated all-passes. With a
    // depth of 0 or more, a chunk where the sine stays below zero has no modulation at all.
    const auto depth = modulationScale();
    modulated = depth < 0.0 ? (lfo.fillBlock(perSample, n), true) : lfo.fillBlockIfAnyAboveZero(perSample, n);
    if (modulated)
        for (int i = 0; i < n; ++i)
            perSample[i] = std::max(0.0f, (float) (depth * (double) perSample[i]));

    modulatedAllpass(modulatedDiffuser1, Line::modulatedDiffuser1, a, b, n);
    tankDelay1.processBlock(b, a, n);
}

// A modulated all-pass over the chunk. Without modulation it stays at its base delay all through,
// which a fixed delay gives sample for sample, for less work.
void VantrelPlateReverb::modulatedAllpass(vantrel::AllpassFilterDelay& allpass, Line which, const float* input,
                                          float* output, int n) noexcept
{
    const auto baseMs = plateTuning::lengthMs(which);
    if (modulated)
        allpass.processModulatedBlock(input, output, perSample, baseMs, n);
    else
    {
        allpass.setDelay(baseMs);
        allpass.processBlock(input, output, n);
    }
}

// From damping1 − high-pass to damping2, in bufferA.
void VantrelPlateReverb::chunkTankHalf2(int n) noexcept
{
    tankDiffuser1.processBlock(bufferA, bufferB, n);
    tankDelay2.processBlock(bufferB, bufferA, n);
    modulatedAllpass(modulatedDiffuser2, Line::modulatedDiffuser2, bufferA, bufferB, n);
    tankDelay3.processBlock(bufferB, bufferA, n);
}

// The end of the tank, the output taps and the shared output mix.
void VantrelPlateReverb::chunkOutput(float* left, float* right, int n) noexcept
{
    auto* a = bufferA;
    auto* b = bufferB;
    tankDiffuser2.processBlock(a, b, n);
    tankDelay4.writeBlock(b, n);
    if (! std::exchange(outputGivenAhead, false))
        mixTaps(left, right, n, false);
}
