// Every factory preset rings as long at 88.2, 96, 176.4 and 192 kHz as at 44.1 or 48 kHz: T30 of
// each octave band from 125 Hz to 8 kHz within 5 %. The responses are rendered as
// tz5-render --analyse --preset NAME --rate R renders them (processor, fully wet, an impulse in
// both channels), each as long as the preset needs. One test per rate, so CTest runs them side
// by side.
//
// Like is compared with like, so the figures say what the rate does to the reverb:
// - The impulse is at -20 dBFS, and carries the same energy per hertz at every rate (0.1 at the
//   plates' rate, 0.1 × factor at the host rate). The engine's input ladder filters saturate
//   (drive 2 and 3): a full-scale single-sample impulse and the band-limited pulse it becomes at
//   the plates' rate drive them differently, which moves the 125 Hz T30 of the longest presets by
//   up to 6 % at any rate.
// - Both responses are analysed at the host rate, the plates' one brought up by the half-band
//   resampler (flat within 10⁻⁶ dB, images 104 dB down: HalfBandTest). The analysis's band
//   filters are rate-dependent themselves: the same response analysed at 48 and at 96 kHz gives
//   a T30 about 3 % apart at 8 kHz.

#include "framework/dsp/HalfBandResampler.h"
#include "product/HostRateReverb.h"
#include "product/TZ5FactoryPresets.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/DecayAnalysis.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/PresetLookup.h"
#include "tools/render/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr float impulseAtPlatesRate = 0.1f;

/** The preset's response to an impulse of `height` in both channels, fully wet, `seconds` long. */
juce::AudioBuffer<float> impulseResponse(const juce::String& preset, double rate, float height, double seconds)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    prepareLayoutForChannels(processor, 2);
    juce::String error;
    if (! applyPresetArgument(processor, {}, preset, error))
        ADD_FAILURE() << error;
    findParameterById(processor, "mix")->setValue(1.0f);

    juce::AudioBuffer<float> impulse(2, 1);
    impulse.setSample(0, 0, height);
    impulse.setSample(1, 0, height);
    TailRule tail;
    tail.fixedSeconds = seconds;
    return renderThroughProcessor(processor, impulse, rate, 512, tail);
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

/** A response at the plates' rate brought up by `factor`, in blocks as the plug-in runs them. */
juce::AudioBuffer<float> broughtUp(const juce::AudioBuffer<float>& response, int factor)
{
    auto resampler = std::make_unique<vantrel::HalfBandResampler>();
    resampler->prepare(factor);
    constexpr int block = 512;
    const auto numBlocks = response.getNumSamples() / block;
    juce::AudioBuffer<float> up(2, numBlocks * block * factor), unused(2, block * factor);
    for (int b = 0; b < numBlocks; ++b)
    {
        // The pair's way down only keeps the count of samples; what it is given does not matter.
        resampler->decimate(unused.getReadPointer(0), unused.getReadPointer(1), block * factor,
                            unused.getWritePointer(0), unused.getWritePointer(1));
        resampler->interpolate(response.getReadPointer(0, b * block), response.getReadPointer(1, b * block), block,
                               up.getWritePointer(0, b * block * factor), up.getWritePointer(1, b * block * factor),
                               block * factor);
    }
    return up;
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
        auto atPlatesRate = impulseResponse(preset.name, platesRate, impulseAtPlatesRate, 20.0);
        atPlatesRate.setSize(2, samplesNeeded(atPlatesRate, platesRate), true);
        const auto seconds = atPlatesRate.getNumSamples() / platesRate;
        const auto reference = t30PerBand(broughtUp(atPlatesRate, factor), rate);
        const auto measured = t30PerBand(impulseResponse(preset.name, rate, impulseAtPlatesRate * (float) factor, seconds), rate);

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
