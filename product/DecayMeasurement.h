#pragma once

#include "framework/analysis/DecayAnalysis.h"
#include "product/EngineParameters.h"

#include <functional>

namespace vantrel
{
class PluginState;
}

/**
    The reverb's decay as tz5-render --analyse, the editor's decay readout and docs/presets.md
    give it: one measurement for all three.

    The response: the engine as the processor runs it at `rate` (HostRateReverb, its setters in
    TZ5EngineParameters' order, then the rate), excited in both channels by the band-limited
    impulse of its plates' rate (vantrel::decay::bandLimitedImpulse), 20 s long. The plates thus
    receive the same unit impulse at every host rate: their input filters saturate, so the level
    they receive changes the decay, and a one-sample impulse at 176.4 or 192 kHz would reach them
    at a quarter of the level they receive at 44.1 or 48 kHz. The analysis: vantrel::decay.

    Offline: it allocates and takes about a second per response at 44.1 kHz. Any thread.
*/
namespace DecayMeasurement
{
using Settings = TZ5EngineParameters::Values;

constexpr double responseSeconds = 20.0;
constexpr int defaultBlockSize = 512;

/** The engine values the state's parameters hold now, in their own units. Message thread. */
Settings settingsOf(const vantrel::PluginState& state);

/** The response to the settings at `rate`: stereo, 1 + seconds × rate samples, rendered in
    blocks of `blockSize`. `keepGoing` (when given) is asked between blocks; when it answers false
    the rendering stops and the result is empty. */
juce::AudioBuffer<float> impulseResponse(const Settings& settings, double rate, int blockSize = defaultBlockSize,
                                         const std::function<bool()>& keepGoing = {},
                                         double seconds = responseSeconds);

/** The mean of the left and right broadband T30 of a response; none where there is no figure. */
std::optional<double> broadbandT30(const juce::AudioBuffer<float>& response, double rate);
} // namespace DecayMeasurement
