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
    earlySize = 0.0f;
    earlyLevel = 0.5f;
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

void MegaTZ5Reverb::processSlice(float* left, float* right, int numSamples)
{
    takeFiniteInput(left, mixBus[0], numSamples);
    takeFiniteInput(right, mixBus[1], numSamples);

    inputFilters.processPairInSeries(mixBus[0], mixBus[1], numSamples);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            earlyBus[ch][i] = mixBus[ch][i] * earlyLevel;
            longBus[ch][i] = mixBus[ch][i];
            mainBus[ch][i] = mixBus[ch][i];
        }

    processPlates(numSamples);

    // A quarter, although three buses are summed.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            mixBus[ch][i] = 0.25f * (earlyBus[ch][i] + longBus[ch][i] + mainBus[ch][i]);

    outputFilter.processPair(mixBus[0], mixBus[1], numSamples);

    mixOutputBlock(mixBus[0], mixBus[1], left, right, numSamples);
}

// The early, long and main plates take the slice chunk by chunk side by side; the chained plate,
// fed by what the early plate gives, follows one chunk behind in the fourth lane.
void MegaTZ5Reverb::processPlates(int numSamples) noexcept
{
    const auto chunk = std::min({ earlyPlate.getChunkLength(), chainedPlate.getChunkLength(),
                                  longPlate.getChunkLength(), mainPlate.getChunkLength() });
    int previousStart = 0, previousLength = 0;
    for (int start = 0;;)
    {
        const auto length = std::max(0, std::min(chunk, numSamples - start));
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
        if (previousLength > 0)
            add(chainedPlate, earlyBus, previousStart, previousLength);
        if (count == 0)
            return;

        VantrelPlateReverb::processChunks(plates, left, right, lengths, count);
        previousStart = start;
        previousLength = length;
        start += length;
    }
}

void MegaTZ5Reverb::setPreDelay(float milliseconds)
{
    ReverbBase::setPreDelay(milliseconds);
    earlyPlate.setPreDelay(std::max(milliseconds - 2.0f, 0.0f));
    chainedPlate.setPreDelay(std::min(milliseconds + 1.0f, 300.0f));
    longPlate.setPreDelay(std::min(milliseconds, 300.0f));
    mainPlate.setPreDelay(milliseconds);
}

void MegaTZ5Reverb::setBandwidth(float hertz)
{
    ReverbBase::setBandwidth(hertz);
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
    sizeSmoother.setTargetValue(value);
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
    dampingSmoother.setTargetValue(d);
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
    earlySize = value;
    earlyPlate.setSize(value);
}

void MegaTZ5Reverb::setEarlyLevel(float value)
{
    earlyLevel = value;
}
