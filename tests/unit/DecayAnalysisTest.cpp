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
constexpr double responseSeconds = 262144.0 / rate; // 2^18 samples

/** White noise kept to [lowHz, highHz) and scaled to an RMS of 1, `seconds` long. */
std::vector<double> bandNoise(double lowHz, double highHz, int seed, double sampleRate = rate,
                              double seconds = responseSeconds)
{
    const auto length = (size_t) std::round(seconds * sampleRate);
    int fftOrder = 1;
    while (((size_t) 1 << fftOrder) < length)
        ++fftOrder;
    const int size = 1 << fftOrder;
    juce::Random random(seed);
    std::vector<float> data(2 * (size_t) size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;

    juce::dsp::FFT fft(fftOrder);
    fft.performRealOnlyForwardTransform(data.data());
    for (int bin = 0; bin <= size / 2; ++bin)
    {
        const double hz = bin * sampleRate / size;
        if (hz < lowHz || hz >= highHz)
            data[(size_t) (2 * bin)] = data[(size_t) (2 * bin + 1)] = 0.0f;
    }
    fft.performRealOnlyInverseTransform(data.data());

    std::vector<double> noise(data.begin(), data.begin() + (long) length);
    double sum = 0.0;
    for (auto x : noise)
        sum += x * x;
    const double scale = 1.0 / std::sqrt(sum / (double) length);
    for (auto& x : noise)
        x *= scale;
    return noise;
}

using T60s = std::array<double, 7>;
using LevelsDb = std::array<double, 7>;
constexpr LevelsDb evenLevels {};

/** One channel: each octave band's noise starting at levelsDb[band] (0: an RMS of 1) and
    decaying 60 dB in t60[band] seconds. */
std::vector<double> decayingNoise(const T60s& t60, int seed, double sampleRate = rate, double seconds = responseSeconds,
                                  const LevelsDb& levelsDb = evenLevels)
{
    std::vector<double> response((size_t) std::round(seconds * sampleRate), 0.0);
    for (size_t b = 0; b < t60.size(); ++b)
    {
        const double centre = vantrel::decay::octaveCentresHz[b];
        const auto noise = bandNoise(centre / std::sqrt(2.0), centre * std::sqrt(2.0), seed + (int) b, sampleRate, seconds);
        const double gain = std::pow(10.0, levelsDb[b] / 20.0);
        for (size_t n = 0; n < response.size(); ++n)
            response[n] += gain * noise[n] * std::pow(10.0, -3.0 * ((double) n / sampleRate) / t60[b]);
    }
    return response;
}

/** The response with white noise added `floorDb` below its mean energy over the first 10 ms. */
std::vector<double> withFloor(std::vector<double> response, double floorDb, double sampleRate = rate)
{
    const auto floorNoise = bandNoise(20.0, sampleRate / 2.0, 99, sampleRate, (double) response.size() / sampleRate);
    const auto startLength = (size_t) (0.01 * sampleRate);
    double startEnergy = 0.0;
    for (size_t n = 0; n < startLength; ++n)
        startEnergy += response[n] * response[n] / (double) startLength;
    const double floorGain = std::sqrt(startEnergy) * std::pow(10.0, floorDb / 20.0);
    for (size_t n = 0; n < response.size(); ++n)
        response[n] += floorGain * floorNoise[n];
    return response;
}

/** The figures of a response that starts at its first sample and has died away by its end, from
    its own energy: the Schroeder curve of the squared samples and a least-squares line over each
    figure's range, without bands, floor or truncation. */
vantrel::decay::Figures trueFigures(const std::vector<double>& response, double sampleRate)
{
    std::vector<double> curveDb(response.size());
    double remaining = 0.0;
    for (size_t n = response.size(); n-- > 0;)
        curveDb[n] = remaining += response[n] * response[n];
    for (auto& value : curveDb)
        value = 10.0 * std::log10(value / remaining);
    auto fit = [&](double topDb, double bottomDb)
    {
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, n = 0.0;
        for (size_t i = 0; i < curveDb.size() && curveDb[i] >= bottomDb; ++i)
            if (curveDb[i] <= topDb)
            {
                const double t = (double) i / sampleRate;
                sx += t, sy += curveDb[i], sxx += t * t, sxy += t * curveDb[i], n += 1.0;
            }
        return -60.0 / ((n * sxy - sx * sy) / (n * sxx - sx * sx));
    };
    return { fit(0.0, -10.0), fit(-5.0, -25.0), fit(-5.0, -35.0) };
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

namespace
{
// Each octave at its own rate, slow lows and fast, louder highs: the bright start dies first and
// the broadband decay is curved, T30 13 % above T20, as in several of the long presets.
constexpr T60s curvedT60 { 3.0, 2.4, 1.8, 1.2, 0.8, 0.6, 0.4 };
constexpr LevelsDb curvedLevels { -15.0, -12.0, -9.0, -6.0, -3.0, 0.0, 0.0 };

void expectWithin5Percent(const std::optional<double>& measured, double expected, const char* what)
{
    ASSERT_TRUE(measured.has_value()) << what << " not measured";
    EXPECT_NEAR(*measured / expected, 1.0, 0.05) << what << ": " << *measured << " s, expected " << expected;
}
} // namespace

// A curved decay over a noise floor: the floor is cut off where the late decay meets it and that
// decay's remaining energy added back, so each figure the floor allows reads the response's true
// value (from its own energy without the floor), at either rate; in each band the floor changes
// no figure by more than 5 %.
TEST(DecayAnalysis, CurvedDecayOverANoiseFloorReadsItsTrueFigures)
{
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        const auto clean = decayingNoise(curvedT60, 11, sampleRate, 6.0, curvedLevels);
        const auto truth = trueFigures(clean, sampleRate);
        ASSERT_GT(*truth.curvaturePercent(), vantrel::decay::curvedAbovePercent) << "the response must be curved";
        const auto cleanAnalysis = vantrel::decay::analyseImpulseResponse(stereo(clean, clean), sampleRate);
        const struct
        {
            double floorDb;
            bool t30;
        } cases[] = { { -70.0, true }, { -50.0, true }, { -40.0, false } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(sampleRate) + " Hz, floor " + juce::String(c.floorDb) + " dB");
            const auto noisy = withFloor(clean, c.floorDb, sampleRate);
            juce::AudioBuffer<float> mono(1, (int) noisy.size());
            for (int n = 0; n < mono.getNumSamples(); ++n)
                mono.setSample(0, n, (float) (0.1 * noisy[(size_t) n]));
            const auto analysis = vantrel::decay::analyseImpulseResponse(mono, sampleRate);

            const auto& broadband = band(analysis, 0.0).channels[0].figures;
            expectWithin5Percent(broadband.edt, *truth.edt, "broadband EDT");
            expectWithin5Percent(broadband.t20, *truth.t20, "broadband T20");
            EXPECT_EQ(broadband.t30.has_value(), c.t30) << "T30 needs the floor 45 dB down";
            if (c.t30)
                expectWithin5Percent(broadband.t30, *truth.t30, "broadband T30");

            for (size_t b = 1; b < analysis.bands.size(); ++b)
            {
                const auto& measured = analysis.bands[b].channels[0].figures;
                const auto& reference = cleanAnalysis.bands[b].channels[0].figures;
                SCOPED_TRACE(decayBandName(analysis.bands[b].centreHz));
                for (auto which : { &vantrel::decay::Figures::edt, &vantrel::decay::Figures::t20, &vantrel::decay::Figures::t30 })
                {
                    if (measured.*which && reference.*which)
                    {
                        EXPECT_NEAR(*(measured.*which) / *(reference.*which), 1.0, 0.05);
                    }
                }
            }
        }
    }
}

// The right channel answers 50 ms after the left: each channel starts on its own, so both read
// the same decay, and the table marks the curved broadband decay.
TEST(DecayAnalysis, EachChannelAndBandStartsOnItsOwn)
{
    const T60s even { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };
    const auto left = decayingNoise(even, 21);
    const auto lateBy = (size_t) (0.05 * rate);
    std::vector<double> right(left.size(), 0.0);
    std::copy(left.begin(), left.end() - (long) lateBy, right.begin() + (long) lateBy);

    const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(left, right), rate);
    for (const auto& b : analysis.bands)
    {
        SCOPED_TRACE(decayBandName(b.centreHz));
        EXPECT_NEAR(b.channels[1].startSeconds - b.channels[0].startSeconds, 0.05, 0.002);
        for (auto which : { &vantrel::decay::Figures::edt, &vantrel::decay::Figures::t20, &vantrel::decay::Figures::t30 })
        {
            ASSERT_TRUE((b.channels[0].figures.*which).has_value());
            ASSERT_TRUE((b.channels[1].figures.*which).has_value());
            EXPECT_NEAR(*(b.channels[1].figures.*which) / *(b.channels[0].figures.*which), 1.0, 0.02);
        }
    }
    expectWithin5Percent(band(analysis, 0.0).channels[1].figures.edt, 1.0, "right EDT");

    const auto curved = decayingNoise(curvedT60, 31, rate, responseSeconds, curvedLevels);
    const auto curvedAnalysis = vantrel::decay::analyseImpulseResponse(stereo(curved, curved), rate);
    EXPECT_TRUE(band(curvedAnalysis, 0.0).channels[0].figures.isCurved());
    EXPECT_FALSE(band(analysis, 0.0).channels[0].figures.isCurved());
    const auto table = formatDecayTable(curvedAnalysis);
    const auto broadbandRow = table.fromFirstOccurrenceOf("broadband", false, false).upToFirstOccurrenceOf("\n", false, false);
    EXPECT_TRUE(broadbandRow.contains("*")) << table;
    EXPECT_TRUE(table.contains("curved decay")) << table;
}

// An exponential decay cut where it meets a floor 60 dB down: with the decay's energy beyond the
// cut added, its Schroeder curve stays on one straight line down to the cut, instead of bending
// down at the end.
TEST(DecayAnalysis, EnergyDecayOfAnExponentialCutAtTheFloorStaysStraight)
{
    const T60s even { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };
    const auto noisy = withFloor(decayingNoise(even, 41), -60.0);
    const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(noisy, noisy), rate);
    const auto& channel = band(analysis, 0.0).channels[0];
    ASSERT_GT(channel.truncationSeconds, 0.8);
    ASSERT_FALSE(channel.curveDb.empty());

    const double slopePerStep = -60.0 / 1.0 * vantrel::decay::curveStepSeconds;
    for (size_t i = 0; i < channel.curveDb.size(); ++i)
        ASSERT_NEAR(channel.curveDb[i], slopePerStep * (double) i, 1.5)
            << "at " << (double) i * vantrel::decay::curveStepSeconds << " s of " << channel.truncationSeconds << " s";
}

// A decay shorter than the octave filter's own ringing (bandwidth times T below 4) is not
// measured: of a 30 ms decay, 125 Hz (88 Hz wide) would show the filter, not the decay.
TEST(DecayAnalysis, DecayShorterThanTheBandFilterRingsIsNotMeasurable)
{
    const T60s short30ms { 0.03, 0.03, 0.03, 0.03, 0.03, 0.03, 0.03 };
    const auto response = decayingNoise(short30ms, 51);
    const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(response, response), rate);
    for (size_t b = 1; b < analysis.bands.size(); ++b)
    {
        const double bandwidth = analysis.bands[b].centreHz / std::sqrt(2.0);
        for (const auto& channel : analysis.bands[b].channels)
            for (auto which : { &vantrel::decay::Figures::edt, &vantrel::decay::Figures::t20, &vantrel::decay::Figures::t30 })
                if (const auto seconds = channel.figures.*which)
                {
                    EXPECT_GE(bandwidth * *seconds, 4.0) << decayBandName(analysis.bands[b].centreHz) << ": " << *seconds << " s";
                }
    }
    const auto& low = band(analysis, 125.0).channels[0].figures;
    EXPECT_FALSE(low.t20.has_value());
    EXPECT_FALSE(low.t30.has_value());
    EXPECT_TRUE(band(analysis, 4000.0).channels[0].figures.t30.has_value()) << "4 kHz is wide enough";
}

// A figure within reach of the band filter's ringing (bandwidth times T below 16: a 0.15 s decay
// at 125 Hz, whose EDT the filter moves by up to 20 %) is marked, in the table and the JSON, as
// a curved decay is; the same decay at 4 kHz is not.
TEST(DecayAnalysis, FiguresNearTheBandFiltersRingingAreMarked)
{
    const T60s short150ms { 0.15, 0.15, 0.15, 0.15, 0.15, 0.15, 0.15 };
    const auto response = decayingNoise(short150ms, 61);
    const auto analysis = vantrel::decay::analyseImpulseResponse(stereo(response, response), rate);
    for (size_t b = 1; b < analysis.bands.size(); ++b)
        for (const auto& channel : analysis.bands[b].channels)
            for (auto which : { &vantrel::decay::Figures::edt, &vantrel::decay::Figures::t20, &vantrel::decay::Figures::t30 })
                if (const auto seconds = channel.figures.*which)
                {
                    const double bt = vantrel::decay::octaveBandwidthHz(analysis.bands[b].centreHz) * *seconds;
                    EXPECT_EQ(channel.figures.isNearFilterRinging(seconds), bt < 16.0)
                        << decayBandName(analysis.bands[b].centreHz) << ": " << *seconds << " s";
                }
    const auto& low = band(analysis, 125.0).channels[0].figures;
    ASSERT_TRUE(low.edt.has_value());
    EXPECT_TRUE(low.isNearFilterRinging(low.edt));
    const auto& high = band(analysis, 4000.0).channels[0].figures;
    EXPECT_FALSE(high.isNearFilterRinging(high.edt));
    EXPECT_FALSE(band(analysis, 0.0).channels[0].figures.isNearFilterRinging(0.15)) << "broadband has no band filter";

    const auto table = formatDecayTable(analysis);
    const auto lowRow = table.fromFirstOccurrenceOf("\n125 Hz", false, false).upToFirstOccurrenceOf("\n", false, false);
    EXPECT_TRUE(lowRow.contains("~")) << table;
    EXPECT_TRUE(table.contains("band filter's own ringing")) << table;
    const auto json = juce::JSON::parse(formatDecayJson(analysis, "short", responseSeconds, {}));
    EXPECT_TRUE((bool) json["bands"][1]["channels"][0]["edtNearFilterRinging"]);
    EXPECT_FALSE((bool) json["bands"][6]["channels"][0]["edtNearFilterRinging"]);
}

// A response cut into silence once it has fallen 25 dB has no floor beneath its end: its range
// is what the decay covers down to the cut, so T20 and T30 are not measurable, and its EDT, the
// curve integrated as it is (no "floor" taken off, which would be the decay itself and bend the
// curve down: 7 % short at 1 kHz), reads the uncut response's within 3 %.
TEST(DecayAnalysis, ResponseCutAt25DbKeepsItsEarlyDecayTimeOnly)
{
    const T60s even { 1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2 };
    const auto whole = decayingNoise(even, 71);
    auto cut = whole;
    const auto cutAt = (size_t) (25.0 / 60.0 * 1.2 * rate);
    std::fill(cut.begin() + (long) cutAt, cut.end(), 0.0);

    const auto wholeAnalysis = vantrel::decay::analyseImpulseResponse(stereo(whole, whole), rate);
    const auto cutAnalysis = vantrel::decay::analyseImpulseResponse(stereo(cut, cut), rate);
    for (size_t b = 0; b < cutAnalysis.bands.size(); ++b)
    {
        SCOPED_TRACE(decayBandName(cutAnalysis.bands[b].centreHz));
        const auto& channel = cutAnalysis.bands[b].channels[0];
        EXPECT_NEAR(channel.dynamicRangeDb, 25.0, 5.0);
        EXPECT_FALSE(channel.figures.t20.has_value());
        EXPECT_FALSE(channel.figures.t30.has_value());
        expectNear(channel.figures.edt, *wholeAnalysis.bands[b].channels[0].figures.edt, 0.03, "EDT");
    }
}
