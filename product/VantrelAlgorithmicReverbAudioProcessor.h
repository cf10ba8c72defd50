#pragma once

#include "framework/processor/ObloAudioProcessor.h"
#include "framework/core/LevelMeter.h"
#include "product/EngineParameters.h"
#include "product/HostRateReverb.h"

#include <array>
#include <atomic>

/**
    The Vantrel TZ5 Reverb processor: ten automatable parameters that drive the reverb (a
    HostRateReverb: the engine at the host's rate), block processing with its own bypass and mono handling, and the feed of the level meter.

    Threads: parameter callbacks run on whichever thread changes a parameter (the host's audio
    thread included; a state load's swap included). They only store the real value in an atomic
    pending slot and raise its flag; the engine's setters run only on the audio thread, or in
    prepareToPlay while audio is stopped: at the start of each block the flagged values go to the
    setters in the order of TZ5EngineParameters, and the bypass switch takes effect, unless a
    state load's swap began or was under way meanwhile (PluginState::getSwapSequence; then they
    wait one more block, so a block takes a whole state or none of it). prepareToPlay does the
    same before it sets the sample rate, so the engine sees setters, then setSampleRate, as at
    start-up. No lock is taken on either side.
*/
class VantrelAlgorithmicReverbAudioProcessor : public vantrel::ObloAudioProcessor
{
public:
    VantrelAlgorithmicReverbAudioProcessor();
    ~VantrelAlgorithmicReverbAudioProcessor() override;

    /** Hands over pending parameter values, then sets the engine's sample rate. The block size
        is not needed: any block length is processed in slices. */
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    /** Hands over pending parameter values and restarts the reverb at its rate
        (HostRateReverb::restart): what prepareToPlay at the same rate does, allocation-free. */
    void restartProcessing() noexcept override;

    /** Audio thread. Blocks of any length; one channel is processed as a stereo pair whose right
        half is discarded. Takes no lock, allocates nothing. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** Mono in/mono out or stereo in/stereo out. */
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 20.0; }

    /** The longest the reverb can stay silent after an input before its response begins, in
        seconds, at any setting (the longest pre-delay, the slowest path): an offline render
        that stops sooner after its input may lose the whole tail. */
    static double latestOnsetSeconds();
    juce::AudioProcessorEditor* createEditor() override;

    /** TZ5Parameters::convertLegacyValue. */
    float convertLegacyParameterValue(const juce::String& parameterID, float value) override;

    /** How many parameter changes wait to reach the engine at the next block. Any thread. */
    int getPendingEngineUpdates() const noexcept;

    /** The value each engine setter was last called with, in the order of TZ5EngineParameters.
        The audio thread, between blocks, or while audio is stopped. */
    const TZ5EngineParameters::Values& getEngineValues() const noexcept { return engineValues; }

    /** The level meter "Meter", owned by the plugin state; fed from the audio thread. */
    vantrel::LevelMeter* meter = nullptr;

    /** Longest stretch handed to the engine and the meter at once; longer blocks are sliced. */
    static constexpr int maxSliceLength = 4096;

private:
    void registerParameters();
    void attachParameterCallbacks();
    void handOverParameterChanges() noexcept;
    void processSlice(float* left, float* right, int numSamples, bool bypass) noexcept;

    /** Written by the "bypass" callback (any thread), read once per block by the audio thread. */
    std::atomic<bool> bypassed { false };
    /** Audio thread (or prepareToPlay): the bypass the blocks use, taken from `bypassed` with the
        engine's values. */
    bool bypassInEffect = false;
    /** Audio thread (or prepareToPlay): the value each engine setter was last called with. */
    TZ5EngineParameters::Values engineValues {};
    /** Audio thread only: the right channel of a mono block; written before it is read. */
    float monoScratch[8192];
    HostRateReverb reverb;
    /** Audio thread only: mid signals of the current slice before and after the engine. */
    float inputMono[10000];
    float outputMono[10000];

    /** Written by the parameter callbacks (any thread): the latest real value, then the flag
        (release). The audio thread takes the flag (acquire) and then reads the value. */
    std::array<std::atomic<float>, TZ5EngineParameters::count> pendingValues {};
    std::array<std::atomic<bool>, TZ5EngineParameters::count> pendingFlags {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantrelAlgorithmicReverbAudioProcessor)
};
