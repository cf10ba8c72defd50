// The built plug-in under the treatment hosts and validators give it: every block size at every
// common rate, parameters thrown around while audio runs, the editor opened and closed while the
// audio thread keeps going. Each case runs in both formats, through JUCE's hosting classes.

#include "HostedPluginFixture.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Far above anything the reverb gives for inputs at most 0.5, far below what a blown-up filter
// gives.
constexpr float loudestSane = 8.0f;

struct Sanity
{
    bool finite = true;
    float peak = 0.0f;

    void take(const juce::AudioBuffer<float>& audio, int numSamples)
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = audio.getSample(ch, i);
                finite = finite && std::isfinite(x);
                peak = juce::jmax(peak, std::abs(x));
            }
    }

    bool sane() const { return finite && peak < loudestSane; }
};

// An impulse at the start, then quiet noise: the impulse shows the tail, the noise keeps every
// path busy.
void fillInput(juce::AudioBuffer<float>& block, int numSamples, juce::int64 position, juce::Random& random)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            block.setSample(ch, i, position + i == 0 ? 0.5f : (random.nextFloat() - 0.5f) * 0.02f);
}

class HostedPluginInEveryFormat : public HostedPlugin, public ::testing::WithParamInterface<const char*>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> loadFormat(double rate, int maximumBlock)
    {
        return load(describeFormat(GetParam()), rate, maximumBlock);
    }
};

// What a validator does with sizes: the smallest block, a common one and a large one, at every
// common rate, each prepared anew on the same instance.
TEST_P(HostedPluginInEveryFormat, EveryBlockSizeAtEveryRateGivesASaneTail)
{
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        auto instance = loadFormat(rate, 8192);
        ASSERT_NE(instance, nullptr);
        for (const int blockSize : { 1, 64, 8192 })
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, blocks of " + juce::String(blockSize));
            instance->prepareToPlay(rate, blockSize);
            juce::AudioBuffer<float> block(2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random(7);
            Sanity whole, tail;
            const auto length = (juce::int64) (0.3 * rate), tailStart = (juce::int64) (0.1 * rate);
            for (juce::int64 position = 0; position < length; position += blockSize)
            {
                const int n = (int) juce::jmin((juce::int64) blockSize, length - position);
                juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), 2, n);
                fillInput(view, n, position, random);
                instance->processBlock(view, midi);
                whole.take(view, n);
                if (position >= tailStart)
                    tail.take(view, n);
            }
            instance->releaseResources();
            EXPECT_TRUE(whole.sane()) << "peak " << whole.peak << (whole.finite ? "" : ", not finite");
            EXPECT_GT(tail.peak, 1.0e-3f) << "the reverb should ring on after the impulse";
        }
    }
}

// Automation at its wildest: a few parameters jump to random values, extremes included, before
// every block, and the blocks have random lengths.
TEST_P(HostedPluginInEveryFormat, RandomParameterValuesUnderProcessingStaySane)
{
    constexpr double rate = 48000.0;
    constexpr int maximumBlock = 512;
    auto instance = loadFormat(rate, maximumBlock);
    ASSERT_NE(instance, nullptr);
    std::vector<juce::AudioProcessorParameter*> ours;
    for (const auto& expected : tz5host::expectedParameters)
        ours.push_back(tz5host::findByName(*instance, expected.name));
    for (auto* p : ours)
        ASSERT_NE(p, nullptr);

    instance->prepareToPlay(rate, maximumBlock);
    juce::AudioBuffer<float> block(2, maximumBlock);
    juce::MidiBuffer midi;
    juce::Random random(2024);
    Sanity sanity;
    juce::int64 position = 0;
    for (int b = 0; b < 400; ++b)
    {
        for (int k = 0; k < 3; ++k)
        {
            const float choice = random.nextFloat();
            const float value = choice < 0.15f ? 0.0f : choice < 0.3f ? 1.0f : random.nextFloat();
            // Leave the product's Bypass alone most of the time, so the engine does the work.
            auto* parameter = ours[(size_t) (1 + random.nextInt((int) ours.size() - 1))];
            parameter->setValue(value);
        }
        const int n = 1 + random.nextInt(maximumBlock);
        juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), 2, n);
        fillInput(view, n, position, random);
        instance->processBlock(view, midi);
        sanity.take(view, n);
        position += n;
    }
    instance->releaseResources();
    EXPECT_TRUE(sanity.sane()) << "peak " << sanity.peak << (sanity.finite ? "" : ", not finite");
}

// A host opens and closes the editor whenever the user likes, while its audio thread goes on.
TEST_P(HostedPluginInEveryFormat, EditorOpensAndClosesWhileAudioRuns)
{
    constexpr double rate = 48000.0;
    constexpr int maximumBlock = 256;
    auto instance = loadFormat(rate, maximumBlock);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    instance->prepareToPlay(rate, maximumBlock);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> sane { true };
    std::thread audio([&] {
        juce::AudioBuffer<float> block(2, maximumBlock);
        juce::MidiBuffer midi;
        juce::Random random(3);
        Sanity sanity;
        for (juce::int64 position = 0; running.load(); position += maximumBlock)
        {
            fillInput(block, maximumBlock, position, random);
            instance->processBlock(block, midi);
            sanity.take(block, maximumBlock);
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        sane = sanity.sane();
    });

    auto* dryWet = tz5host::findByName(*instance, "Dry/Wet");
    for (int round = 0; round < 5; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        if (dryWet != nullptr)
            dryWet->setValue(0.2f * (float) round);
        tz5test::pumpFor(150);
        editor.reset();
        tz5test::pumpMessages();
    }

    running = false;
    audio.join();
    instance->releaseResources();
    EXPECT_GT(blocks.load(), 20) << "the audio thread should have kept going";
    EXPECT_TRUE(sane.load());
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPluginInEveryFormat, ::testing::Values("VST3", "LV2"),
                         [](const auto& info) { return std::string(info.param); });
} // namespace
