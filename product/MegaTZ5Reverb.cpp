#include "product/MegaTZ5Reverb.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

MegaTZ5Reverb::MegaTZ5Reverb()
{
    mainPlate.setTapGain(0.8f);
    chainedPlate.setTapGain(0.6f);
    longPlate.setTapGain(0.6f);
    setSampleRate(44100.0);
}

void MegaTZ5Reverb::setSampleRate(double newSampleRate)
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

    using Mode = vantrel::LadderFilterLanes::Mode;
    constexpr vantrel::LadderFilterLanes::Settings inputHighPass { Mode::HPF12, 100.0f, 0.0f, 2.0f },
                                                   inputLowPass { Mode::LPF12, 19000.0f, 0.0f, 3.0f },
                                                   outputHighPass { Mode::HPF12, 300.0f, 0.0f, 3.0f };
    for (int channel = 0; channel < 2; ++channel)
    {
        inputFilters.setLane(channel, inputHighPass, newSampleRate);
        inputFilters.setLane(2 + channel, inputLowPass, newSampleRate);
        outputFilter.setLane(channel, outputHighPass, newSampleRate);
    }

    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->reset();
}

void MegaTZ5Reverb::processStereo(float* left, float* right, int numSamples)
{
    for (int start = 0; start < numSamples; start += maxSliceLength)
        processSlice(left + start, right + start, std::min(maxSliceLength, numSamples - start));
}

// The slice runs in chunks through input filters, plates and output filter. The early, long and
// main plates take chunk t side by side with the chained plate on chunk t − 1 (it is fed by what
// the early plate gives); after that step, the output filter takes chunk t − 1 while the input
// filters take chunk t + 1, so the two filters' sample-by-sample chains overlap.
void MegaTZ5Reverb::processSlice(float* left, float* right, int numSamples)
{
    takeFiniteInput(left, mixBus[0], numSamples);
    takeFiniteInput(right, mixBus[1], numSamples);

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
        sumWet(startOf(t - 1), lengthOf(t - 1));
        const auto next = startOf(t + 1), previous = startOf(t - 1);
        vantrel::LadderFilterLanes::processSeriesBesidePair(inputFilters, mixBus[0] + next, mixBus[1] + next,
                                                            lengthOf(t + 1), outputFilter, mixBus[0] + previous,
                                                            mixBus[1] + previous, lengthOf(t - 1));
        fillPlateBuses(next, lengthOf(t + 1));
    }

    mixOutputBlock(mixBus[0], mixBus[1], left, right, numSamples);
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
// three buses are summed).
void MegaTZ5Reverb::sumWet(int start, int length) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + length; ++i)
            mixBus[ch][i] = 0.25f * (earlyBus[ch][i] + longBus[ch][i] + mainBus[ch][i]);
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

void MegaTZ5Reverb::setPreDelay(float milliseconds)
{
    earlyPlate.setPreDelay(std::max(milliseconds - 2.0f, 0.0f));
    chainedPlate.setPreDelay(std::min(milliseconds + 1.0f, 300.0f));
    longPlate.setPreDelay(std::min(milliseconds, 300.0f));
    mainPlate.setPreDelay(milliseconds);
}

void MegaTZ5Reverb::setBandwidth(float hertz)
{
    bandwidthHertz = hertz;
    bandwidthSet = true;
    applyBandwidth();
}

void MegaTZ5Reverb::applyBandwidth()
{
    const auto b = coefficientForHertz(bandwidthHertz, sampleRate);
    earlyPlate.setBandwidth(b);
    chainedPlate.setBandwidth(std::min(b, 0.95f));
    longPlate.setBandwidth((float) std::min(1.2 * b, 0.95));
    mainPlate.setBandwidth(b);
}

void MegaTZ5Reverb::setSize(float value)
{
    chainedPlate.setSize(value);
    longPlate.setSize((float) std::min(1.2 * value, 0.95));
    mainPlate.setSize(value);
}

void MegaTZ5Reverb::setDamping(float hertz)
{
    dampingHertz = hertz;
    dampingSet = true;
    applyDamping();
}

void MegaTZ5Reverb::applyDamping()
{
    const auto d = coefficientForHertz(dampingHertz, sampleRate);
    earlyPlate.setDamping(d);
    chainedPlate.setDamping((float) (d + 0.001));
    longPlate.setDamping(d);
    mainPlate.setDamping(d);
}

void MegaTZ5Reverb::setMix(float value)
{
    ReverbBase::setMix(value);
    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->setMix(1.0f);
}

void MegaTZ5Reverb::setWidth(float value)
{
    ReverbBase::setWidth(value);
    earlyPlate.setWidth(0.5f);
    chainedPlate.setWidth(0.5f * value);
    longPlate.setWidth(value);
    mainPlate.setWidth(value);
}

void MegaTZ5Reverb::setModulation(double milliseconds)
{
    earlyPlate.setLfoRate(0.1f);
    mainPlate.setLfoRate(0.8f);
    longPlate.setLfoRate(0.5f);
    earlyPlate.setModulation(0.5);
    chainedPlate.setModulation(milliseconds);
    longPlate.setModulation(0.5);
    mainPlate.setModulation(milliseconds + (double) 0.001f);
}

void MegaTZ5Reverb::reset()
{
    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->reset();
}

const VantrelPlateReverb& MegaTZ5Reverb::getPlate(Plate which) const noexcept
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

void MegaTZ5Reverb::setEarlySize(float value)
{
    earlyPlate.setSize(value);
}

void MegaTZ5Reverb::setEarlyLevel(float value)
{
    earlyLevel = value;
}
