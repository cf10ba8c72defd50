/*
 * Renders the reverb's stereo impulse response offline and measures its broadband T30. settingsOf
 * reads engine values from a plugin state, impulseResponse builds a fresh engine from them, feeds
 * it the band-limited impulse and renders the tail in blocks, and broadbandT30 hands the result to
 * the decay analysis.
 */
#include "product/DecayMeasurement.h"

#include "framework/analysis/BandLimitedImpulse.h"
#include "framework/state/PluginState.h"
#include "product/HostRateReverb.h"

namespace DecayMeasurement
{
Settings settingsOf(const vantrel::PluginState& state)
{
    Settings settings {};
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i] = state.findParameter(TZ5EngineParameters::ids[i]->toString())->getRealValue();
    return settings;
}

juce::AudioBuffer<float> impulseResponse(const Settings& settings, double rate, int blockSize,
                                         const std::function<bool()>& keepGoing, double seconds)
{
    // As the processor starts: every setter in order, then the rate.
    auto reverb = std::make_unique<HostRateReverb>();
    TZ5EngineParameters::applyAll(*reverb, settings);
    reverb->setSampleRate(rate);

    // At 48 kHz and 20 s this gives 960001 samples.
    const int length = 1 + (int) std::llround(rate * seconds);
    const auto impulse = vantrel::decay::bandLimitedImpulse(HostRateReverb::engineRateFactor(rate));
    juce::AudioBuffer<float> response(2, length);
    response.clear();
    for (int channel = 0; channel < 2; ++channel)
        response.copyFrom(channel, 0, impulse, channel, 0, juce::jmin(length, impulse.getNumSamples()));

    const juce::ScopedNoDenormals noDenormals; // as the processor runs the engine
    for (int start = 0; start < length; start += blockSize)
    {
        // The check comes before each block, so a stop wastes at most one block of work.
        if (keepGoing && ! keepGoing())
            return {};
        const int n = juce::jmin(blockSize, length - start);
        reverb->processStereo(response.getWritePointer(0, start), response.getWritePointer(1, start), n);
    }
    return response;
}

std::optional<double> broadbandT30(const juce::AudioBuffer<float>& response, double rate)
{
    return vantrel::decay::meanT30(vantrel::decay::analyseImpulseResponse(response, rate), 0.0);
}
} // namespace DecayMeasurement
