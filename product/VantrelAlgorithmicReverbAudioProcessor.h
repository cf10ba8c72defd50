#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Placeholder pass-through processor: lets the plug-in formats, the renderer and the tests build
// while the engine and the framework are written.
class VantrelAlgorithmicReverbAudioProcessor : public juce::AudioProcessor
{
public:
    VantrelAlgorithmicReverbAudioProcessor();

    const juce::String getName() const override { return "Vantrel TZ5 Reverb"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 20.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Init"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
