// Every factory preset rings as long at 88.2, 96, 176.4 and 192 kHz as at 44.1 or 48 kHz: T30 of
// each octave band from 125 Hz to 8 kHz within 5 %. The responses are those tz5-render --analyse
// --preset NAME --rate R and the editor's readout measure (DecayMeasurement: fully wet, the
// plates' band-limited impulse at every rate), each as long as the preset needs. One test per
// rate, so CTest runs them side by side.
//
// Both responses are analysed at the host rate, the plates' one brought up by the half-band
// resampler (flat within 10⁻⁶ dB, images 104 dB down: HalfBandTest): the analysis's band
// filters are rate-dependent themselves, the same response analysed at 48 and at 96 kHz gives a
// T30 about 3 % apart at 8 kHz.

#include "framework/analysis/BandLimitedImpulse.h"
#include "framework/analysis/DecayAnalysis.h"
#include "framework/dsp/HalfBandResampler.h"
#include "product/DecayMeasurement.h"
#include "product/HostRateReverb.h"
#include "product/TZ5FactoryPresets.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/PresetLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
namespace decay = vantrel::decay;

/** The engine values of a factory preset, fully wet. */
DecayMeasurement::Settings presetSettings(const juce::String& preset)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    juce::String error;
    if (! applyPresetArgument(processor, {}, preset, error))
        ADD_FAILURE() << error;
    findParameterById(processor, "mix")->setValue(1.0f);
    return DecayMeasurement::settingsOf(processor.state);
}

/** Samples until the response has fallen 70 dB below its peak for good, plus 0.3 s: long enough
    for T30 in every band, which needs 45 dB of decay and a floor below it. */
int samplesNeeded(const juce::AudioBuffer<float>& response, double rate)
{
    const auto limit = response.getMagnitude(0, response.getNumSamples()) * std::pow(10.0f, -70.0f / 20.0f);
    int last = response.getNumSamples();
    while (last > 0 && std::abs(response.getSample(0, last - 1)) < limit && std::abs(response.getSample(1, last - 1)) < limit)
        --last;
    return std::min(response.getNumSamples(), last + (int) (0.3 * rate));
}

std::array<double, decay::octaveCentresHz.size()> t30PerBand(const juce::AudioBuffer<float>& response, double rate)
{
    const auto analysis = decay::analyseImpulseResponse(response, rate);
    std::array<double, decay::octaveCentresHz.size()> t30 {};
    for (size_t b = 0; b < t30.size(); ++b)
        t30[b] = decay::meanT30(analysis, decay::octaveCentresHz[b]).value_or(-1.0);
    return t30;
}

/** At `rate`, every factory preset against the rate its plates run at. Prints the figures. */
void expectSameDecaysAsAtThePlatesRate(double rate)
{
#if defined(__SANITIZE_ADDRESS__)
    // Minutes of analysis under the sanitizer; HostRateReverbTest and HalfBandTest run the same
    // code paths there.
    GTEST_SKIP() << "a sound property, measured in the release build";
#endif
    const auto factor = HostRateReverb::engineRateFactor(rate);
    const auto platesRate = rate / factor;
    const auto presets = TZ5FactoryPresets::all();
    ASSERT_GE(presets.size(), 16);
    std::printf("T30 in s, 125 Hz to 8 kHz, at %g Hz (the plates' rate) / at %g Hz:\n", platesRate, rate);
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.name);
        const auto settings = presetSettings(preset.name);
        auto atPlatesRate = DecayMeasurement::impulseResponse(settings, platesRate);
        atPlatesRate.setSize(2, samplesNeeded(atPlatesRate, platesRate), true);
        const auto seconds = atPlatesRate.getNumSamples() / platesRate;
        const auto reference = t30PerBand(decay::broughtUp(atPlatesRate, factor), rate);
        const auto measured = t30PerBand(DecayMeasurement::impulseResponse(settings, rate, DecayMeasurement::defaultBlockSize, {}, seconds), rate);

        std::printf("%-20s", preset.name.toRawUTF8());
        for (size_t b = 0; b < reference.size(); ++b)
        {
            const auto centre = decay::octaveCentresHz[b];
            std::printf(" %5.2f/%5.2f", reference[b], measured[b]);
            ASSERT_GT(reference[b], 0.0) << centre << " Hz not measurable at " << platesRate << " Hz";
            ASSERT_GT(measured[b], 0.0) << centre << " Hz not measurable at " << rate << " Hz";
            EXPECT_NEAR(measured[b] / reference[b], 1.0, 0.05)
                << centre << " Hz: " << measured[b] << " s against " << reference[b] << " s";
        }
        std::printf("  (%.1f s)\n", seconds);
    }
}
} // namespace

TEST(HostRateDecay, FactoryPresetsAt88200RingAsAt44100) { expectSameDecaysAsAtThePlatesRate(88200.0); }
TEST(HostRateDecay, FactoryPresetsAt96000RingAsAt48000) { expectSameDecaysAsAtThePlatesRate(96000.0); }
TEST(HostRateDecay, FactoryPresetsAt176400RingAsAt44100) { expectSameDecaysAsAtThePlatesRate(176400.0); }
TEST(HostRateDecay, FactoryPresetsAt192000RingAsAt48000) { expectSameDecaysAsAtThePlatesRate(192000.0); }

// What the plates receive of the measurement's impulse, taken down by the wet path as at 88.2 to
// 192 kHz: a zero-phase pulse with the energy and, within a few per cent, the peak of the unit
// impulse they receive at their own rate; a one-sample impulse at the host rate reaches them at
// 1 / factor of its level (1 / factor² of its energy), smeared by the filters' phase.
TEST(HostRateDecay, ThePlatesReceiveTheSameImpulseAtEveryRate)
{
    for (const int factor : { 2, 4 })
    {
        SCOPED_TRACE(factor);
        struct Received
        {
            double peak = 0.0, energy = 0.0;
        };
        const auto received = [factor](const juce::AudioBuffer<float>& atHostRate)
        {
            auto resampler = std::make_unique<vantrel::HalfBandResampler>();
            resampler->prepare(factor);
            std::vector<float> left((size_t) atHostRate.getNumSamples()), right(left.size());
            const auto numLow = resampler->decimate(atHostRate.getReadPointer(0), atHostRate.getReadPointer(1),
                                                    atHostRate.getNumSamples(), left.data(), right.data());
            Received result;
            for (int n = 0; n < numLow; ++n)
            {
                result.peak = std::max(result.peak, (double) std::abs(left[(size_t) n]));
                result.energy += (double) left[(size_t) n] * left[(size_t) n];
            }
            return result;
        };
        const auto bandLimited = received(decay::bandLimitedImpulse(factor));
        EXPECT_NEAR(bandLimited.energy, 1.0, 0.01);
        EXPECT_NEAR(bandLimited.peak, 1.0, 0.06);

        juce::AudioBuffer<float> oneSample(2, 512 * factor);
        oneSample.clear();
        oneSample.setSample(0, 0, 1.0f);
        oneSample.setSample(1, 0, 1.0f);
        EXPECT_NEAR(received(oneSample).energy, 1.0 / (factor * factor), 0.05 / (factor * factor));
        std::printf("factor %d: the plates receive a peak of %.3f (one sample at the host rate: %.3f)\n", factor,
                    bandLimited.peak, received(oneSample).peak);
    }
}
