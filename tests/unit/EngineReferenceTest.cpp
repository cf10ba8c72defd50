// The product's engine runs its network stage by stage over chunks; the plain per-sample
// reading in EngineReference.h is the sound it must keep. Every case here compares the two
// sample for sample.

#include "product/MegaTZ5Reverb.h"
#include "reference/EngineReference.h"
#include "tests/support/EngineAudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace tz5test;
using namespace TZ5ParameterIDs;

/** Noise with a few impulses, so sparse responses are compared too. */
Stereo noiseWithImpulses(int numSamples, int seed)
{
    auto s = noise(numSamples, seed);
    for (size_t i = 0; i < (size_t) numSamples; i += 7919)
        s.left[i] = 1.0f;
    return s;
}

/** The product's engine and the reference started alike with `settings` at `rate` and fed the
    same audio in the same blocks, `automate(engine, block)` called on each before every block. */
template <typename Automate>
::testing::AssertionResult sameOutput(const EngineSettings& settings, double rate, const Stereo& input,
                                      const std::vector<int>& blocks, Automate automate)
{
    auto product = startedEngine<MegaTZ5Reverb>(rate, settings);
    auto plain = startedEngine<reference::ReferenceEngine>(rate, settings);
    return sameAudio(render<MegaTZ5Reverb>(*product, input, blocks, automate),
                     render<reference::ReferenceEngine>(*plain, input, blocks, automate));
}
} // namespace

TEST(EngineReference, SameOutputAcrossSettingsRatesAndBlockSizes)
{
    const EngineSettings settings[] = {
        engineSettings(),
        // every knob at one end
        engineSettings({ { predelay, 0.0f }, { size, 1.0f }, { earlySize, 0.5f }, { earlyLevel, 1.5f },
                         { band, 21000.0f }, { damp, 15000.0f }, { width, 0.0f }, { mix, 1.0f }, { mod, 2.0f } }),
        // and at the other
        engineSettings({ { predelay, 300.0f }, { size, 0.1f }, { earlySize, 0.1f }, { earlyLevel, 0.0f },
                         { band, 1000.0f }, { damp, 1500.0f }, { width, 0.5f }, { mix, 0.5f }, { mod, 1.0f } }),
        // the early pre-delay below one sample
        engineSettings({ { predelay, 2.01f }, { size, 0.85f }, { earlySize, 0.3f }, { earlyLevel, 0.7f },
                         { band, 8000.0f }, { damp, 4000.0f }, { width, 0.8f }, { mix, 0.6f }, { mod, 0.37f } }),
    };
    struct Run { double rate; std::vector<int> blocks; };
    const Run runs[] = {
        { 48000.0, { 512, 96, 97, 32 } },
        { 44100.0, { 64, 1, 333, 4096, 4097, 88, 89 } },
        { 96000.0, { 1024, 7 } },
        { 8000.0, { 256, 255, 31 } },
        { 22050.0, { 8193 } },
    };

    for (const auto& run : runs)
        for (size_t s = 0; s < std::size(settings); ++s)
        {
            SCOPED_TRACE(testing::Message() << run.rate << " Hz, settings " << s);
            const auto input = noiseWithImpulses((int) (run.rate * 0.75), (int) s);
            EXPECT_TRUE(sameOutput(settings[s], run.rate, input, run.blocks, [](auto&, int) {}));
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

    const auto input = noiseWithImpulses(120 * 700, 99);
    EXPECT_TRUE(sameOutput(engineSettings(), 48000.0, input, { 700, 64, 300, 1200 }, automation));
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
        const auto input = noiseWithImpulses((int) rate, 5);
        VantrelPlateReverb product;
        setUp(product, rate, lfoRate);
        reference::ReferencePlate plain;
        setUp(plain, rate, lfoRate);
        EXPECT_TRUE(sameAudio(render<VantrelPlateReverb>(product, input, { 100, 1, 2048 }),
                              render<reference::ReferencePlate>(plain, input, { 100, 1, 2048 })));
    }
}

TEST(EngineReference, OneBufferForBothSides)
{
    // A host or wrapper may hand the same buffer as left and right.
    auto input = noiseWithImpulses(6000, 7);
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
