#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "framework/state/CompareSlots.h"
#include "framework/state/PluginState.h"

namespace vantrel
{

/**
    The framework's base for the maker's processors: stereo "Input"/"Output" buses, one plugin
    state holding parameters, presets, settings, look and feel and meters, a single fixed
    program named after the current preset, the editor's size in the host chunk, and a hook that
    translates parameter values of old trees. Products add parameters through `state`, never
    through addParameter directly.
*/
class ObloAudioProcessor : public juce::AudioProcessor, public PluginState::Listener
{
public:
    ObloAudioProcessor();
    ~ObloAudioProcessor() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    /** The current preset's name, whatever the index ("Init" until something is loaded). */
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    /** Stores the editor size (when known) as "UIWidth"/"UIHeight" and writes the state tree,
        with the other A/B slot, in JUCE's binary XML wrapper. */
    void getStateInformation(juce::MemoryBlock& destData) override;
    /** Loads a host chunk (PluginState::loadFromBinary: no lock the audio thread takes, never
        suspending it), then reads the editor size and the other A/B slot back (a chunk without
        one opens as A = B). Any thread but the audio thread, beside processBlock. */
    void setStateInformation(const void* data, int sizeInBytes) override;

    const juce::String getInputChannelName(int index) const override { return juce::String(index + 1); }
    const juce::String getOutputChannelName(int index) const override { return juce::String(index + 1); }
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }

    /** Starts processing afresh as prepareToPlay at the rate it was last given leaves the
        processor (the engine cleared, the parameters' current values taken without a ramp), but
        on the audio thread: it allocates nothing, takes no lock and never waits. A host that
        restarts between blocks without another prepareToPlay (our LV2 after activate) calls it.
        The base has nothing to restart. */
    virtual void restartProcessing() noexcept {}

    /** Translates a parameter value read from a tree whose PresetVersion is 0. The loading
        thread; the base returns the value unchanged. */
    virtual float convertLegacyParameterValue(const juce::String& parameterID, float value);

    void stateAboutToLoad() override {}
    void stateLoaded() override {}

    PluginState state;
    /** The A and B settings the editor compares; the host chunk keeps both. */
    CompareSlots compareSlots { state };
    /** Editor size in pixels as last set by the editor (message thread), 0 when unknown; read
        and restored on the host's state threads. */
    std::atomic<int> editorWidth { 0 };
    std::atomic<int> editorHeight { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ObloAudioProcessor)
};

} // namespace vantrel
