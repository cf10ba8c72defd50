/*
 * Gives tests a processor on the framework base with registered parameters but no audio or editor,
 * plus listeners that count what the processor and its state report. The observers attach in their
 * constructors and detach in their destructors through held references, so each must be destroyed
 * before what it watches. chunkOf and treeTextOf capture the saved state as bytes and as XML text.
 */
#pragma once

#include "framework/processor/ObloAudioProcessor.h"
#include "product/ReverbParameters.h"

#include <functional>

// A minimal product on the framework base: registers the reverb's ten parameters in host order
// and records what the state does to it, without any engine.
class FrameworkTestProcessor : public vantrel::ObloAudioProcessor
{
public:
    FrameworkTestProcessor()
    {
        // Registration runs in the constructor, so every parameter exists before a test loads a
        // state or looks one up.
        TZ5Parameters::registerAll(state);
    }

    using vantrel::ObloAudioProcessor::processBlock;
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    float convertLegacyParameterValue(const juce::String& id, float value) override
    {
        legacyCalls.add(id);
        // Without a conversion set the stored value passes through unchanged; the id is logged
        // either way, so tests can see which parameters were asked.
        return legacyConversion != nullptr ? legacyConversion(id, value) : value;
    }

    // Dereferences the lookup unchecked, so the id must be registered.
    vantrel::ObloAudioParameter& parameter(const juce::String& id) { return *state.findParameter(id); }

    juce::StringArray legacyCalls;
    std::function<float(const juce::String&, float)> legacyConversion;
};

// Counts what the processor tells the host.
struct HostObserver : public juce::AudioProcessorListener
{
    explicit HostObserver(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostObserver() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++displayUpdates;
        lastDetails = details;
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gestureEnds; }

    juce::AudioProcessor& processor;
    int valueChanges = 0, displayUpdates = 0, gestureBegins = 0, gestureEnds = 0;
    ChangeDetails lastDetails;
};

// Counts the state's load notifications.
struct StateObserver : public vantrel::PluginState::Listener
{
    explicit StateObserver(vantrel::PluginState& s) : state(s) { state.addListener(this); }
    ~StateObserver() override { state.removeListener(this); }
    void stateAboutToLoad() override { ++aboutToLoad; }
    void stateLoaded() override { ++loaded; }

    vantrel::PluginState& state;
    int aboutToLoad = 0, loaded = 0;
};

inline juce::MemoryBlock chunkOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

inline juce::String treeTextOf(vantrel::PluginState& state)
{
    return state.createStateXml()->toString();
}
