// Drives one processor from every thread a host uses at once, the way JUCE's wrappers do, so that
// ThreadSanitizer can see every hand-off between them:
//   automation thread  setValue / setValueNotifyingHost on all ten parameters
//   audio thread       processBlock under the callback lock, skipped while suspended, as the
//                      wrappers do; counts the blocks that found the lock taken or were skipped
//                      (none may: no load takes the lock or suspends processing)
//   state thread       setStateInformation and getStateInformation (a host's autosave), the
//                      program name
//   message thread     parameter refreshes, meter timer, a host reading texts, an editor
//                      dragging a knob (gestures belong to this thread only), saving and
//                      loading preset files, switching A and B, a typed value and its undo
// The test passes when the program finishes without a report.

#include "framework/state/EditHistory.h"
#include "framework/ui/KnobMenu.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
// Stands in for a wrapper's listener: hosts are told about changes on the changing thread.
struct HostListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    std::atomic<int> changes { 0 };
};

juce::MemoryBlock stateWith(float normalisedValue)
{
    VantrelAlgorithmicReverbAudioProcessor source;
    for (auto* parameter : source.getParameters())
        parameter->setValue(normalisedValue);
    juce::MemoryBlock blob;
    source.getStateInformation(blob);
    return blob;
}
} // namespace

TEST(ProcessorConcurrency, AutomationAudioStateAndMessageThreadsShareOneProcessor)
{
    const juce::MemoryBlock savedStates[] = { stateWith(0.2f), stateWith(0.7f) };

    VantrelAlgorithmicReverbAudioProcessor processor;
    HostListener host;
    processor.addListener(&host);
    constexpr double sampleRate = 48000.0;
    constexpr int maximumBlock = 4097;
    processor.setRateAndBufferSizeDetails(sampleRate, maximumBlock);
    processor.prepareToPlay(sampleRate, maximumBlock);

    // Every thread keeps going until the others have had time to overlap with it.
    constexpr int minimumBlocks = 300;
    std::atomic<int> workersRunning { 2 };
    std::atomic<int> blocksProcessed { 0 }, blocksWaited { 0 }, blocksSkipped { 0 }, restores { 0 }, presetLoads { 0 };
    auto audioHasRun = [&] { return blocksProcessed.load() >= minimumBlocks; };

    std::thread automation([&]
    {
        juce::Random random(1);
        auto parameters = processor.getParameters();
        for (int round = 0; round < 400 || ! audioHasRun(); ++round)
            for (auto* parameter : parameters)
            {
                const float value = random.nextFloat();
                if (round % 2 == 0)
                    parameter->setValue(value);
                else
                    parameter->setValueNotifyingHost(value);
            }
        --workersRunning;
    });

    std::thread state([&]
    {
        for (int i = 0; i < 40 || ! audioHasRun(); ++i)
        {
            const auto& chunk = savedStates[i % 2];
            processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
            ++restores;
            juce::MemoryBlock saved;
            processor.getStateInformation(saved);
            juce::ignoreUnused(processor.getProgramName(0));
        }
        --workersRunning;
    });

    std::thread audio([&]
    {
        juce::AudioBuffer<float> buffer(2, maximumBlock);
        juce::MidiBuffer midi;
        const int lengths[] = { 1, 64, 512, 0, 4097, 333 };
        juce::Random random(2);
        for (int i = 0; workersRunning > 0 || ! audioHasRun(); ++i)
        {
            const int n = lengths[i % 6];
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < n; ++s)
                    buffer.setSample(ch, s, random.nextFloat() - 0.5f);
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, 0, n);
            auto& callbackLock = processor.getCallbackLock();
            if (! callbackLock.tryEnter())
            {
                ++blocksWaited;
                callbackLock.enter();
            }
            struct Leave
            {
                const juce::CriticalSection& lock;
                ~Leave() { lock.exit(); }
            } leaveAtTheEnd { callbackLock };
            if (processor.isSuspended())
            {
                ++blocksSkipped;
                continue;
            }
            processor.processBlock(block, midi);
            ++blocksProcessed;
        }
    });

    // The message thread: the host and an editor read texts and values while the async updates
    // and the meter's timer run here; the user saves and loads presets meanwhile.
    const juce::File presetFiles[] = { processor.state.presetFolder.getChildFile("Tsan A.tz5"),
                                       processor.state.presetFolder.getChildFile("Tsan B.tz5") };
    juce::Random random(3);
    for (int round = 0; workersRunning > 0; ++round)
    {
        processor.state.savePresetToFile(presetFiles[round % 2]);
        presetLoads += processor.state.loadPresetFile(presetFiles[(round + 1) % 2]) ? 1 : 0;
        juce::ignoreUnused(processor.state.getPresetNameToShow());
        tz5test::pumpMessages(1);
        for (auto* parameter : processor.getParameters())
        {
            juce::ignoreUnused(parameter->getCurrentValueAsText());
            juce::ignoreUnused(parameter->getValue());
        }
        auto* knob = processor.getParameters()[random.nextInt(processor.getParameters().size())];
        knob->beginChangeGesture();
        knob->setValueNotifyingHost(random.nextFloat());
        knob->endChangeGesture();
        if (round % 4 == 0)
            processor.compareSlots.switchSlots(); // the host saves both slots meanwhile
        if (round % 5 == 0)
        {
            auto& history = processor.state.getEditHistory();
            vantrel::enterTypedValue(*processor.state.findParameter("size"), history, round % 10 == 0 ? "40%" : "60%");
            history.undo();
        }
        juce::Thread::sleep(1);
    }

    automation.join();
    state.join();
    audio.join();
    tz5test::pumpMessages();
    processor.removeListener(&host);

    EXPECT_GE(blocksProcessed.load(), minimumBlocks);
    EXPECT_GT(presetLoads.load(), 0);
    // Loads, preset switches and undo swap their values in without the callback lock.
    EXPECT_EQ(blocksWaited.load(), 0);
    EXPECT_EQ(blocksSkipped.load(), 0);
    std::cout << "[ figures  ] " << blocksWaited.load() << " of " << blocksProcessed.load()
              << " blocks found the callback lock taken; " << restores.load() << " restores, "
              << presetLoads.load() << " preset loads\n";
    EXPECT_GT(host.changes.load(), 0);
}
