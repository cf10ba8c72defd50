// The half-band resampler the wet path runs through at 88.2 to 192 kHz, measured with sines: the
// way down and up flat over the audible band, what would fold into it on the way down or mirror
// into it on the way up far below, the delay small, and a stream the same however it is cut.

#include "framework/dsp/HalfBandResampler.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double audibleTopHz = 20000.0;

struct Case
{
    double hostRate;
    int factor;
};
const Case cases[] = { { 88200.0, 2 }, { 96000.0, 2 }, { 176400.0, 4 }, { 192000.0, 4 } };

std::vector<float> sine(double hz, double rate, int numSamples, double amplitude = 0.5)
{
    std::vector<float> s((size_t) numSamples);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) (amplitude * std::sin(2.0 * pi * hz * (double) i / rate));
    return s;
}

/** Amplitude and phase (radians, of a sine) of the component at `hz`, by least squares over
    samples [from, end), and the RMS of what is left once it is taken away. */
struct Fit
{
    double amplitude, phase, residualRms;
};

Fit fitSine(const std::vector<float>& x, double hz, double rate, size_t from)
{
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double w = 2.0 * pi * hz * (double) i / rate, s = std::sin(w), c = std::cos(w);
        ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det; // x ≈ a sin + b cos
    double residual = 0;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double w = 2.0 * pi * hz * (double) i / rate;
        const double r = x[i] - (a * std::sin(w) + b * std::cos(w));
        residual += r * r;
    }
    return { std::hypot(a, b), std::atan2(b, a), std::sqrt(residual / (double) (x.size() - from)) };
}

double rms(const std::vector<float>& x, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt(sum / (double) (x.size() - from));
}

double dB(double ratio) { return 20.0 * std::log10(ratio); }

/** The same signal on both channels down to the low rate, in blocks of 512. */
std::vector<float> down(vantrel::HalfBandResampler& resampler, const std::vector<float>& input)
{
    std::vector<float> low, right((size_t) vantrel::HalfBandResampler::maxLowRateLength),
        left((size_t) vantrel::HalfBandResampler::maxLowRateLength);
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const auto n = (int) std::min<size_t>(512, input.size() - start);
        const auto numLow = resampler.decimate(input.data() + start, input.data() + start, n, left.data(), right.data());
        low.insert(low.end(), left.begin(), left.begin() + numLow);
    }
    return low;
}

/** A low-rate signal up to the host rate: each low-rate block of 128 makes a host block. */
std::vector<float> up(vantrel::HalfBandResampler& resampler, const std::vector<float>& low)
{
    const auto factor = resampler.getFactor();
    std::vector<float> out, left((size_t) (128 * factor)), right((size_t) (128 * factor)), scratch(128 * 4);
    std::vector<float> hostBlock((size_t) (128 * factor), 0.0f);
    for (size_t start = 0; start + 128 <= low.size(); start += 128)
    {
        // The block the host gave is only decimated to keep the pair's count; its values do not matter here.
        resampler.decimate(hostBlock.data(), hostBlock.data(), 128 * factor, scratch.data(), scratch.data());
        resampler.interpolate(low.data() + start, low.data() + start, 128, left.data(), right.data(), 128 * factor);
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

/** Down, unchanged at the low rate, and up again, in host blocks of `blockLength`. */
std::vector<float> roundTrip(vantrel::HalfBandResampler& resampler, const std::vector<float>& input, int blockLength)
{
    std::vector<float> out(input.size());
    std::vector<float> lowLeft((size_t) vantrel::HalfBandResampler::maxLowRateLength), lowRight(lowLeft.size());
    std::vector<float> right(input.size());
    for (size_t start = 0; start < input.size(); start += (size_t) blockLength)
    {
        const auto n = (int) std::min<size_t>((size_t) blockLength, input.size() - start);
        const auto numLow = resampler.decimate(input.data() + start, input.data() + start, n, lowLeft.data(), lowRight.data());
        resampler.interpolate(lowLeft.data(), lowRight.data(), numLow, out.data() + start, right.data() + start, n);
    }
    return out;
}

std::unique_ptr<vantrel::HalfBandResampler> resamplerFor(int factor)
{
    auto r = std::make_unique<vantrel::HalfBandResampler>();
    r->prepare(factor);
    return r;
}
} // namespace

// Down and up again: flat within ±0.1 dB from 20 Hz to 20 kHz (measured: within 10⁻⁶ dB, the
// float rounding), images and rounding noise 100 dB down (measured: 104 dB), and a delay of a
// few host samples at 1 kHz (measured: 7.4 at twice, 20.2 at four times the plates' rate).
TEST(HalfBandResampler, RoundTripIsFlatOverTheAudibleBandWithAFewSamplesOfDelay)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz");
        const auto length = (int) (c.hostRate * 0.25);
        for (double hz : { 20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 19500.0, 20000.0 })
        {
            const auto out = roundTrip(*resamplerFor(c.factor), sine(hz, c.hostRate, length), 512);
            const auto fit = fitSine(out, hz, c.hostRate, (size_t) length / 4);
            EXPECT_NEAR(dB(fit.amplitude / 0.5), 0.0, 0.001) << hz << " Hz";
            EXPECT_LT(dB(fit.residualRms / (0.5 / std::sqrt(2.0))), -100.0) << hz << " Hz: images or noise";
            if (hz == 1000.0)
            {
                const auto delaySamples = -fit.phase / (2.0 * pi * hz) * c.hostRate;
                EXPECT_NEAR(delaySamples, c.factor == 2 ? 7.4 : 20.2, 0.05) << "samples at the host rate";
            }
        }
    }
}

// The way down: a sine that would fold into 0-20 kHz at the low rate comes out at least 100 dB
// down (measured: 104 dB at every rate, the stop band being equiripple).
TEST(HalfBandResampler, WhatWouldFoldIntoTheAudibleBandIsRejected)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz");
        const auto lowRate = c.hostRate / c.factor;
        const auto length = (int) (c.hostRate * 0.1);
        // Every frequency whose alias at the low rate lies in 0-20 kHz, up to the host's Nyquist.
        for (double hz = lowRate - audibleTopHz; hz < c.hostRate / 2; hz += 1000.0)
        {
            const auto folded = std::fmod(hz, lowRate);
            if (std::min(folded, lowRate - folded) > audibleTopHz)
                continue; // folds above 20 kHz
            const auto low = down(*resamplerFor(c.factor), sine(hz, c.hostRate, length));
            EXPECT_LT(dB(rms(low, low.size() / 4) / (0.5 / std::sqrt(2.0))), -100.0) << hz << " Hz";
        }
    }
}

// The way up: a sine in 0-20 kHz at the low rate comes out at the host rate with its mirror
// images at least 100 dB down.
TEST(HalfBandResampler, ImagesOfTheAudibleBandAreRejected)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz");
        const auto lowRate = c.hostRate / c.factor;
        for (double hz : { 50.0, 1000.0, 7000.0, 12000.0, 17000.0, 20000.0 })
        {
            const auto out = up(*resamplerFor(c.factor), sine(hz, lowRate, (int) (lowRate * 0.1)));
            const auto fit = fitSine(out, hz, c.hostRate, out.size() / 4);
            EXPECT_NEAR(dB(fit.amplitude / 0.5), 0.0, 0.001) << hz << " Hz";
            EXPECT_LT(dB(fit.residualRms / fit.amplitude * std::sqrt(2.0)), -100.0) << hz << " Hz";
        }
    }
}

// However a host cuts the stream, the samples are the same; odd lengths leave samples waiting
// for the next block. Factor 1 passes the signal unchanged.
TEST(HalfBandResampler, SameSamplesForEveryBlockLengthAndFactorOnePassesThrough)
{
    std::vector<float> noise(20000);
    juce::Random random(3);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;

    for (int factor : { 2, 4 })
    {
        const auto whole = roundTrip(*resamplerFor(factor), noise, 4096);
        for (int blockLength : { 1, 3, 7, 513, 4095 })
            EXPECT_EQ(roundTrip(*resamplerFor(factor), noise, blockLength), whole) << factor << ", " << blockLength;
    }
    EXPECT_EQ(roundTrip(*resamplerFor(1), noise, 333), noise);
    EXPECT_EQ(roundTrip(*resamplerFor(3), noise, 333), noise) << "an unsupported factor counts as 1";
}

// After reset() (and prepare()) nothing of the earlier signal comes out, and the way up starts
// with its factor − 1 samples of silence again.
TEST(HalfBandResampler, ResetForgetsEverything)
{
    for (int factor : { 2, 4 })
    {
        auto used = resamplerFor(factor);
        roundTrip(*used, sine(19000.0, 96000.0, 1001), 101); // leaves samples waiting on both sides
        used->reset();
        std::vector<float> impulse(300, 0.0f);
        impulse[0] = 1.0f;
        EXPECT_EQ(roundTrip(*used, impulse, 64), roundTrip(*resamplerFor(factor), impulse, 64)) << factor;
    }
}
