#pragma once

#include "framework/core/ReverseListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace vantrel
{

/** One named sample of an instrument product, kept in the state tree as a child element whose
    tag is the slot's name and whose AudioBuffer attribute carries a complete 32-bit WAV file in
    JUCE's base-64 form. The reverb has no sample slots.

    Written and read on the thread that saves or loads the state, never by the audio thread: a
    load replaces the buffer while audio may run (it is never suspended), so a player takes what
    it needs from the listener's call, on the loading thread.
*/
class SampleSlot final
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A load replaced or emptied the slot's sample. Called on the loading thread. */
        virtual void sampleChanged(SampleSlot& slot) = 0;
    };

    explicit SampleSlot(const juce::String& slotName);

    /** Takes over a sample: length follows the buffer, the loop spans the whole of it. */
    void setSample(std::unique_ptr<juce::AudioBuffer<float>> newBuffer, double newSampleRate,
                    const juce::String& newFileName);

    bool holdsSample() const noexcept { return buffer != nullptr; }

    /** The slot's child element, or null when the slot is empty or its sample cannot be
        encoded (no channels, or a sample rate the WAV writer refuses). */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Loads from the child found for this slot. Null empties the slot; an AudioBuffer text
        that does not decode keeps what the slot had; bytes that are not a usable WAV file
        empty it. Length and loop points are bounded by the samples the WAV really holds. */
    void readXml(const juce::XmlElement* element);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    /** Most sample frames a load will allocate (about six minutes at 44.1 kHz). */
    static constexpr int maxLength = 1 << 24;
    /** Most channels a stored WAV file may declare. */
    static constexpr int maxWavChannels = 64;

    juce::String name;
    juce::String fileName;
    int loopStart = 0;
    int loopEnd = 0;
    int length = 0;
    std::unique_ptr<juce::AudioBuffer<float>> buffer; // null: the slot is empty
    double sampleRate = 44100.0;

private:
    void loadWav(const juce::XmlElement& element, const juce::MemoryBlock& wav);

    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(SampleSlot)
};

} // namespace vantrel
