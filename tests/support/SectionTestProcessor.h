/*
 * A test processor on the framework base that holds one section of every kind, with typed
 * accessors and helpers that fill each section with distinctive values and parse XML text. A test
 * can fill one processor with fillEverySection, write its state, read that state into another and
 * compare the two. RecordingFileSlot lets a test check which files a load asked for without
 * touching the disk. Each accessor indexes a state array by the order in which the constructor
 * added to it, so the two must change together.
 */
#pragma once

#include "framework/processor/ObloAudioProcessor.h"

#include <cmath>
#include <vector>

// A file slot that records what it is asked to load instead of reading the disk.
struct RecordingFileSlot : public vantrel::FileSlot
{
    using vantrel::FileSlot::FileSlot;

    // Records the request instead of reading the disk: entry i of loadedFiles and entry i of
    // expansionFlags both come from the i-th call.
    void loadFile(const juce::File& file, bool isExpansionFile) override
    {
        loadedFiles.push_back(file);
        expansionFlags.push_back(isExpansionFile);
    }

    std::vector<juce::File> loadedFiles;
    std::vector<bool> expansionFlags;
};

// An instrument-like product on the framework base: one of every section, so that trees written
// by the maker's instruments can be written and read here (the reverb itself has none).
class SectionTestProcessor : public vantrel::ObloAudioProcessor
{
public:
    static constexpr int numRows = 4;
    static constexpr int numModulatedParameters = 8;

    SectionTestProcessor()
    {
        state.samples.add(new vantrel::SampleSlot("Sample1"));
        state.envelopes.add(new vantrel::Envelope("Env1"));
        state.intListProperties.add(new vantrel::IntListProperty("KeyMap", { 0, 1, 2, 3 }));
        // The order of these three adds fixes the indices that wavetable(), lfoShape() and
        // expansionSound() pass to fileSlot(): 0, 1 and 2.
        state.fileSlots.add(new RecordingFileSlot("Wave1", true));
        state.fileSlots.add(new RecordingFileSlot("LfoShape", false));
        state.fileSlots.add(new RecordingFileSlot("ExpansionSound", false, true));
        // fillEverySection writes only rows 0 and 2, which lie inside the numRows (4) rows made
        // here.
        state.matrix = std::make_unique<vantrel::ModulationMatrix>(*this, numRows, numModulatedParameters);
        state.valueArrays.add(new vantrel::ValueArray("Levels", 4, 0.0f, true));
        state.valueArrays.add(new vantrel::ValueArray("Pans", 4, 0.0f, false));
        auto* group = state.valueArrayGroups.add(new vantrel::ValueArrayGroup("Lanes", 3));
        group->addArray("Lanes0");
        group->addArray("Lanes1");
    }

    using vantrel::ObloAudioProcessor::processBlock;
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    vantrel::SampleSlot& sample() { return *state.samples[0]; }
    vantrel::Envelope& envelope() { return *state.envelopes[0]; }
    vantrel::IntListProperty& keyMap() { return *state.intListProperties[0]; }
    RecordingFileSlot& wavetable() { return fileSlot(0); }
    RecordingFileSlot& lfoShape() { return fileSlot(1); }
    RecordingFileSlot& expansionSound() { return fileSlot(2); }
    vantrel::ModulationMatrix& matrix() { return *state.matrix; }
    vantrel::ValueArray& levels() { return *state.valueArrays[0]; }
    vantrel::ValueArray& pans() { return *state.valueArrays[1]; }
    vantrel::ValueArrayGroup& lanes() { return *state.valueArrayGroups[0]; }

    // The static_cast holds only because the constructor adds nothing but RecordingFileSlot
    // objects to fileSlots; i must be 0, 1 or 2.
    RecordingFileSlot& fileSlot(int i) { return static_cast<RecordingFileSlot&>(*state.fileSlots[i]); }
};

// A stereo buffer of distinct, non-round values, so that any lost bit shows.
inline std::unique_ptr<juce::AudioBuffer<float>> makeTestSample(int numChannels, int numSamples)
{
    auto buffer = std::make_unique<juce::AudioBuffer<float>>(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer->setSample(c, i, std::sin(0.37f * (float) i + 1.3f * (float) c) * 0.9f);
    return buffer;
}

// Puts a distinctive value into every stored field of every section.
inline void fillEverySection(SectionTestProcessor& p)
{
    // The 2 × 16 buffer keeps loop points 3 and 12 inside its 16 samples.
    p.sample().setSample(makeTestSample(2, 16), 48000.0, "kick.wav");
    p.sample().loopStart = 3;
    p.sample().loopEnd = 12;

    auto& env = p.envelope();
    env.setMode(2);
    env.polarity = 1;
    env.grid = 4;
    env.trigger = 2;
    env.source = 5;
    env.presetName = "Pluck";
    env.loopStart = 1;
    env.loopEnd = 2;
    env.times = { 0.0f, 0.25f, 1.0f };
    env.amps = { 0.0f, 1.0f, 0.333333f };
    env.curveTypes = { 1, 2 };
    env.curves = { 0.5f, 0.75f };

    // Five values, unlike the four given at construction, so a round trip must keep the length as
    // well as the values.
    p.keyMap().setValues({ 5, 6, 7, 8, 9 });

    // The table mixes negative, tiny and above-one values, so any rounding or clamping in storage
    // changes what is read back.
    const float table[] = { 0.5f, -0.25f, 1.0e-7f, 3.0f };
    p.wavetable().loadTable(table, 4);
    p.wavetable().setTableName("Saw");
    p.lfoShape().filePath = "Shapes/Ramp.lfo";
    p.expansionSound().filePath = "Pack 1/Bells/Bell.wav";

    p.matrix().setRow(0, 2, 5, "LFO 1", "Cutoff");
    p.matrix().setRow(2, 1, 3, "Env 1", "Pitch");

    p.levels().setValue(0, 0.125f);
    p.levels().setValue(3, 0.7f);
    p.pans().setValue(1, -0.5f);
    p.pans().setValue(2, 0.33f);
    p.lanes().getArray(1)->setValue(2, 0.25f);

    auto& seq = p.state.sequencer;
    juce::Array<vantrel::Sequencer::Step> steps;
    steps.add({ 60, 100, 0.5f, true });
    steps.add({ 62, 90, 0.25f, false });
    seq.setSteps(steps);
    seq.speed = 2.0;
    seq.stepCount = 8;
    seq.arpMode = 3;
    seq.name = "Walk";
    seq.human = true;
}

// juce::XmlDocument::parse returns null when the text is not well-formed XML, so callers should
// check the result before using it.
inline std::unique_ptr<juce::XmlElement> parseXml(const juce::String& text)
{
    return juce::XmlDocument::parse(text);
}
