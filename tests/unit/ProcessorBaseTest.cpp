/*
 * Tests the framework processor base that every product derives from, through a test processor. It
 * covers the fixed answers given to a host, the editor size carried as UIWidth and UIHeight
 * attributes in the host chunk, the layout of that chunk, the tempo holder's timer-driven
 * notification, and restoring state while another thread automates. chunkOf serialises a
 * processor's state, and the tests decode the result with JUCE's getXmlFromBinary to inspect its
 * attributes.
 */
#include <gtest/gtest.h>

#include "tests/support/FrameworkTestProcessor.h"

// What every product inherits: buses, the single program, the editor size in the host chunk.
TEST(ProcessorBase, HostAnswers)
{
    FrameworkTestProcessor processor;
    EXPECT_EQ(processor.getName(), "Vantrel TZ5 Reverb");
    EXPECT_EQ(processor.getBusCount(true), 1);
    EXPECT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabled());
    EXPECT_EQ(processor.getMainBusNumInputChannels(), 2);

    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // There is only one program, so a request for program 5 is ignored and the current program
    // stays 0.
    processor.setCurrentProgram(5);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Init");
    // Any index, even one past the single program, gets the same name, and renaming is ignored.
    EXPECT_EQ(processor.getProgramName(7), "Init");
    processor.changeProgramName(0, "Other");
    EXPECT_EQ(processor.getProgramName(0), "Init");

    EXPECT_EQ(processor.getInputChannelName(0), "1");
    EXPECT_EQ(processor.getOutputChannelName(1), "2");
    EXPECT_TRUE(processor.isInputChannelStereoPair(0));
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getLatencySamples(), 0);
    // Zero means no editor has reported a size yet; the next test relies on this to keep the size
    // attributes out of the chunk.
    EXPECT_EQ(processor.editorWidth.load(), 0);
    EXPECT_EQ(processor.editorHeight.load(), 0);
    EXPECT_TRUE(processor.state.listeners.contains(&processor));
}

TEST(ProcessorBase, NoEditorSizeIsSavedBeforeTheEditorReportsOne)
{
    FrameworkTestProcessor processor;
    const auto chunk = chunkOf(processor);
    auto tree = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->hasAttribute("UIWidth"));
    EXPECT_FALSE(tree->hasAttribute("UIHeight"));

    // Restoring a chunk without the attributes leaves both sizes at zero.
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(processor.editorWidth.load(), 0);
    EXPECT_EQ(processor.editorHeight.load(), 0);
}

TEST(ProcessorBase, EditorSizeTravelsThroughTheChunk)
{
    FrameworkTestProcessor processor;
    processor.editorWidth = 800;
    processor.editorHeight = 600;
    const auto chunk = chunkOf(processor);

    auto tree = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(tree->getStringAttribute("UIWidth"), "800");
    EXPECT_EQ(tree->getStringAttribute("UIHeight"), "600");

    // Setting 1 × 1 before restoring shows that the 800 × 600 read back comes from the chunk and
    // not from values left over from earlier.
    processor.editorWidth = 1;
    processor.editorHeight = 1;
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(processor.editorWidth.load(), 800);
    EXPECT_EQ(processor.editorHeight.load(), 600);

    // A fresh instance has no size properties, so it restores none: the editor opens at its own
    // remembered size.
    FrameworkTestProcessor fresh;
    fresh.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(fresh.editorWidth.load(), 0);
    EXPECT_EQ(fresh.editorHeight.load(), 0);
    EXPECT_EQ(fresh.state.getStringProperty("UIWidth"), "");

    // Once an instance has the properties, a chunk without them restores the created values.
    FrameworkTestProcessor older;
    // A chunk taken from an untouched instance carries no size attributes.
    const auto withoutSize = chunkOf(older);
    processor.editorWidth = 1024;
    processor.editorHeight = 768;
    chunkOf(processor); // updates the properties
    // The processor now holds size properties, so restoring a chunk that lacks them gives 800 ×
    // 600 again, not the 1024 × 768 set just before.
    processor.setStateInformation(withoutSize.getData(), (int) withoutSize.getSize());
    EXPECT_EQ(processor.editorWidth.load(), 800);
    EXPECT_EQ(processor.editorHeight.load(), 600);
}

TEST(ProcessorBase, ChunkIsJucesBinaryXmlAroundTheTree)
{
    FrameworkTestProcessor processor;
    processor.parameter("size").setValue(0.25f);
    const auto chunk = chunkOf(processor);
    auto tree = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(tree, nullptr);
    // The tree a preset file holds, and the other A/B slot beside it.
    ASSERT_NE(tree->getChildByName(vantrel::CompareSlots::elementTag), nullptr);
    // Once the A/B element is removed, the rest must match createStateXml with its attributes in
    // the same order, because the second argument is false.
    tree->deleteAllChildElementsWithTagName(vantrel::CompareSlots::elementTag);
    EXPECT_TRUE(tree->isEquivalentTo(processor.state.createStateXml().get(), false));
}

TEST(ProcessorBase, TempoHolderTellsListenersOnlyAfterAChange)
{
    vantrel::BPMAndTimeSignature tempo;
    struct Recorder : vantrel::BPMAndTimeSignature::Listener
    {
        void tempoChanged(double bpm, int n, int d) override { seen.add(juce::String(bpm) + " " + juce::String(n) + "/" + juce::String(d)); }
        juce::StringArray seen;
    } recorder;
    // The holder starts no timer while it has no listeners.
    EXPECT_FALSE(tempo.isTimerRunning()) << "no timer while nobody listens";
    tempo.addListener(&recorder);
    // Adding the first listener starts a 250 ms poll. The holder starts at 120 BPM, which gives an
    // inverseBpm of 1/120.
    EXPECT_EQ(tempo.getTimerInterval(), 250);
    EXPECT_DOUBLE_EQ(tempo.inverseBpm, 1.0 / 120.0);

    // Calling timerCallback directly stands in for the timer firing; nothing has changed since the
    // start, so nothing is reported.
    tempo.timerCallback();
    EXPECT_TRUE(recorder.seen.isEmpty());
    tempo.setTempo(90.0, 6, 8);
    // Two callbacks after one setTempo give one report, since the second finds no change; the bpm
    // of 90.0 is formatted as "90".
    tempo.timerCallback();
    tempo.timerCallback();
    EXPECT_EQ(recorder.seen.joinIntoString(";"), "90 6/8");
    EXPECT_DOUBLE_EQ(tempo.inverseBpm, 1.0 / 90.0);
    tempo.removeListener(&recorder);
    // Removing the last listener stops the timer again.
    EXPECT_FALSE(tempo.isTimerRunning());
}

// Restoring from one thread while another automates and the message thread refreshes: the
// values stay consistent and nothing deadlocks (the ThreadSanitizer stage looks for races).
TEST(ProcessorBase, RestoreUnderTheCallbackLockWhileAutomating)
{
    FrameworkTestProcessor processor;
    const auto chunk = chunkOf(processor);
    std::atomic<bool> stop { false };
    std::thread automation([&] {
        // The fixed seed makes the sequence of automated values repeat from run to run, although
        // the way the threads interleave still varies.
        juce::Random random(3);
        while (! stop)
            processor.parameter("mix").setValue(random.nextFloat());
    });
    std::thread restore([&] {
        for (int i = 0; i < 200; ++i)
            processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    });
    // The main thread acts as the message thread, dispatching pending updates while the other two
    // threads run.
    for (int i = 0; i < 200; ++i)
        processor.state.dispatchPendingUpdates();
    restore.join();
    // Automation stops only after every restore has returned, so all 200 restores overlap with
    // automation.
    stop = true;
    automation.join();

    const auto mix = processor.parameter("mix").getValue();
    EXPECT_GE(mix, 0.0f);
    EXPECT_LE(mix, 1.0f);
    // After all the restores the processor must not be left suspended.
    EXPECT_FALSE(processor.isSuspended());
}
