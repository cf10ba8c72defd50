#include <gtest/gtest.h>

#include "product/ReverbParameters.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

// A host restoring state every millisecond while its audio thread runs blocks of 64 at 48 kHz
// (one every 1.33 ms, as a sound card asks for them) under the callback lock, as JUCE's wrappers
// do. A restore works its values out before it takes the lock and holds it once, for the swap:
// so at most one block per restore can find the lock taken, and every block sees one whole state,
// never part of two. How many blocks do wait depends on timing; it is printed, not asserted (the
// lock held for the whole restore made about one block in thirty wait here, the swap alone about
// one in a thousand).
TEST(RestoreDuringAudio, EachRestoreHoldsAtMostOneBlockAndNoBlockSeesHalfAState)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    const auto bypass = TZ5ParameterIDs::bypass.toString();

    std::vector<float> states[2];
    juce::MemoryBlock chunks[2];
    for (int i = 0; i < 2; ++i)
    {
        for (auto* p : processor.state.parameters)
            p->setValue(p->parameterID == bypass ? 0.0f : (i == 0 ? 0.2f : 0.7f));
        for (auto* p : processor.state.parameters)
            states[i].push_back(p->getValue());
        processor.getStateInformation(chunks[i]);
    }

    constexpr double sampleRate = 48000.0;
    constexpr int blockLength = 64;
    processor.setRateAndBufferSizeDetails(sampleRate, blockLength);
    processor.prepareToPlay(sampleRate, blockLength);

    constexpr int restores = 1000;
    std::atomic<bool> hostDone { false };
    std::thread host([&] {
        for (int i = 0; i < restores; ++i)
        {
            const auto& chunk = chunks[i % 2];
            processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        hostDone = true;
    });

    int blocks = 0, waited = 0, halfStates = 0;
    double longestWaitMicroseconds = 0.0;
    std::vector<float> values(states[0].size());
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
            const auto start = std::chrono::steady_clock::now();
            callbackLock.enter();
            const std::chrono::duration<double, std::micro> wait = std::chrono::steady_clock::now() - start;
            longestWaitMicroseconds = std::max(longestWaitMicroseconds, wait.count());
        }
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = processor.state.parameters[(int) i]->getValue();
        halfStates += (values != states[0] && values != states[1]) ? 1 : 0;
        if (! processor.isSuspended())
            processor.processBlock(buffer, midi);
        callbackLock.exit();
        ++blocks;
    }
    host.join();

    std::cout << "[ figures  ] " << waited << " of " << blocks << " blocks of " << blockLength
              << " found the callback lock taken by one of " << restores << " restores; the longest wait "
              << longestWaitMicroseconds << " us\n";
    RecordProperty("blocksWaited", waited);
    RecordProperty("blocks", blocks);
    EXPECT_LE(waited, restores);
    EXPECT_EQ(halfStates, 0);
    EXPECT_GT(blocks, restores / 2) << "the audio ran throughout";
}

// A host that takes no lock around its processing (our LV2's run(), while the editor loads a
// preset on its own thread) can run a block in the middle of a swap. Such a block must hand the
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
