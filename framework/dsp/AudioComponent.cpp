/*
 * Routes a buffer to a per-sample loop by its channel count: two channels go to processStereo(),
 * one to processMono(), and both push every sample through processSample(). prepare() sets the
 * rate through the virtual setSampleRate(), so a derived override runs before the block size and
 * channel count are stored.
 */
#include "framework/dsp/AudioComponent.h"

namespace vantrel
{

void AudioComponent::process(juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    switch (buffer.getNumChannels())
    {
        case 2: processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples); break;
        case 1: processMono(buffer.getWritePointer(0), numSamples); break;
        // Buffers with zero or more than two channels pass through unchanged.
        default: break;
    }
}

void AudioComponent::processStereo(float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = processSample(left[i]);
        right[i] = processSample(right[i]);
    }
}

void AudioComponent::processMono(float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = processSample(samples[i]);
}

void AudioComponent::prepare(double newSampleRate, int newBlockSize, int newNumChannels)
{
    // Called virtually, so a derived class can recompute its rate-dependent values here.
    setSampleRate(newSampleRate);
    blockSize = newBlockSize;
    numChannels = newNumChannels;
}

} // namespace vantrel
