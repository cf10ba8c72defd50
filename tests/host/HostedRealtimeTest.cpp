// The built VST3's process() watched as a host's audio thread runs it (tests/support/realtime-
// watch): steady audio, parameter changes, random block lengths, while another thread restores
// state over and over. No call from our code may allocate, lock or wait. JUCE 7.0.5's VST3
// wrapper itself copies a channel mapping (a std::vector) in every process(), which allocates and
// frees; that copy, found by its stack, is the one allocation allowed. The wrapper's own locks
// (the callback lock around processBlock, the parameter listeners' lock for host changes) are
// JUCE's and counted apart (docs/DEVELOPING.md).

#include "HostedPluginFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/BusyThread.h"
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

/** The qualified name of a demangled function: without its return type, its arguments and
    "(anonymous namespace)". */
std::string qualifiedName(std::string function)
{
    for (std::string anonymous = "(anonymous namespace)::"; function.find(anonymous) != std::string::npos;)
        function.erase(function.find(anonymous), anonymous.size());
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < function.size(); ++i)
    {
        const char c = function[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ' ')
            start = i + 1;
        else if (depth == 0 && c == '(')
            return function.substr(start, i - start);
    }
    return function.substr(start);
}

/** Code that others wrote and the plug-in's library carries: JUCE (the wrapper included), the
    VST3 SDK, the standard library. Everything else in the library is ours, the product's classes
    included whatever their names. */
bool isOthers(const std::string& function)
{
    if (isAllocatorFrame(function))
        return true;
    const auto name = qualifiedName(function);
    for (const char* prefix : { "juce::", "Steinberg::", "VST3::", "std::", "__gnu_cxx::", "__cxa" })
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

/** A frame's functions (an inlined chain, "inner < outer") of which any is ours. */
bool isOurs(const std::string& functions)
{
    for (size_t start = 0;;)
    {
        const auto end = functions.find(" < ", start);
        if (! isOthers(functions.substr(start, end - start)))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 3;
    }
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
        const bool inWrapperProcess = call.stackMentions("JuceVST3Component::process");
        const bool lock = call.what.find("lock") != std::string::npos;
        if (inWrapperProcess && ! lock && caller.find("JuceVST3Component::processAudio") != std::string::npos)
            ++v.wrapperCopies;
        else if (inWrapperProcess && lock)
            ++v.wrapperLocks; // the wrapper's callback lock and parameter listener lock, JUCE's own
        else
            v.unexpectedJuce.push_back(call);
    }
    return v;
}
} // namespace

/** Whether the bundle's library keeps its symbol table: a stripped one (the package's) names no
    function inside it, so no call could be told from another. */
static bool bundleHasSymbols(const juce::File& bundle)
{
    const auto libraries = bundle.getChildFile("Contents/x86_64-linux").findChildFiles(juce::File::findFiles, false, "*.so");
    if (libraries.isEmpty())
        return false;
    juce::ChildProcess readelf;
    return readelf.start(juce::StringArray { "readelf", "-S", libraries.getFirst().getFullPathName() })
        && readelf.readAllProcessOutput().contains(".symtab");
}

TEST_F(HostedPlugin, Vst3ProcessAllocatesAndLocksNothingOfOursWhileStateIsRestored)
{
    if (! bundleHasSymbols(juce::File(tz5host::vst3Bundle())))
        GTEST_SKIP() << "the VST3 under test is stripped; the build's own bundle is watched instead";

    constexpr double rate = 48000.0;
    constexpr int maximumBlock = 512;
    auto instance = load(describeVst3(), rate, maximumBlock);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(rate, maximumBlock);

    juce::MemoryBlock chunk;
    instance->getStateInformation(chunk);

    // The audio thread, watched; the host restores state on the message thread meanwhile.
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    auto parameters = instance->getParameters();
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, maximumBlock);
        juce::MidiBuffer midi;
        juce::Random random(17);
        auto processOneBlock = [&]
        {
            if (random.nextInt(5) == 0)
                parameters[1 + random.nextInt(9)]->setValue(random.nextFloat());
            const int n = 1 + random.nextInt(maximumBlock);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(ch, i, (random.nextFloat() - 0.5f) * 0.1f);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
            instance->processBlock(view, midi);
        };
        // A few blocks first: the thread's first touch of the plug-in's thread-local storage
        // allocates, once, inside the C library.
        for (int b = 0; b < 8; ++b)
            processOneBlock();
        for (; blocks < 1000; ++blocks)
        {
            {
                const tz5test::ScopedWatch watch;
                processOneBlock();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500)); // paced, as a sound card paces a host
        }
        done = true;
    });
    int restores = 0;
    while (! done)
    {
        instance->setStateInformation(chunk.getData(), (int) chunk.getSize());
        ++restores;
        tz5test::pumpMessages(1);
        juce::Thread::sleep(5);
    }
    audio.join();
    instance->releaseResources();

    ASSERT_LE(tz5_watch_count(), tz5test::recordedCalls) << "more calls than the record keeps with stacks";
    const auto verdicts = judge(tz5test::takeWatchedCalls());
    EXPECT_GT(restores, 20) << "state was restored while audio ran";
    EXPECT_TRUE(verdicts.ours.empty()) << verdicts.ours.size() << " calls from our code:\n"
                                       << tz5test::describe(verdicts.ours);
    EXPECT_TRUE(verdicts.unexpectedJuce.empty()) << "calls from JUCE's wrapper other than the known copy:\n"
                                                 << tz5test::describe(verdicts.unexpectedJuce);
    // The known copy, seen (so the watch sees into the plug-in): an allocation and a free per bus
    // and block at most.
    EXPECT_GT(verdicts.wrapperCopies, 0);
    EXPECT_LE(verdicts.wrapperCopies, blocks.load() * 4);
}

namespace
{
bool isSilent(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (buffer.getMagnitude(ch, 0, buffer.getNumSamples()) > 0.0f)
            return false;
    return true;
}
} // namespace

// A host restores state every millisecond on its message thread while its audio thread runs
// paced blocks of 64 through the VST3, and two more threads keep both cores busy. No block may
// wait on a lock inside the plug-in (JUCE's wrapper takes the callback lock around processBlock;
// no restore holds it), none may be silenced (a suspended processor's block is cleared), and
// nothing of ours may allocate or lock. Asserted on what the watch recorded, not on timing. That
// the engine takes whole states only is RestoreDuringAudio's (tests/unit), in-process.
TEST_F(HostedPlugin, Vst3BlocksNeverWaitForRestoresEveryMillisecondOnBusyCores)
{
    if (! bundleHasSymbols(juce::File(tz5host::vst3Bundle())))
        GTEST_SKIP() << "the VST3 under test is stripped; the build's own bundle is watched instead";

    constexpr double rate = 48000.0;
    constexpr int blockLength = 64;
    auto instance = load(describeVst3(), rate, blockLength);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(rate, blockLength);

    juce::AudioBuffer<float> buffer(2, blockLength);
    juce::MidiBuffer midi;
    juce::Random random(23);
    auto processOneBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockLength; ++i)
                buffer.setSample(ch, i, (random.nextFloat() - 0.5f) * 0.1f);
        instance->processBlock(buffer, midi);
    };

    // Two states; the host hands parameter changes over in process(), so blocks run after each.
    juce::MemoryBlock chunks[2];
    const auto parameters = instance->getParameters();
    for (int i = 0; i < 2; ++i)
    {
        for (int index = 1; index <= 9; ++index) // after our bypass, before the wrapper's
            parameters[index]->setValue(i == 0 ? 0.2f : 0.7f);
        for (int b = 0; b < 4; ++b)
            processOneBlock();
        instance->getStateInformation(chunks[i]);
    }
    for (int b = 0; b < 200; ++b) // the reverb's tail fills: from here no block is silent
        processOneBlock();

    constexpr int blocks = 1200;
    struct Watched
    {
        int firstCall = 0, endCall = 0;
        bool silent = false;
    };
    std::vector<Watched> watched(blocks);
    std::atomic<bool> done { false };
    std::thread audio([&] {
        const auto period = std::chrono::microseconds((int) (1.0e6 * blockLength / rate));
        auto nextBlock = std::chrono::steady_clock::now();
        for (auto& block : watched)
        {
            std::this_thread::sleep_until(nextBlock += period);
            block.firstCall = tz5_watch_count();
            {
                const tz5test::ScopedWatch watch;
                processOneBlock();
            }
            block.endCall = tz5_watch_count();
            block.silent = isSilent(buffer);
        }
        done = true;
    });
    int restores = 0;
    {
        const tz5test::BusyThread busy[] { { done }, { done } };
        while (! done)
        {
            instance->setStateInformation(chunks[restores % 2].getData(), (int) chunks[restores % 2].getSize());
            if (++restores % 16 == 0)
                tz5test::pumpMessages(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        audio.join();
    }
    instance->releaseResources();

    ASSERT_LE(tz5_watch_count(), tz5test::recordedCalls) << "more calls than the record keeps with stacks";
    const auto calls = tz5test::takeWatchedCalls();
    std::vector<tz5test::WatchedCall> waits;
    int blocksThatWaited = 0, silenced = 0;
    for (const auto& block : watched)
    {
        bool waited = false;
        for (int i = block.firstCall; i < block.endCall; ++i)
            if (calls[(size_t) i].waited() && calls[(size_t) i].stackMentions(".vst3/"))
            {
                waits.push_back(calls[(size_t) i]);
                waited = true;
            }
        blocksThatWaited += waited ? 1 : 0;
        silenced += block.silent ? 1 : 0;
    }
    const auto verdicts = judge(calls);

    std::cout << "[ figures  ] " << blocksThatWaited << " of " << blocks << " blocks of " << blockLength
              << " waited on a lock in the plug-in, " << silenced << " silenced, beside " << restores
              << " restores\n";
    RecordProperty("blocksWaited", blocksThatWaited);
    EXPECT_GT(restores, 100) << "state was restored throughout";
    EXPECT_EQ(blocksThatWaited, 0) << tz5test::describe(waits);
    EXPECT_EQ(silenced, 0);
    EXPECT_TRUE(verdicts.ours.empty()) << verdicts.ours.size() << " calls from our code:\n"
                                       << tz5test::describe(verdicts.ours);
    EXPECT_TRUE(verdicts.unexpectedJuce.empty()) << tz5test::describe(verdicts.unexpectedJuce);
}
