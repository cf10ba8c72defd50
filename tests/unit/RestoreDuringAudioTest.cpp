#include <gtest/gtest.h>

#include "product/EngineParameters.h"
#include "product/ReverbParameters.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/support/BusyThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

// A host restoring state every millisecond while its audio thread runs blocks of 64 at 48 kHz
// (one every 1.33 ms, as a sound card asks for them) under the callback lock, as JUCE's wrappers
// do, and two more threads keep both cores busy. A restore takes no lock the audio thread takes
// and never suspends processing, so no block finds the callback lock taken or is silenced,
// however the threads are scheduled; and every block leaves the engine with the values of one
// whole state, never part of two. (Asserted on what happened, not on timing.)
TEST(RestoreDuringAudio, NoBlockWaitsOrIsSilencedAndEachHandsTheEngineOneWholeState)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    const auto bypass = TZ5ParameterIDs::bypass.toString();

    constexpr double sampleRate = 48000.0;
    constexpr int blockLength = 64;
    juce::MemoryBlock chunks[2];
    TZ5EngineParameters::Values engineStates[2];
    for (int i = 0; i < 2; ++i)
    {
        VantrelAlgorithmicReverbAudioProcessor source;
        for (auto* p : source.state.parameters)
            p->setValue(p->parameterID == bypass ? 0.0f : (i == 0 ? 0.2f : 0.7f));
        source.getStateInformation(chunks[i]);
        VantrelAlgorithmicReverbAudioProcessor restored;
        restored.setStateInformation(chunks[i].getData(), (int) chunks[i].getSize());
        restored.prepareToPlay(sampleRate, blockLength);
        engineStates[i] = restored.getEngineValues();
    }
    ASSERT_NE(engineStates[0], engineStates[1]);

    processor.setRateAndBufferSizeDetails(sampleRate, blockLength);
    processor.setStateInformation(chunks[0].getData(), (int) chunks[0].getSize());
    processor.prepareToPlay(sampleRate, blockLength);

    constexpr int restores = 500;
    std::atomic<bool> hostDone { false };
    const tz5test::BusyThread busy[] { { hostDone }, { hostDone } };
    std::thread host([&] {
        for (int i = 1; i <= restores; ++i)
        {
            const auto& chunk = chunks[i % 2];
            processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        hostDone = true;
    });

    int blocks = 0, waited = 0, silenced = 0, halfStates = 0, blocksOfEach[2] {};
    juce::AudioBuffer<float> buffer(2, blockLength);
    juce::MidiBuffer midi;
    juce::Random random(7);
    auto& callbackLock = processor.getCallbackLock();
    const auto period = std::chrono::microseconds((int) (1.0e6 * blockLength / sampleRate));
    auto nextBlock = std::chrono::steady_clock::now();
    while (! hostDone)
    {
        std::this_thread::sleep_until(nextBlock += period);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < blockLength; ++s)
                buffer.setSample(ch, s, random.nextFloat() - 0.5f);

        if (! callbackLock.tryEnter())
        {
            ++waited;
            callbackLock.enter();
        }
        if (processor.isSuspended())
            ++silenced;
        else
            processor.processBlock(buffer, midi);
        const auto& engine = processor.getEngineValues();
        callbackLock.exit();

        const bool first = engine == engineStates[0], second = engine == engineStates[1];
        halfStates += first || second ? 0 : 1;
        ++blocksOfEach[second ? 1 : 0];
        ++blocks;
    }
    host.join();

    std::cout << "[ figures  ] " << blocks << " blocks of " << blockLength << " beside " << restores
              << " restores: " << waited << " waited, " << silenced << " silenced, " << halfStates
              << " half states; " << blocksOfEach[0] << " and " << blocksOfEach[1] << " with each state\n";
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(silenced, 0);
    EXPECT_EQ(halfStates, 0);
    EXPECT_GT(blocks, restores / 4) << "the audio ran throughout";
    EXPECT_GT(blocksOfEach[0] * blocksOfEach[1], 0) << "blocks heard both states";
}

// A restore takes no lock the audio thread takes, so a block can run in the middle of a swap. Such a block must hand the
// engine none of the values the swap has set so far; the next block hands over all of them.
// The block runs here from inside the swap, on the loading thread, as the earliest such host can.
TEST(RestoreDuringAudio, ABlockInTheMiddleOfASwapHandsTheEngineNoneOfItsValues)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    juce::MemoryBlock chunk;
    for (auto* p : processor.state.parameters)
        if (p->parameterID != TZ5ParameterIDs::bypass.toString())
            p->setValue(0.8f);
    processor.getStateInformation(chunk);
    for (auto* p : processor.state.parameters)
        p->setValue(p->getDefaultValue());

    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock(buffer, midi);
    ASSERT_EQ(processor.getPendingEngineUpdates(), 0);

    bool loading = false;
    int pendingAfterMidSwapBlock = -1;
    processor.state.addParameterCallback(TZ5ParameterIDs::size.toString(), [&](float) {
        if (! loading || pendingAfterMidSwapBlock >= 0)
            return;
        processor.processBlock(buffer, midi);
        pendingAfterMidSwapBlock = processor.getPendingEngineUpdates();
    });

    loading = true;
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    loading = false;

    // "predelay" comes before "size" in host order: it is set and flagged by now, with "size".
    EXPECT_GE(pendingAfterMidSwapBlock, 2) << "the mid-swap block took values of a state not yet whole";
    processor.processBlock(buffer, midi);
    EXPECT_EQ(processor.getPendingEngineUpdates(), 0);
}
