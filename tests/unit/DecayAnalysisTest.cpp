// The decay analysis of tz5-render --analyse on synthetic impulse responses whose decay is known:
// noise limited to each octave band (by an FFT, not by the analysis's own filters), times an
// exponential of that band's reverberation time.

#include "tools/render/DecayReport.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int fftOrder = 18; // 5.9 s at 44.1 kHz

/** White noise kept to [lowHz, highHz) and scaled to an RMS of 1. */
std::vector<double> bandNoise(double lowHz, double highHz, int seed)
{
    constexpr int size = 1 << fftOrder;
    juce::Random random(seed);
    std::vector<float> data(2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;

    juce::dsp::FFT fft(fftOrder);
    fft.performRealOnlyForwardTransform(data.data());
    for (int bin = 0; bin <= size / 2; ++bin)
    {
        const double hz = bin * rate / size;
        if (hz < lowHz || hz >= highHz)
            data[(size_t) (2 * bin)] = data[(size_t) (2 * bin + 1)] = 0.0f;
    }
    fft.performRealOnlyInverseTransform(data.data());

    std::vector<double> noise(data.begin(), data.begin() + size);
    double sum = 0.0;
    for (auto x : noise)
        sum += x * x;
    const double scale = 1.0 / std::sqrt(sum / size);
    for (auto& x : noise)
        x *= scale;
    return noise;
}

/** One channel: each octave band's noise decaying 60 dB in t60[band] seconds. */
std::vector<double> decayingNoise(const std::array<double, 7>& t60, int seed)
{
    std::vector<double> response(1 << fftOrder, 0.0);
    for (size_t b = 0; b < t60.size(); ++b)
    {
        const double centre = vantrel::decay::octaveCentresHz[b];
        const auto noise = bandNoise(centre / std::sqrt(2.0), centre * std::sqrt(2.0), seed + (int) b);
        for (size_t n = 0; n < response.size(); ++n)
            response[n] += noise[n] * std::pow(10.0, -3.0 * ((double) n / rate) / t60[b]);
    }
    return response;
}

juce::AudioBuffer<float> stereo(const std::vector<double>& left, const std::vector<double>& right)
{
    juce::AudioBuffer<float> buffer(2, (int) left.size());
    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        buffer.setSample(0, n, (float) (0.1 * left[(size_t) n]));
        buffer.setSample(1, n, (float) (0.1 * right[(size_t) n]));
    }
    return buffer;
}

const vantrel::decay::Band& band(const vantrel::decay::Analysis& analysis, double centreHz)
{
    for (const auto& b : analysis.bands)
        if (b.centreHz == centreHz)
            return b;
    throw std::runtime_error("band missing");
}

void expectNear(const std::optional<double>& measured, double expected, double tolerance, const char* what)
{
    ASSERT_TRUE(measured.has_value()) << what << " not measured";
    EXPECT_NEAR(*measured / expected, 1.0, tolerance) << what << ": " << *measured << " s, expected " << expected;
}

// Tolerance: twice the standard deviation that ISO 3382-2 gives for a single decay measured in a
// band of B hertz (T20: 0.88 T sqrt(2.9 / (B T)), T30: 0.55 T sqrt(1.52 / (B T))), at least 5 %;
// EDT, resting on the first 10 dB only, gets the T20 figure.
double tolerance(double centreHz, double t60, bool t30)
{
    const double bt = centreHz / std::sqrt(2.0) * t60;
    const double sigma = t30 ? 0.55 * std::sqrt(1.52 / bt) : 0.88 * std::sqrt(2.9 / bt);
    return std::max(0.05, 2.0 * sigma);
}
} // namespace

TEST(DecayAnalysis, FindsTheDecayOfEveryOctaveBandInBothChannels)
{
    const std::array<double, 7> t60 { 1.9, 1.75, 1.6, 1.45, 1.3, 1.15, 1.0 };
    const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(decayingNoise(t60, 1), decayingNoise(t60, 100)), rate);

    ASSERT_EQ(analysis.bands.size(), 8u) << "broadband and seven octaves";
    for (size_t b = 0; b < t60.size(); ++b)
    {
        const double centre = vantrel::decay::octaveCentresHz[b];
        SCOPED_TRACE(juce::String(centre) + " Hz");
        const auto& channels = band(analysis, centre).channels;
        ASSERT_EQ(channels.size(), 2u);
        for (const auto& channel : channels)
        {
            expectNear(channel.figures.t30, t60[b], tolerance(centre, t60[b], true), "T30");
            expectNear(channel.figures.t20, t60[b], tolerance(centre, t60[b], false), "T20");
            expectNear(channel.figures.edt, t60[b], tolerance(centre, t60[b], false), "EDT");
        }
    }
}

TEST(DecayAnalysis, BroadbandDecayOfAnEvenResponse)
{
    const std::array<double, 7> t60 { 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8 };
    const auto response = decayingNoise(t60, 7);
    const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(response, response), rate);
    for (const auto& channel : band(analysis, 0.0).channels)
    {
        expectNear(channel.figures.t30, 0.8, 0.03, "broadband T30");
        expectNear(channel.figures.edt, 0.8, 0.10, "broadband EDT");
    }
    EXPECT_TRUE(formatDecayTable(analysis).contains("broadband"));
    ASSERT_TRUE(vantrel::decay::meanT30(analysis, 500.0).has_value());
    EXPECT_NEAR(*vantrel::decay::meanT30(analysis, 500.0), 0.8, 0.04);
}

// A steady noise floor under the decay: the truncation keeps T30 right while the floor lies
// 60 dB down, and refuses T30 (not T20) when it lies 40 dB down, instead of printing the
// flattened slope.
TEST(DecayAnalysis, NoiseFloorIsCutOffOrMakesTheFigureNotMeasurable)
{
    const std::array<double, 7> t60 { 1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2 };
    const auto clean = decayingNoise(t60, 3);
    const auto floorNoise = bandNoise(20.0, 20000.0, 99);

    const struct
    {
        double floorDb;
        bool t30, t20;
    } cases[] = { { -60.0, true, true }, { -40.0, false, true }, { -22.0, false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.floorDb) + " dB floor");
        // The response's RMS over its first 10 ms is about sqrt(7): that is 0 dB here.
        const double floorGain = std::sqrt(7.0) * std::pow(10.0, c.floorDb / 20.0);
        auto noisy = clean;
        for (size_t n = 0; n < noisy.size(); ++n)
            noisy[n] += floorGain * floorNoise[n];
        const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(noisy, noisy), rate);
        const auto& broadband = band(analysis, 0.0).channels[0];
        EXPECT_NEAR(broadband.dynamicRangeDb, -c.floorDb, 4.0);
        EXPECT_EQ(broadband.figures.t30.has_value(), c.t30);
        EXPECT_EQ(broadband.figures.t20.has_value(), c.t20);
        if (c.t30)
            expectNear(broadband.figures.t30, 1.2, 0.05, "T30 above the floor");
        if (c.t20)
            expectNear(broadband.figures.t20, 1.2, 0.05, "T20 above the floor");
    }
}

// A response cut off long before it has decayed, with or without silence after the cut, gives
// no figure rather than the steep drop at its end.
TEST(DecayAnalysis, TailTooShortIsNotMeasurable)
{
    const std::array<double, 7> t60 { 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0 };
    auto response = decayingNoise(t60, 5);
    const auto cut = (size_t) (0.3 * rate); // 9 dB down by then

    auto cutShort = std::vector<double>(response.begin(), response.begin() + (long) cut);
    auto cutThenSilent = response;
    std::fill(cutThenSilent.begin() + (long) cut, cutThenSilent.end(), 0.0);

    for (const auto* samples : { &cutShort, &cutThenSilent })
    {
        const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(*samples, *samples), rate);
        for (const auto& b : analysis.bands)
            for (const auto& channel : b.channels)
            {
                SCOPED_TRACE(juce::String(b.centreHz) + " Hz");
                EXPECT_FALSE(channel.figures.t30.has_value());
                EXPECT_FALSE(channel.figures.t20.has_value());
            }
        const auto table = formatDecayTable(analysis);
        EXPECT_TRUE(table.contains("n/m")) << table;
    }

    juce::AudioBuffer<float> silent(2, 44100);
    silent.clear();
    const auto analysis = vantrel::decay::analyseImpulseResponse(silent, rate);
    EXPECT_FALSE(band(analysis, 0.0).channels[0].figures.edt.has_value());
}
