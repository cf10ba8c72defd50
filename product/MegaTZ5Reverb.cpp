#include "product/MegaTZ5Reverb.h"

#include <algorithm>
#include <cmath>

MegaTZ5Reverb::MegaTZ5Reverb()
{
    setSampleRate(44100.0);
}

void MegaTZ5Reverb::setSampleRate(double newSampleRate)
{
    if (! preparePlates(newSampleRate))
        return;

    for (int channel = 0; channel < 2; ++channel)
    {
        inputFilters.setLane(channel, inputHighPass, newSampleRate);
        inputFilters.setLane(2 + channel, inputLowPass, newSampleRate);
        outputFilter.setLane(channel, outputHighPass, newSampleRate);
    }
    // The longest path: through both early plates behind the longest pre-delay their lines hold.
    gate.setHoldSamples((int) std::ceil(latestOnsetMs((float) plateTuning::maximumPreDelayMs) * newSampleRate / 1000.0));
    reset();
}

void MegaTZ5Reverb::reset()
{
    FourPlateEngine::reset();
    gate.wake();
}

// Asleep, a quiet slice costs the check of its input; awake, the slice runs and its input and
// output are checked (a signal is found in its first samples).
MegaTZ5Reverb::WetSlice MegaTZ5Reverb::processWetSlice(float* left, float* right, int numSamples) noexcept
{
    takeFiniteInput(left, mixBus[0], numSamples);
    takeFiniteInput(right, mixBus[1], numSamples);
    const WetSlice wet { mixBus[0], mixBus[1] };

    const bool inputAudible = vantrel::SilenceGate::isAudible(mixBus[0], mixBus[1], numSamples);
    if (gate.isAsleep())
    {
        if (! inputAudible)
        {
            for (auto* plate : allPlates())
                plate->keepTime(numSamples);
            return { wet.left, wet.right, true };
        }
        gate.wake(); // the state is clear: the slice starts from silence
    }

    processPlatesAndFilters(numSamples);

    const bool outputAudible = vantrel::SilenceGate::isAudible(wet.left, wet.right, numSamples);
    if (gate.fallsAsleepAfter(! inputAudible && ! outputAudible, numSamples))
        fallAsleep();
    return wet;
}

// What the engine holds is below the floor and stays there: cleared, it gives silence at once.
void MegaTZ5Reverb::fallAsleep() noexcept
{
    for (auto* plate : allPlates())
        plate->clearAudio();
    inputFilters.reset();
    outputFilter.reset();
}

// The slice in mixBus runs through input filters, plates and output filter.
void MegaTZ5Reverb::processPlatesAndFilters(int numSamples) noexcept
{
    if (numSamples <= std::min(chunkLength(), earlyPlate.getOutputAheadLimit()))
        processInOneStep(numSamples);
    else
        processInChunks(numSamples);
}

// A slice no longer than the early plate can give ahead: its output reaches the chained plate
// before the step, and all four plates take the slice side by side.
void MegaTZ5Reverb::processInOneStep(int numSamples) noexcept
{
    inputFilters.processPairInSeries(mixBus[0], mixBus[1], numSamples);
    fillPlateBuses(0, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        std::copy(earlyBus[ch], earlyBus[ch] + numSamples, chainedBus[ch]);
    earlyPlate.outputAhead(chainedBus[0], chainedBus[1], numSamples);

    VantrelPlateReverb* plates[] { &earlyPlate, &longPlate, &mainPlate, &chainedPlate };
    float* left[] { earlyBus[0], longBus[0], mainBus[0], chainedBus[0] };
    float* right[] { earlyBus[1], longBus[1], mainBus[1], chainedBus[1] };
    const int lengths[] { numSamples, numSamples, numSamples, numSamples };
    VantrelPlateReverb::processChunks(plates, left, right, lengths, 4);

    sumWet(chainedBus[0], chainedBus[1], 0, numSamples);
    outputFilter.processPair(mixBus[0], mixBus[1], numSamples);
}

// In chunks: the early, long and main plates take chunk t side by side with the chained plate on
// chunk t − 1 (it is fed by what the early plate gives); after that step, the output filter takes
// chunk t − 1 while the input filters take chunk t + 1, so the two filters' sample-by-sample
// chains overlap.
void MegaTZ5Reverb::processInChunks(int numSamples) noexcept
{
    const auto chunk = chunkLength();
    const auto numChunks = (numSamples + chunk - 1) / chunk;
    const auto startOf = [chunk, numSamples](int t) { return std::clamp(t * chunk, 0, numSamples); };
    const auto lengthOf = [chunk, numSamples, numChunks](int t) {
        return t >= 0 && t < numChunks ? std::min(chunk, numSamples - t * chunk) : 0;
    };

    inputFilters.processPairInSeries(mixBus[0], mixBus[1], lengthOf(0));
    fillPlateBuses(0, lengthOf(0));
    for (int t = 0; t <= numChunks; ++t)
    {
        processPlates(startOf(t), lengthOf(t), startOf(t - 1), lengthOf(t - 1));
        sumWet(earlyBus[0], earlyBus[1], startOf(t - 1), lengthOf(t - 1));
        const auto next = startOf(t + 1), previous = startOf(t - 1);
        vantrel::LadderFilterLanes::processSeriesBesidePair(inputFilters, mixBus[0] + next, mixBus[1] + next,
                                                            lengthOf(t + 1), outputFilter, mixBus[0] + previous,
                                                            mixBus[1] + previous, lengthOf(t - 1));
        fillPlateBuses(next, lengthOf(t + 1));
    }
}

int MegaTZ5Reverb::chunkLength() const noexcept
{
    return std::min({ longestChunk, earlyPlate.getChunkLength(), chainedPlate.getChunkLength(),
                      longPlate.getChunkLength(), mainPlate.getChunkLength() });
}

// The filtered input of one chunk into the plates' buses.
void MegaTZ5Reverb::fillPlateBuses(int start, int length) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + length; ++i)
        {
            earlyBus[ch][i] = mixBus[ch][i] * earlyLevel;
            longBus[ch][i] = mixBus[ch][i];
            mainBus[ch][i] = mixBus[ch][i];
        }
}

// The plates' output of one chunk, summed over the chunk's filtered input (a quarter, although
// three buses are summed): the early path's (what the chained plate gave), the long and the main.
void MegaTZ5Reverb::sumWet(const float* chainedLeft, const float* chainedRight, int start, int length) noexcept
{
    const float* chained[] { chainedLeft, chainedRight };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + length; ++i)
            mixBus[ch][i] = 0.25f * (chained[ch][i] + longBus[ch][i] + mainBus[ch][i]);
}

// The early, long and main plates on one chunk and the chained plate on the one before, side by side.
void MegaTZ5Reverb::processPlates(int start, int length, int chainedStart, int chainedLength) noexcept
{
    VantrelPlateReverb* plates[4];
    float* left[4];
    float* right[4];
    int lengths[4];
    int count = 0;
    auto add = [&](VantrelPlateReverb& plate, Bus& bus, int from, int n) {
        plates[count] = &plate;
        left[count] = bus[0] + from;
        right[count] = bus[1] + from;
        lengths[count++] = n;
    };
    if (length > 0)
    {
        add(earlyPlate, earlyBus, start, length);
        add(longPlate, longBus, start, length);
        add(mainPlate, mainBus, start, length);
    }
    if (chainedLength > 0)
        add(chainedPlate, earlyBus, chainedStart, chainedLength);
    if (count > 0)
        VantrelPlateReverb::processChunks(plates, left, right, lengths, count);
}
