// The built VST3's process() watched as a host's audio thread runs it (tests/support/realtime-
// watch): steady audio, parameter changes, random block lengths, while another thread restores
// state over and over. No call from our code may allocate, lock or wait. JUCE 7.0.5's VST3
// wrapper itself copies a channel mapping (a std::vector) in every process(), which allocates and
// frees once; that copy, found by its stack, is the one allocation allowed (docs/DEVELOPING.md).

#include "HostedPluginFixture.h"
#include "tests/support/realtime-watch/WatchReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** The library of the plug-in under test, as named in a frame ("/path/x.so: function"). */
bool inPlugin(const std::string& frame) { return frame.find(".vst3/") != std::string::npos; }

/** The function of a frame inside the plug-in, without the library. */
std::string functionOf(const std::string& frame) { return frame.substr(frame.find(": ") + 2); }

bool isAllocatorFrame(const std::string& function)
{
    return function.rfind("operator new", 0) == 0 || function.rfind("operator delete", 0) == 0
        || function.find("__gnu_cxx::new_allocator") != std::string::npos
        || function.find("std::allocator") != std::string::npos || function.find("std::vector") != std::string::npos
        || function.find("std::_Vector_base") != std::string::npos;
}

/** Our code: the framework's, the product's, and the engine's own classes. */
bool isOurs(const std::string& function)
{
    for (const char* ours : { "vantrel::", "VantrelAlgorithmic", "MegaTZ5Reverb", "VantrelPlateReverb", "PlateNetwork",
                              "FourPlateEngine", "TZ5" })
        if (function.find(ours) != std::string::npos)
            return true;
    return false;
}

struct Verdicts
{
    std::vector<tz5test::WatchedCall> ours, unexpectedJuce;
    int wrapperCopies = 0;
    int wrapperLocks = 0;
};

Verdicts judge(const std::vector<tz5test::WatchedCall>& calls)
{
    Verdicts v;
    for (const auto& call : calls)
    {
        std::vector<std::string> pluginFunctions;
        for (const auto& frame : call.frames)
            if (inPlugin(frame))
                pluginFunctions.push_back(functionOf(frame));
        if (pluginFunctions.empty())
            continue; // the host's own work (JUCE's hosting code in this program)

        bool ours = false;
        for (const auto& f : pluginFunctions)
            ours = ours || isOurs(f);
        if (ours)
        {
            v.ours.push_back(call);
            continue;
        }
        // The first function of the plug-in's that is no allocator: who asked.
        std::string caller;
        for (const auto& f : pluginFunctions)
            if (! isAllocatorFrame(f))
            {
                caller = f;
                break;
            }
        const bool inWrapperProcess = caller.find("JuceVST3Component::process") != std::string::npos;
        const bool allocation = call.what != "pthread_mutex_lock" && call.what != "pthread_mutex_trylock";
        if (inWrapperProcess && allocation)
            ++v.wrapperCopies;
        else if (inWrapperProcess && call.what == "pthread_mutex_lock")
            ++v.wrapperLocks; // the wrapper's callback lock around processBlock, uncontended but for restores
        else
            v.unexpectedJuce.push_back(call);
    }
    return v;
}
} // namespace

TEST_F(HostedPlugin, Vst3ProcessAllocatesAndLocksNothingOfOursWhileStateIsRestored)
{
    constexpr double rate = 48000.0;
    constexpr int maximumBlock = 512;
    auto instance = load(describeVst3(), rate, maximumBlock);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(rate, maximumBlock);

    juce::MemoryBlock chunk;
    instance->getStateInformation(chunk);
    std::atomic<bool> running { true };
    std::atomic<int> restores { 0 };
    std::thread restorer([&] {
        while (running)
        {
            instance->setStateInformation(chunk.getData(), (int) chunk.getSize());
            ++restores;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    auto parameters = instance->getParameters();
    juce::AudioBuffer<float> buffer(2, maximumBlock);
    juce::MidiBuffer midi;
    juce::Random random(17);
    int blocks = 0;
    {
        const tz5test::ScopedWatch watch;
        for (; blocks < 3000; ++blocks)
        {
            if (blocks % 5 == 0)
                parameters[1 + random.nextInt(9)]->setValue(random.nextFloat());
            const int n = 1 + random.nextInt(maximumBlock);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(ch, i, (random.nextFloat() - 0.5f) * 0.1f);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
            instance->processBlock(view, midi);
        }
    }
    running = false;
    restorer.join();
    instance->releaseResources();

    const auto verdicts = judge(tz5test::takeWatchedCalls());
    EXPECT_GT(restores.load(), 10) << "state was restored while audio ran";
    EXPECT_TRUE(verdicts.ours.empty()) << verdicts.ours.size() << " calls from our code:\n"
                                       << tz5test::describe(verdicts.ours);
    EXPECT_TRUE(verdicts.unexpectedJuce.empty()) << "calls from JUCE's wrapper other than the known copy:\n"
                                                 << tz5test::describe(verdicts.unexpectedJuce);
    // The known copy: at most an allocation and a free per bus and block.
    EXPECT_LE(verdicts.wrapperCopies, blocks * 4);
}
