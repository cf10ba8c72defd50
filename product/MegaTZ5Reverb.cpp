#include "product/MegaTZ5Reverb.h"

#include <algorithm>

namespace
{
constexpr double highestSampleRate = 768000.0;

/** Plate coefficient for a frequency in Hz: 1 at 0 Hz, 0 at half the sample rate. */
float coefficientForHertz(double hertz, double sampleRate)
{
    return (float) (1.0 - hertz / (sampleRate * 0.5));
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

void MegaTZ5Reverb::prepareFilter(LadderFilter& filter, double newSampleRate, LadderFilter::Mode mode, float cutoff,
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

void MegaTZ5Reverb::setSampleRate(double newSampleRate)
{
    if (! (newSampleRate > 0.0 && newSampleRate <= highestSampleRate))
        return;

    ReverbBase::setSampleRate(newSampleRate);
    for (auto* plate : { &earlyPlate, &chainedPlate, &longPlate, &mainPlate })
        plate->setSampleRate(newSampleRate);

    prepareFilter(inputHighPass, newSampleRate, LadderFilter::Mode::HPF12, 100.0f, 2.0f);
    prepareFilter(outputHighPass, newSampleRate, LadderFilter::Mode::HPF12, 300.0f, 3.0f);
    prepareFilter(inputLowPass, newSampleRate, LadderFilter::Mode::LPF12, 19000.0f, 3.0f);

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
    std::copy(left, left + numSamples, mixBus[0]);
    std::copy(right, right + numSamples, mixBus[1]);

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
    const auto b = coefficientForHertz(hertz, sampleRate);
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
    const auto d = coefficientForHertz(hertz, sampleRate);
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

void MegaTZ5Reverb::setEarlySize(float value)
{
    earlySize = value;
    earlyPlate.setSize(value);
}

void MegaTZ5Reverb::setEarlyLevel(float value)
{
    earlyLevel = value;
}
