#include "product/MegaTZ5Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Plate = MegaTZ5Reverb::Plate;

struct Stereo
{
    std::vector<float> left, right;
};

/** Reproducible noise with a few loud transients, different on each channel. */
Stereo testSignal(int numSamples, float level = 0.5f)
{
    Stereo s { std::vector<float>((size_t) numSamples), std::vector<float>((size_t) numSamples) };
    juce::Random random(1234);
    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        s.left[i] = level * (2.0f * random.nextFloat() - 1.0f);
        s.right[i] = level * (2.0f * random.nextFloat() - 1.0f);
    }
    return s;
}

/** One parameter setting, in the units the processor hands over. */
struct Settings
{
    float preDelay = 10.0f, size = 0.6f, earlySize = 0.2f, earlyLevel = 0.1f, bandwidth = 12000.0f,
          damping = 9500.0f, width = 1.0f, mix = 0.3f;
    double modulation = 0.0;
};

/** Default settings with one or two fields changed. */
Settings with(float Settings::*field, float value, float Settings::*field2 = nullptr, float value2 = 0.0f)
{
    Settings s;
    s.*field = value;
    if (field2 != nullptr)
        s.*field2 = value2;
    return s;
}

void apply(MegaTZ5Reverb& engine, const Settings& s)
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

/** An engine set up the way the processor starts one: setters, then the host's rate. */
std::unique_ptr<MegaTZ5Reverb> startedEngine(double sampleRate, const Settings& settings = {})
{
    auto engine = std::make_unique<MegaTZ5Reverb>();
    apply(*engine, settings);
    engine->setSampleRate(sampleRate);
    return engine;
}

Stereo process(MegaTZ5Reverb& engine, Stereo audio, int blockSize = 512)
{
    const auto total = (int) audio.left.size();
    for (int start = 0; start < total; start += blockSize)
        engine.processStereo(audio.left.data() + start, audio.right.data() + start, std::min(blockSize, total - start));
    return audio;
}

void expectSameAudio(const Stereo& a, const Stereo& b)
{
    ASSERT_EQ(a.left.size(), b.left.size());
    for (size_t i = 0; i < a.left.size(); ++i)
        ASSERT_TRUE(a.left[i] == b.left[i] && a.right[i] == b.right[i])
            << "sample " << i << ": " << a.left[i] << " " << b.left[i] << " / " << a.right[i] << " " << b.right[i];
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
    auto engine = startedEngine(48000.0, with(&Settings::mix, 0.0f));
    const auto input = testSignal(3000);
    expectSameAudio(process(*engine, input), input);
}

TEST(EngineOutputLaw, WidthZeroSendsTheSameWetSignalToBothSides)
{
    auto engine = startedEngine(48000.0, with(&Settings::width, 0.0f, &Settings::mix, 1.0f));
    const auto out = process(*engine, testSignal(3000));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], out.right[i]) << i;
}

TEST(EngineBlocks, LongBlocksEqualTheSameAudioInShortBlocks)
{
    const auto input = testSignal(8193);
    Settings modulated;
    modulated.modulation = 1.5;
    auto chunked = startedEngine(48000.0, modulated);
    const auto reference = process(*chunked, input, 4096);
    for (int blockSize : { 4097, 8193, 1000, 1 })
    {
        SCOPED_TRACE(blockSize);
        auto engine = startedEngine(48000.0, modulated);
        expectSameAudio(process(*engine, input, blockSize), reference);
    }
}

// Bandwidth and damping coefficients follow the rate the engine runs at, whatever rate was
// current when the knobs were set: a project reopened at 96 kHz sounds like the same settings
// dialled in at 96 kHz.
TEST(EngineSampleRate, NewRateRecomputesBandwidthAndDamping)
{
    const auto settings = with(&Settings::bandwidth, 9000.0f, &Settings::damping, 6000.0f);
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        auto reopened = startedEngine(rate, settings); // setters at 44.1 kHz, then the rate

        auto dialledIn = std::make_unique<MegaTZ5Reverb>();
        dialledIn->setSampleRate(rate);
        apply(*dialledIn, settings);
        dialledIn->setSampleRate(rate);

        const auto b = coefficientFor(9000.0, rate);
        const auto d = coefficientFor(6000.0, rate);
        EXPECT_EQ(reopened->getPlate(Plate::main).getBandwidthCoefficient(), b);
        EXPECT_EQ(reopened->getPlate(Plate::main).getDampingCoefficient(), d * d);
        expectSameAudio(process(*reopened, testSignal(4000)), process(*dialledIn, testSignal(4000)));
    }
}

TEST(EngineSampleRate, UnusableRatesAreIgnored)
{
    auto engine = startedEngine(48000.0);
    for (double rate : { 0.0, -44100.0, 1.0e9, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity() })
        engine->setSampleRate(rate);
    auto untouched = startedEngine(48000.0);
    expectSameAudio(process(*engine, testSignal(2000)), process(*untouched, testSignal(2000)));
}

// A NaN or Inf sample from the host counts as silence: it never reaches the feedback loops, which
// would carry it for ever (reset() keeps the feedback state).
TEST(EngineInput, NonFiniteSamplesAreTakenAsSilence)
{
    const auto clean = testSignal(6000);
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

    auto engine = startedEngine(48000.0, with(&Settings::mix, 0.5f));
    const auto out = process(*engine, dirty);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;

    auto expected = startedEngine(48000.0, with(&Settings::mix, 0.5f));
    expectSameAudio(out, process(*expected, zeroed));
}

// Below 44.1 kHz the knob ranges reach past half the sample rate; every coefficient must still
// keep its filter stable.
TEST(EngineStability, LowRatesStayFiniteAndBoundedAtEveryParameterEnd)
{
    struct Range { const char* name; float Settings::*field; float low, high; };
    const Range ranges[] = {
        { "predelay", &Settings::preDelay, 0.0f, 300.0f },   { "size", &Settings::size, 0.1f, 1.0f },
        { "earlySize", &Settings::earlySize, 0.1f, 0.5f },   { "earlyLevel", &Settings::earlyLevel, 0.0f, 1.5f },
        { "band", &Settings::bandwidth, 1000.0f, 21000.0f }, { "damp", &Settings::damping, 1500.0f, 15000.0f },
        { "width", &Settings::width, 0.0f, 1.0f },           { "mix", &Settings::mix, 0.0f, 1.0f },
    };

    std::vector<std::pair<std::string, Settings>> cases;
    for (const auto& range : ranges)
        for (auto value : { range.low, range.high })
        {
            Settings s;
            s.*range.field = value;
            cases.emplace_back(std::string(range.name) + "=" + std::to_string(value), s);
        }
    for (double depth : { 0.0, 2.0 })
    {
        Settings s;
        s.modulation = depth;
        cases.emplace_back("mod=" + std::to_string(depth), s);
    }
    // Every coefficient at its edge at once, at full size and wet.
    cases.emplace_back("extremes", Settings { 0.0f, 1.0f, 0.5f, 1.5f, 21000.0f, 15000.0f, 1.0f, 1.0f, 2.0 });

    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0 })
        for (const auto& [name, settings] : cases)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << name);
            auto engine = startedEngine(rate, settings);
            const auto out = process(*engine, testSignal((int) rate * 2));
            for (size_t i = 0; i < out.left.size(); ++i)
                ASSERT_TRUE(std::abs(out.left[i]) < 4.0f && std::abs(out.right[i]) < 4.0f) // input peak 0.5
                    << "sample " << i << ": " << out.left[i] << " " << out.right[i];
        }
}

namespace
{
/** The signal through an octave band-pass around `centre` Hz: two band-pass biquads (bandwidth
    one octave, 0 dB at the centre) in series, in double. */
std::vector<double> octaveBand(const std::vector<float>& signal, double centre, double sampleRate)
{
    const auto w = 2.0 * juce::MathConstants<double>::pi * centre / sampleRate;
    const auto alpha = std::sin(w) * std::sinh(0.5 * std::log(2.0) * w / std::sin(w));
    const double b0 = alpha / (1.0 + alpha), b2 = -b0;
    const double a1 = -2.0 * std::cos(w) / (1.0 + alpha), a2 = (1.0 - alpha) / (1.0 + alpha);

    std::vector<double> out(signal.begin(), signal.end());
    for (int pass = 0; pass < 2; ++pass)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& sample : out)
        {
            const auto x = sample;
            const auto y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            sample = y;
        }
    }
    return out;
}

/** Reverberation time from the -5 to -35 dB part of Schroeder's backward-integrated energy decay,
    by a least-squares line, in seconds. */
double t30Seconds(const std::vector<double>& response, double sampleRate)
{
    std::vector<double> decay(response.size());
    double energy = 0.0;
    for (size_t i = response.size(); i-- > 0;)
        decay[i] = energy += response[i] * response[i];

    double n = 0, sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
    for (size_t i = 0; i < decay.size(); ++i)
    {
        const auto level = 10.0 * std::log10(decay[i] / decay[0]);
        if (level > -5.0)
            continue;
        if (level < -35.0)
            break;
        const auto t = (double) i / sampleRate;
        n += 1;
        sumT += t;
        sumL += level;
        sumTT += t * t;
        sumTL += t * level;
    }
    const auto slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT); // dB per second
    return -60.0 / slope;
}
} // namespace

TEST(EngineSampleRate, DecayPerOctaveBandIsTheSameAtEveryRate)
{
    Settings settings;
    settings.size = 0.4f; // T30 of 2 to 3 s: the 8 s rendered hold all of it
    settings.mix = 1.0f;
    const double bands[] = { 125.0, 250.0, 500.0, 1000.0 };

    auto decayTimes = [&](double rate)
    {
        auto engine = startedEngine(rate, settings);
        Stereo impulse { std::vector<float>((size_t) (rate * 8.0)), std::vector<float>((size_t) (rate * 8.0)) };
        impulse.left[0] = impulse.right[0] = 1.0f;
        const auto response = process(*engine, impulse);
        std::vector<double> times;
        for (auto centre : bands)
            times.push_back(t30Seconds(octaveBand(response.left, centre, rate), rate));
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
