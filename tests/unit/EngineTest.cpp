#include "framework/analysis/DecayAnalysis.h"
#include "framework/dsp/SilenceGate.h"
#include "product/HostRateReverb.h"
#include "product/MegaTZ5Reverb.h"
#include "reference/EngineReference.h"
#include "tests/support/EngineAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Plate = MegaTZ5Reverb::Plate;
using namespace tz5test;
using namespace TZ5ParameterIDs;

std::unique_ptr<MegaTZ5Reverb> startedEngine(double sampleRate, const EngineSettings& settings = engineSettings())
{
    return tz5test::startedEngine<MegaTZ5Reverb>(sampleRate, settings);
}

/** 1 − F / 22050 at 44.1 kHz; at other rates the same pole per second. */
float coefficientFor(double hertz, double sampleRate)
{
    return (float) std::pow(1.0 - hertz / 22050.0, 44100.0 / sampleRate);
}
} // namespace

TEST(EngineTranslation, BandwidthDampingAndTapGainsPerPlate)
{
    auto engine = std::make_unique<MegaTZ5Reverb>(); // 44.1 kHz
    engine->setBandwidth(1000.0f);
    engine->setDamping(7000.0f);

    const auto b = engine->getPlate(Plate::early).getBandwidthCoefficient();
    EXPECT_NEAR(b, 0.954648f, 1.0e-6f);
    EXPECT_EQ(engine->getPlate(Plate::main).getBandwidthCoefficient(), b);
    EXPECT_EQ(engine->getPlate(Plate::chained).getBandwidthCoefficient(), 0.95f);
    EXPECT_EQ(engine->getPlate(Plate::longer).getBandwidthCoefficient(), 0.95f);

    engine->setBandwidth(15000.0f); // below the caps: 1.2 × b for the long plate
    const auto b2 = coefficientFor(15000.0, 44100.0);
    EXPECT_EQ(engine->getPlate(Plate::chained).getBandwidthCoefficient(), b2);
    EXPECT_EQ(engine->getPlate(Plate::longer).getBandwidthCoefficient(), (float) (1.2 * b2));

    const auto d = coefficientFor(7000.0, 44100.0);
    for (auto plate : { Plate::early, Plate::longer, Plate::main })
        EXPECT_EQ(engine->getPlate(plate).getDampingCoefficient(), d * d);
    const auto chained = (float) (d + 0.001);
    EXPECT_EQ(engine->getPlate(Plate::chained).getDampingCoefficient(), chained * chained);

    EXPECT_EQ(engine->getPlate(Plate::early).getTapGain(), 0.6f);
    EXPECT_EQ(engine->getPlate(Plate::chained).getTapGain(), 0.6f);
    EXPECT_EQ(engine->getPlate(Plate::longer).getTapGain(), 0.6f);
    EXPECT_EQ(engine->getPlate(Plate::main).getTapGain(), 0.8f);
}

TEST(EngineOutputLaw, MixZeroGivesTheInputExactly)
{
    auto engine = startedEngine(48000.0, engineSettings({ { mix, 0.0f } }));
    const auto input = noise(3000);
    EXPECT_TRUE(sameAudio(render(*engine, input), input));
}

TEST(EngineOutputLaw, WidthZeroSendsTheSameWetSignalToBothSides)
{
    auto engine = startedEngine(48000.0, engineSettings({ { width, 0.0f }, { mix, 1.0f } }));
    const auto out = render(*engine, noise(3000));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], out.right[i]) << i;
}

TEST(EngineBlocks, LongBlocksEqualTheSameAudioInShortBlocks)
{
    const auto input = noise(8193);
    const auto modulated = engineSettings({ { mod, 1.5f } });
    auto chunked = startedEngine(48000.0, modulated);
    const auto reference = render(*chunked, input, { 4096 });
    for (int blockSize : { 4097, 8193, 1000, 1 })
    {
        SCOPED_TRACE(blockSize);
        auto engine = startedEngine(48000.0, modulated);
        EXPECT_TRUE(sameAudio(render(*engine, input, { blockSize }), reference));
    }
}

// Bandwidth and damping coefficients follow the rate the engine runs at, whatever rate was
// current when the knobs were set: a project reopened at 96 kHz sounds like the same settings
// dialled in at 96 kHz.
TEST(EngineSampleRate, NewRateRecomputesBandwidthAndDamping)
{
    const auto settings = engineSettings({ { band, 9000.0f }, { damp, 6000.0f } });
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        auto reopened = startedEngine(rate, settings); // setters at 44.1 kHz, then the rate

        auto dialledIn = std::make_unique<MegaTZ5Reverb>();
        dialledIn->setSampleRate(rate);
        TZ5EngineParameters::applyAll(*dialledIn, settings);
        dialledIn->setSampleRate(rate);

        const auto b = coefficientFor(9000.0, rate);
        const auto d = coefficientFor(6000.0, rate);
        EXPECT_EQ(reopened->getPlate(Plate::main).getBandwidthCoefficient(), b);
        EXPECT_EQ(reopened->getPlate(Plate::main).getDampingCoefficient(), d * d);
        EXPECT_TRUE(sameAudio(render(*reopened, noise(4000)), render(*dialledIn, noise(4000))));
    }
}

TEST(EngineSampleRate, UnusableRatesAreIgnored)
{
    auto engine = startedEngine(48000.0);
    for (double rate : { 0.0, -44100.0, 1.0e9, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity() })
        engine->setSampleRate(rate);
    auto untouched = startedEngine(48000.0);
    EXPECT_TRUE(sameAudio(render(*engine, noise(2000)), render(*untouched, noise(2000))));
}

// A NaN or Inf sample from the host counts as silence: it never reaches the feedback loops, which
// would carry it for ever (reset() keeps the feedback state).
TEST(EngineInput, NonFiniteSamplesAreTakenAsSilence)
{
    const auto clean = noise(6000);
    auto dirty = clean;
    auto zeroed = clean;
    const std::pair<size_t, float> bad[] = { { 10, std::numeric_limits<float>::quiet_NaN() },
                                             { 700, std::numeric_limits<float>::infinity() },
                                             { 701, -std::numeric_limits<float>::infinity() },
                                             { 3000, -std::numeric_limits<float>::quiet_NaN() } };
    for (auto [index, value] : bad)
    {
        dirty.left[index] = value;
        dirty.right[index + 1] = value;
        zeroed.left[index] = 0.0f;
        zeroed.right[index + 1] = 0.0f;
    }

    auto engine = startedEngine(48000.0, engineSettings({ { mix, 0.5f } }));
    const auto out = render(*engine, dirty);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;

    auto expected = startedEngine(48000.0, engineSettings({ { mix, 0.5f } }));
    EXPECT_TRUE(sameAudio(out, render(*expected, zeroed)));
}

// Below 44.1 kHz the knob ranges reach past half the sample rate; every coefficient must still
// keep its filter stable.
TEST(EngineStability, LowRatesStayFiniteAndBoundedAtEveryParameterEnd)
{
    // Each parameter at each end of its range, the others at their start values.
    std::vector<std::pair<std::string, EngineSettings>> cases;
    for (const auto* id : TZ5EngineParameters::ids)
    {
        const auto* info = TZ5Parameters::find(id->toString());
        for (auto value : { info->min, info->max })
            cases.emplace_back(id->toString().toStdString() + "=" + std::to_string(value),
                               engineSettings({ { *id, value } }));
    }
    // Every coefficient at its edge at once, at full size and wet.
    auto extremes = engineSettings();
    for (size_t i = 0; i < extremes.size(); ++i)
        extremes[i] = TZ5Parameters::find(TZ5EngineParameters::ids[i]->toString())->max;
    extremes[TZ5EngineParameters::indexOf(predelay)] = 0.0f;
    cases.emplace_back("extremes", extremes);

    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0 })
        for (const auto& [name, settings] : cases)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << name);
            auto engine = startedEngine(rate, settings);
            const auto out = render(*engine, noise((int) rate * 2));
            for (size_t i = 0; i < out.left.size(); ++i)
                ASSERT_TRUE(std::abs(out.left[i]) < 4.0f && std::abs(out.right[i]) < 4.0f) // input peak 0.5
                    << "sample " << i << ": " << out.left[i] << " " << out.right[i];
        }
}

TEST(EngineSampleRate, DecayPerOctaveBandIsTheSameAtEveryRate)
{
    // T30 of 2 to 3 s: the 8 s rendered hold all of it.
    const auto settings = engineSettings({ { size, 0.4f }, { mix, 1.0f } });
    const double bands[] = { 125.0, 250.0, 500.0, 1000.0 };

    auto decayTimes = [&](double rate)
    {
        auto engine = startedEngine(rate, settings);
        const auto response = render(*engine, impulse((int) (rate * 8.0)));
        juce::AudioBuffer<float> buffer(2, (int) response.left.size());
        buffer.copyFrom(0, 0, response.left.data(), buffer.getNumSamples());
        buffer.copyFrom(1, 0, response.right.data(), buffer.getNumSamples());
        const auto analysis = vantrel::decay::analyseImpulseResponse(buffer, rate);
        std::vector<double> times;
        for (auto centre : bands)
            times.push_back(vantrel::decay::meanT30(analysis, centre).value_or(0.0));
        return times;
    };
    const auto reference = decayTimes(44100.0);
    for (double rate : { 48000.0, 96000.0 })
    {
        const auto times = decayTimes(rate);
        for (size_t b = 0; b < std::size(bands); ++b)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, band " << bands[b] << " Hz");
            EXPECT_GT(reference[b], 1.0); // a long enough decay to measure
            EXPECT_NEAR(times[b] / reference[b], 1.0, 0.06) << times[b] << " s against " << reference[b] << " s";
        }
    }
}

namespace
{
/** Silent blocks of 512 through `engine` (and the same through `alsoThrough`, when given) until it
    sleeps; false if it is still awake after `limitSeconds`. */
template <typename Engine, typename Other = Engine>
bool sleepsWithin(Engine& engine, double sampleRate, double limitSeconds, const Stereo& quiet, Other* alsoThrough = nullptr,
                  const std::function<bool()>& isAsleep = {})
{
    for (double t = 0.0; t < limitSeconds; t += 512.0 / sampleRate)
    {
        auto a = quiet;
        render(engine, a);
        if (alsoThrough != nullptr)
        {
            auto b = quiet;
            render(*alsoThrough, b);
        }
        if (isAsleep())
            return true;
    }
    return false;
}

Stereo silence(int numSamples)
{
    return { std::vector<float>((size_t) numSamples), std::vector<float>((size_t) numSamples) };
}

float largestDifference(const Stereo& a, const Stereo& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i)
        largest = std::max({ largest, std::abs(a.left[i] - b.left[i]), std::abs(a.right[i] - b.right[i]) });
    return largest;
}
} // namespace

// The plain reference engine never sleeps. The product sleeps once its tail has faded, takes
// parameter changes while asleep (ramps running), and wakes on a lone sample in mid-block: from
// then on it stays within the floor of the reference, whose lines still hold the faded tail.
TEST(EngineSleep, SleptAndWokenStaysWithinTheFloorOfAnEngineThatNeverSlept)
{
    constexpr double rate = 48000.0;
    const auto settings = engineSettings({ { size, 0.4f }, { mix, 1.0f }, { predelay, 5.0f } });
    auto product = startedEngine(rate, settings);
    auto never = tz5test::startedEngine<reference::ReferenceEngine>(rate, settings);
    const auto both = [&](const Stereo& input) {
        auto out = render(*product, input);
        EXPECT_TRUE(sameAudio(out, render(*never, input)));
    };

    both(noise(12000));
    ASSERT_TRUE(sleepsWithin(*product, rate, 20.0, silence(512), never.get(), [&] { return product->isAsleep(); }));

    // Asleep: exact silence (fully wet), then changes whose ramps are still running at the wake.
    auto asleep = render(*product, silence(512));
    EXPECT_TRUE(sameAudio(asleep, silence(512)));
    render(*never, silence(512));
    const auto change = [](auto& engine) {
        engine.setSize(0.7f);
        engine.setWidth(0.2f);
        engine.setMix(0.6f);
        engine.setPreDelay(12.0f);
        engine.setModulation(1.5);
        engine.setBandwidth(9000.0f);
        engine.setDamping(6000.0f);
        engine.setEarlyLevel(1.2f);
    };
    change(*product);
    change(*never);
    for (int block = 0; block < 2; ++block)
    {
        const auto quiet = silence(300);
        EXPECT_LE(largestDifference(render(*product, quiet), render(*never, quiet)), vantrel::SilenceGate::floor);
    }
    ASSERT_TRUE(product->isAsleep());

    // The first sample above the floor, in the middle of a block, then the response.
    auto waking = silence(512);
    waking.left[300] = 0.8f;
    waking.right[300] = -0.3f;
    auto input = silence(48000);
    const auto burst = noise(4800, 99, 0.25f);
    std::copy(burst.left.begin(), burst.left.end(), input.left.begin() + 20000);
    std::copy(burst.right.begin(), burst.right.end(), input.right.begin() + 20000);

    const auto woken = render(*product, waking);
    EXPECT_FALSE(product->isAsleep());
    const auto neverSlept = render(*never, waking);
    EXPECT_LE(largestDifference(woken, neverSlept), vantrel::SilenceGate::floor);
    EXPECT_GT(std::abs(woken.left[300]), 0.3f) << "the first sample, with the dry gain part-way down its ramp";

    const auto after = render(*product, input);
    const auto expected = render(*never, input);
    EXPECT_LE(largestDifference(after, expected), vantrel::SilenceGate::floor);
    float heard = 0.0f;
    for (int i = 0; i < 20000; ++i)
        heard = std::max(heard, std::abs(after.left[(size_t) i]));
    EXPECT_GT(heard, 100.0f * vantrel::SilenceGate::floor) << "the lone sample's reverberation";
}

// A 24-bit host's dither lets the reverb fall asleep; one sample just above it wakes
// it, also where the plates run at half the host's rate (the host's input decides there).
TEST(EngineSleep, DitherBelowTheFloorLetsItSleepAndASampleAboveWakesIt)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        auto reverb = tz5test::startedEngine<HostRateReverb>(rate, engineSettings({ { size, 0.3f } }));
        auto burst = noise(8000);
        render(*reverb, burst);
        const auto dither = noise(512, 7, std::ldexp(1.0f, -22)); // two steps of 24 bits, −132 dBFS
        ASSERT_TRUE(sleepsWithin(*reverb, rate, 20.0, dither, (HostRateReverb*) nullptr,
                                 [&] { return reverb->getEngine().isAsleep(); }));

        // Asleep, the dry signal passes (a dry gain of 1 at the default mix) and no wet is added.
        auto out = render(*reverb, dither);
        EXPECT_TRUE(sameAudio(out, dither));

        auto waking = dither;
        waking.right[200] = -std::nextafter(vantrel::SilenceGate::floor, 1.0f);
        render(*reverb, waking);
        EXPECT_FALSE(reverb->getEngine().isAsleep());
    }
}
