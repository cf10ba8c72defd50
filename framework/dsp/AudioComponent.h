#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vantrel
{

/** Base of every signal-processing object: a sample processor or source with a sample rate.

    Not thread-safe; processing runs on the audio thread. The virtual operations keep a fixed
    order, which derived DSP classes rely on.
*/
class AudioComponent
{
public:
    AudioComponent() = default;
    virtual ~AudioComponent() = default;

    /** Processes a buffer in place: two channels as a stereo pair, one channel as mono,
        any other channel count is left alone. */
    virtual void process(juce::AudioBuffer<float>& buffer);

    /** Processes a stereo pair in place, sample-interleaved through one processSample state. */
    virtual void processStereo(float* left, float* right, int numSamples);

    /** Processes one channel in place. */
    virtual void processMono(float* samples, int numSamples);

    /** Next output of a source; 0 for components that are not sources. */
    virtual float getNextSample() { return 0.0f; }

    /** Filters one sample; 0 for components that are not processors. */
    virtual float processSample(float /*input*/) { return 0.0f; }

    /** Sets the sample rate (Hz), then remembers block size and channel count. */
    virtual void prepare(double newSampleRate, int newBlockSize, int newNumChannels);

    /** Sets the rate (Hz) every time-to-samples conversion of the component uses. */
    virtual void setSampleRate(double newSampleRate) { sampleRate = newSampleRate; }

    /** Stores an opaque pointer for the owner; the component never reads it. */
    virtual void setUserData(void* data) { userData = data; }

    double getSampleRate() const noexcept { return sampleRate; }

protected:
    void* userData = nullptr;
    int numChannels = 2;
    int blockSize = 0;
    double sampleRate = 44100.0;
};

} // namespace vantrel
