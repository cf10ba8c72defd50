// The reverb at the host's rate: where the plates run at the host rate it is the engine, sample
// for sample; at 88.2 to 192 kHz the plates run at 44.1 or 48 kHz between half-band filters,
// while the dry signal and the output law stay at the host rate, undelayed.

#include "product/HostRateReverb.h"
#include "tests/support/EngineAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace tz5test;

/** A reverb started with settings away from the start values, wet by `wet`. */
template <typename Reverb>
std::unique_ptr<Reverb> started(double rate, float wet = 0.4f, float preDelayMs = 10.0f)
{
    using namespace TZ5ParameterIDs;
    return startedEngine<Reverb>(rate, engineSettings({ { predelay, preDelayMs }, { size, 0.7f }, { band, 15000.0f },
                                                        { damp, 8000.0f }, { width, 0.8f }, { mix, wet }, { mod, 0.6f },
                                                        { earlySize, 0.3f }, { earlyLevel, 0.5f } }));
}

const double resampledRates[] = { 88200.0, 96000.0, 176400.0, 192000.0 };
} // namespace

TEST(HostRateReverb, PlatesRunAtFortyFourOrFortyEightKilohertzForTwiceAndFourTimesThose)
{
    const std::pair<double, int> factors[] = { { 44100.0, 1 }, { 48000.0, 1 }, { 88200.0, 2 }, { 96000.0, 2 },
                                               { 176400.0, 4 }, { 192000.0, 4 }, { 22050.0, 1 }, { 32000.0, 1 },
                                               { 64000.0, 1 }, { 352800.0, 1 }, { 384000.0, 1 }, { 96000.5, 1 } };
    for (auto [rate, factor] : factors)
    {
        EXPECT_EQ(HostRateReverb::engineRateFactor(rate), factor) << rate;
        auto reverb = started<HostRateReverb>(rate);
        EXPECT_EQ(reverb->getEngineRateFactor(), factor) << rate;
        EXPECT_EQ(reverb->getEngine().getSampleRate(), rate / factor) << rate;
        EXPECT_EQ(reverb->getSampleRate(), rate);
    }
}

// Where nothing is resampled the output is the engine's, under automation and rate changes too.
TEST(HostRateReverb, WhereThePlatesRunAtTheHostRateItIsTheEngineSampleForSample)
{
    auto automation = [](auto& reverb, int block) {
        const auto t = (float) block;
        reverb.setSize(0.3f + 0.6f * std::abs(std::sin(t * 0.37f)));
        if (block % 3 == 0)
            reverb.setMix(0.5f + 0.5f * std::sin(t * 0.21f));
        if (block % 4 == 1)
            reverb.setWidth(0.5f + 0.5f * std::cos(t * 0.13f));
        if (block % 5 == 2)
            reverb.setDamping(8000.0f + 6000.0f * std::sin(t * 0.11f));
        if (block == 30)
            reverb.setSampleRate(48000.0);
        if (block == 60)
            reverb.setSampleRate(32000.0);
    };
    for (double rate : { 44100.0, 48000.0, 22050.0, 64000.0 })
    {
        SCOPED_TRACE(rate);
        const auto input = noise(80 * 600);
        auto host = started<HostRateReverb>(rate);
        auto engine = started<MegaTZ5Reverb>(rate);
        const auto actual = render<HostRateReverb>(*host, input, { 600, 1, 4097 });
        const auto expected = render<MegaTZ5Reverb>(*engine, input, { 600, 1, 4097 });
        EXPECT_TRUE(sameAudio(actual, expected));
    }
    const auto input = noise(80 * 600);
    auto host = started<HostRateReverb>(44100.0);
    auto engine = started<MegaTZ5Reverb>(44100.0);
    EXPECT_TRUE(sameAudio(render<HostRateReverb>(*host, input, { 600 }, automation),
                     render<MegaTZ5Reverb>(*engine, input, { 600 }, automation)))
        << "under automation and rate changes";
}

// The dry signal is neither resampled nor delayed: fully dry, the output is the input exactly.
TEST(HostRateReverb, DrySignalPassesUntouchedAtResampledRates)
{
    for (double rate : resampledRates)
    {
        const auto input = noise((int) (rate * 0.2));
        auto reverb = started<HostRateReverb>(rate, 0.0f);
        EXPECT_TRUE(sameAudio(render<HostRateReverb>(*reverb, input, { 512, 77 }), input)) << rate;
    }
}

// However the host cuts its blocks (odd lengths leave samples waiting between the filters),
// the samples are the same.
TEST(HostRateReverb, SameSamplesForEveryBlockLengthAtResampledRates)
{
    for (double rate : resampledRates)
    {
        SCOPED_TRACE(rate);
        const auto input = noise((int) (rate * 0.3));
        const auto expected = render<HostRateReverb>(*started<HostRateReverb>(rate), input, { 512 });
        for (const std::vector<int>& pattern : std::vector<std::vector<int>> { { 64 }, { 1, 3, 4097 }, { 8193 }, { 333, 0, 7 } })
            EXPECT_TRUE(sameAudio(render<HostRateReverb>(*started<HostRateReverb>(rate), input, pattern), expected))
                << "first block " << pattern.front();
    }
}

// The wet path's few samples of delay add to the pre-delay: an impulse's response starts where
// the engine's own at the plates' rate starts, a fraction of a millisecond later.
TEST(HostRateReverb, WetPathArrivesAfterThePreDelayPlusAFewSamples)
{
    auto startMs = [](const std::vector<float>& x, double rate) {
        size_t i = 0;
        while (i < x.size() && std::abs(x[i]) < 1.0e-4f)
            ++i;
        return (double) i / rate * 1000.0;
    };
    for (double rate : resampledRates)
    {
        SCOPED_TRACE(rate);
        const auto plateRate = rate / HostRateReverb::engineRateFactor(rate);
        const auto atHostRate =
            render<HostRateReverb>(*started<HostRateReverb>(rate, 1.0f, 20.0f), impulse((int) (rate * 0.1)), { 512 });
        const auto atPlateRate = render<MegaTZ5Reverb>(*started<MegaTZ5Reverb>(plateRate, 1.0f, 20.0f),
                                                       impulse((int) (plateRate * 0.1)), { 512 });
        const auto engineStart = startMs(atPlateRate.left, plateRate);
        EXPECT_GT(engineStart, 20.0);
        EXPECT_GE(startMs(atHostRate.left, rate), engineStart - 0.05);
        EXPECT_LT(startMs(atHostRate.left, rate), engineStart + 0.2);
    }
}

// A new rate starts from silence: nothing of the old rate's wet signal, in the plates or waiting
// between the filters, reaches the output, so the first milliseconds after the change are the
// dry signal alone (no click), and silence in gives silence out.
TEST(HostRateReverb, RateChangesStartCleanWithoutAClick)
{
    const double sequence[] = { 48000.0, 96000.0, 192000.0, 44100.0, 88200.0, 176400.0, 48000.0, 192000.0, 96000.0 };
    auto reverb = started<HostRateReverb>(sequence[0], 0.5f); // dry 1 and full wet
    for (size_t i = 1; i < std::size(sequence); ++i)
    {
        const auto rate = sequence[i];
        SCOPED_TRACE(testing::Message() << sequence[i - 1] << " to " << rate << " Hz");
        render<HostRateReverb>(*reverb, noise((int) (sequence[i - 1] * 0.3), (int) i, 0.9f), { 511 });

        reverb->setSampleRate(rate);
        // 5 ms: inside the 10 ms pre-delay, so the wet signal of this input has not arrived.
        const auto dry = noise((int) (rate * 0.005), 99, 0.3f);
        EXPECT_TRUE(sameAudio(render<HostRateReverb>(*reverb, dry, { 64, 3 }), dry));

        reverb->setSampleRate(rate);
        const Stereo silence { std::vector<float>((size_t) (rate * 0.2)), std::vector<float>((size_t) (rate * 0.2)) };
        EXPECT_TRUE(sameAudio(render<HostRateReverb>(*reverb, silence, { 512 }), silence));
    }
}

// A NaN or Inf from the host counts as silence, on the dry side and in the wet path's filters.
TEST(HostRateReverb, NonFiniteInputCountsAsSilenceAtResampledRates)
{
    for (double rate : { 96000.0, 176400.0 })
    {
        const auto clean = noise((int) (rate * 0.1));
        auto dirty = clean, zeroed = clean;
        for (size_t i : { size_t { 5 }, size_t { 1000 }, size_t { 1001 }, size_t { 7000 } })
        {
            dirty.left[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
            dirty.right[i + 3] = -std::numeric_limits<float>::infinity();
            zeroed.left[i] = 0.0f;
            zeroed.right[i + 3] = 0.0f;
        }
        EXPECT_TRUE(sameAudio(render<HostRateReverb>(*started<HostRateReverb>(rate), dirty, { 256 }),
                         render<HostRateReverb>(*started<HostRateReverb>(rate), zeroed, { 256 })))
            << rate;
    }
}

TEST(HostRateReverb, UnusableRatesAreIgnored)
{
    auto reverb = started<HostRateReverb>(96000.0);
    for (double rate : { 0.0, -96000.0, 1.0e9, std::numeric_limits<double>::quiet_NaN() })
        reverb->setSampleRate(rate);
    EXPECT_EQ(reverb->getEngineRateFactor(), 2);
    const auto input = noise(20000);
    EXPECT_TRUE(sameAudio(render<HostRateReverb>(*reverb, input, { 512 }),
                     render<HostRateReverb>(*started<HostRateReverb>(96000.0), input, { 512 })));
}
