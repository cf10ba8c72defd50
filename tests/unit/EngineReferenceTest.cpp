// The product's engine runs its network stage by stage over chunks; the plain per-sample
// reading in EngineReference.h is the sound it must keep. Every case here compares the two
// sample for sample.

#include "product/MegaTZ5Reverb.h"
#include "reference/EngineReference.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

Stereo noise(int numSamples, int seed, float level = 0.5f)
{
    Stereo s { std::vector<float>((size_t) numSamples), std::vector<float>((size_t) numSamples) };
    juce::Random random(seed);
    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        s.left[i] = level * (2.0f * random.nextFloat() - 1.0f);
        s.right[i] = level * (2.0f * random.nextFloat() - 1.0f);
    }
    // A few impulses, so sparse responses are compared too.
    for (size_t i = 0; i < (size_t) numSamples; i += 7919)
        s.left[i] = 1.0f;
    return s;
}

void expectSameAudio(const Stereo& actual, const Stereo& expected)
{
    ASSERT_EQ(actual.left.size(), expected.left.size());
    for (size_t i = 0; i < actual.left.size(); ++i)
        ASSERT_TRUE(actual.left[i] == expected.left[i] && actual.right[i] == expected.right[i])
            << "sample " << i << ": " << actual.left[i] << " vs " << expected.left[i] << ", " << actual.right[i]
            << " vs " << expected.right[i];
}

/** Calls made on both implementations alike between blocks. */
template <typename Engine>
using Automation = std::function<void(Engine&, int block)>;

/** Processes audio in blocks of varying size (cycling through blockSizes), calling `automate`
    before each block. */
template <typename Engine>
Stereo render(Engine& engine, Stereo audio, const std::vector<int>& blockSizes, const Automation<Engine>& automate)
{
    const auto total = (int) audio.left.size();
    size_t which = 0;
    for (int start = 0, block = 0; start < total; ++block)
    {
        if (automate)
            automate(engine, block);
        const auto length = std::min(blockSizes[which++ % blockSizes.size()], total - start);
        engine.processStereo(audio.left.data() + start, audio.right.data() + start, length);
        start += length;
    }
    return audio;
}

struct EngineSettings
{
    float preDelay, size, earlySize, earlyLevel, bandwidth, damping, width, mix;
    double modulation;
};

template <typename Engine>
void apply(Engine& engine, const EngineSettings& s)
{
    engine.setPreDelay(s.preDelay);
    engine.setSize(s.size);
    engine.setEarlySize(s.earlySize);
    engine.setEarlyLevel(s.earlyLevel);
    engine.setBandwidth(s.bandwidth);
    engine.setDamping(s.damping);
    engine.setWidth(s.width);
    engine.setMix(s.mix);
    engine.setModulation(s.modulation);
}

const EngineSettings defaults { 10.0f, 0.6f, 0.2f, 0.1f, 12000.0f, 9500.0f, 1.0f, 0.3f, 0.0 };
} // namespace

TEST(EngineReference, SameOutputAcrossSettingsRatesAndBlockSizes)
{
    const EngineSettings settings[] = {
        defaults,
        { 0.0f, 1.0f, 0.5f, 1.5f, 21000.0f, 15000.0f, 0.0f, 1.0f, 2.0 },   // every knob at one end
        { 300.0f, 0.1f, 0.1f, 0.0f, 1000.0f, 1500.0f, 0.5f, 0.5f, 1.0 },   // and at the other
        { 2.01f, 0.85f, 0.3f, 0.7f, 8000.0f, 4000.0f, 0.8f, 0.6f, 0.37 }, // early pre-delay below one sample
    };
    struct Run { double rate; std::vector<int> blocks; };
    const Run runs[] = {
        { 48000.0, { 512 } },
        { 44100.0, { 64, 1, 333, 4096, 4097 } },
        { 96000.0, { 1024, 7 } },
        { 8000.0, { 256, 255, 31 } },
        { 22050.0, { 8193 } },
    };

    for (const auto& run : runs)
        for (size_t s = 0; s < std::size(settings); ++s)
        {
            SCOPED_TRACE(testing::Message() << run.rate << " Hz, settings " << s);
            const auto input = noise((int) (run.rate * 0.75), (int) s);

            auto product = std::make_unique<MegaTZ5Reverb>();
            apply(*product, settings[s]);
            product->setSampleRate(run.rate);
            auto plain = std::make_unique<reference::ReferenceEngine>();
            apply(*plain, settings[s]);
            plain->setSampleRate(run.rate);

            expectSameAudio(render<MegaTZ5Reverb>(*product, input, run.blocks, {}),
                            render<reference::ReferenceEngine>(*plain, input, run.blocks, {}));
        }
}

TEST(EngineReference, SameOutputUnderAutomationRateChangesAndResets)
{
    // Setters between blocks (ramps start mid-stream and overlap), a new rate, a reset.
    auto automation = [](auto& engine, int block) {
        const auto t = (float) block;
        engine.setSize(0.3f + 0.6f * std::abs(std::sin(t * 0.37f)));
        if (block % 3 == 0)
            engine.setMix(0.5f + 0.5f * std::sin(t * 0.21f));
        if (block % 4 == 1)
            engine.setWidth(0.5f + 0.5f * std::cos(t * 0.13f));
        if (block % 5 == 2)
            engine.setPreDelay(150.0f + 140.0f * std::sin(t * 0.3f));
        if (block % 6 == 3)
            engine.setBandwidth(11000.0f + 9000.0f * std::sin(t * 0.17f));
        if (block % 7 == 4)
            engine.setDamping(8000.0f + 6000.0f * std::sin(t * 0.11f));
        if (block % 8 == 5)
            engine.setModulation(1.0 + std::sin(block * 0.5));
        if (block % 9 == 6)
        {
            engine.setEarlySize(0.3f + 0.2f * std::sin(t));
            engine.setEarlyLevel(0.75f + 0.75f * std::sin(t * 0.7f));
        }
        if (block == 40)
            engine.setSampleRate(96000.0);
        if (block == 70)
            engine.reset();
        if (block == 90)
            engine.setSampleRate(44100.0);
    };

    const auto input = noise(120 * 700, 99);
    auto product = std::make_unique<MegaTZ5Reverb>();
    apply(*product, defaults);
    product->setSampleRate(48000.0);
    auto plain = std::make_unique<reference::ReferenceEngine>();
    apply(*plain, defaults);
    plain->setSampleRate(48000.0);

    expectSameAudio(render<MegaTZ5Reverb>(*product, input, { 700, 300, 1200 }, automation),
                    render<reference::ReferenceEngine>(*plain, input, { 700, 300, 1200 }, automation));
}

TEST(PlateReference, SinglePlateMatchesWithRampsRunning)
{
    // Setters after setSampleRate, so every ramp runs while the plates process.
    // A fast oscillator as well as the default one, so the modulation starts and stops many times.
    auto setUp = [](auto& plate, double rate, float lfoRate) {
        plate.setLfoRate(lfoRate);
        plate.setSampleRate(rate);
        plate.setSize(0.9f);
        plate.setBandwidth(0.3f);
        plate.setDamping(0.5f);
        plate.setMix(0.7f);
        plate.setWidth(0.4f);
        plate.setModulation(2.0);
        plate.setPreDelay(0.3f);
        plate.setTapGain(0.7f);
    };
    for (double rate : { 44100.0, 48000.0, 16000.0 })
        for (float lfoRate : { 0.8f, 9.0f })
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz, oscillator at " << lfoRate << " Hz");
        const auto input = noise((int) rate, 5);
        VantrelPlateReverb product;
        setUp(product, rate, lfoRate);
        reference::ReferencePlate plain;
        setUp(plain, rate, lfoRate);
        expectSameAudio(render<VantrelPlateReverb>(product, input, { 100, 1, 2048 }, {}),
                        render<reference::ReferencePlate>(plain, input, { 100, 1, 2048 }, {}));
    }
}

TEST(EngineReference, OneBufferForBothSides)
{
    // A host or wrapper may hand the same buffer as left and right.
    auto input = noise(6000, 7);
    auto product = std::make_unique<MegaTZ5Reverb>();
    auto plain = std::make_unique<reference::ReferenceEngine>();
    for (auto* engine : { static_cast<vantrel::ReverbBase*>(product.get()), static_cast<vantrel::ReverbBase*>(plain.get()) })
    {
        engine->setMix(0.6f);
        engine->setWidth(0.7f);
        engine->setSampleRate(48000.0);
    }
    auto expected = input.left;
    for (size_t start = 0; start < input.left.size(); start += 512)
    {
        const auto length = (int) std::min<size_t>(512, input.left.size() - start);
        product->processStereo(input.left.data() + start, input.left.data() + start, length);
        plain->processStereo(expected.data() + start, expected.data() + start, length);
    }
    EXPECT_EQ(input.left, expected);
}
