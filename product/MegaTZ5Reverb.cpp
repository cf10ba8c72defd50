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

// Asleep, a quiet slice costs the check of its input (the buses stay as they are); awake, the slice
// runs and its input and output are checked (a signal is found in its first samples).
MegaTZ5Reverb::WetSlice MegaTZ5Reverb::processWetSlice(float* left, float* right, int numSamples) noexcept
{
    const WetSlice wet { mixBus[0], mixBus[1] };
    bool inputAudible = true;
    if (gate.isAsleep())
    {
        makeFinite(left, numSamples);
        makeFinite(right, numSamples);
        if (! vantrel::SilenceGate::isAudible(left, right, numSamples))
        {
            for (auto* plate : allPlates())
                plate->keepTime(numSamples);
            return { wet.left, wet.right, true };
        }
        std::copy(left, left + numSamples, mixBus[0]);
        std::copy(right, right + numSamples, mixBus[1]);
        gate.wake(); // the state is clear: the slice starts from silence
    }
    else
    {
        takeFiniteInput(left, mixBus[0], numSamples);
        takeFiniteInput(right, mixBus[1], numSamples);
        inputAudible = vantrel::SilenceGate::isAudible(mixBus[0], mixBus[1], numSamples);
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
    if (numSamples <= longestLead())
        processOutputsFirst(numSamples);
    else
        processInChunks(numSamples);
}

// A plate's output reaches back further than a short slice: every output tap of it reads what the
// lines held before the slice. Once no plate mixes in its input (the plates' own dry gain is 0
// whenever the engine's mix has been set), their outputs are known before the slice's input is.
// The longest such slice, or 0.
int MegaTZ5Reverb::longestLead() const noexcept
{
    auto lead = chunkLength();
    for (const auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        lead = plate->outputLeavesInputOut() ? std::min(lead, plate->getOutputAheadLimit()) : 0;
    return lead;
}

// The plates' outputs first, the chained plate's from what the early plate gives; then the output
// filter on their sum runs beside the input filters on the slice (neither waits on the other), and
// last the plates take the filtered slice into their lines, all four side by side.
void MegaTZ5Reverb::processOutputsFirst(int n) noexcept
{
    auto silence = [n](auto& bus) {
        for (auto& channel : bus)
            std::fill(channel, channel + n, 0.0f);
    };
    silence(chainedBus);
    earlyPlate.outputAhead(chainedBus[0], chainedBus[1], n);
    silence(earlyBus); // the chained plate's output, until the early plate's input goes there
    silence(longBus);
    silence(mainBus);
    chainedPlate.outputAhead(earlyBus[0], earlyBus[1], n);
    longPlate.outputAhead(longBus[0], longBus[1], n);
    mainPlate.outputAhead(mainBus[0], mainBus[1], n);
    for (int ch = 0; ch < 2; ++ch)
        sumWet(earlyBus[ch], longBus[ch], mainBus[ch], wetBus[ch], n);

    vantrel::LadderFilterLanes::processSeriesBesidePair(inputFilters, mixBus[0], mixBus[1], n, outputFilter, wetBus[0],
                                                        wetBus[1], n);

    fillPlateBuses(0, n);
    VantrelPlateReverb* plates[] { &earlyPlate, &longPlate, &mainPlate, &chainedPlate };
    float* left[] { earlyBus[0], longBus[0], mainBus[0], chainedBus[0] };
    float* right[] { earlyBus[1], longBus[1], mainBus[1], chainedBus[1] };
    const int lengths[] { n, n, n, n };
    VantrelPlateReverb::processChunks(plates, left, right, lengths, 4);

    for (int ch = 0; ch < 2; ++ch)
        std::copy(wetBus[ch], wetBus[ch] + n, mixBus[ch]);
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
        const auto next = startOf(t + 1), previous = startOf(t - 1);
        processPlates(startOf(t), lengthOf(t), previous, lengthOf(t - 1));
        for (int ch = 0; ch < 2; ++ch)
            sumWet(earlyBus[ch] + previous, longBus[ch] + previous, mainBus[ch] + previous, mixBus[ch] + previous,
                   lengthOf(t - 1));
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

// The plates' outputs summed, a quarter each although three are summed: the early path's (what
// the chained plate gave), the long plate's and the main plate's.
void MegaTZ5Reverb::sumWet(const float* chained, const float* longer, const float* main, float* into, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        into[i] = 0.25f * (chained[i] + longer[i] + main[i]);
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
