#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "product/EngineParameters.h"

namespace vantrel
{
class PluginState;
}

/**
    The reverb time (T30) of the current settings, for the value bubble: "Size: 55.6% · 2.4 s".

    It is measured as tz5-render --analyse measures it (DecayMeasurement, docs/presets.md): the
    response of the settings, fully wet, at 44.1 kHz, the mean of the left and right broadband
    T30.

    Threads: asked on the message thread; the measurement runs as a job on a JUCE thread pool of
    one background thread, started once the settings have held still for debounceMs, one at a time, and its figure
    comes back to the message thread, where it is kept per settings. Nothing here touches the
    processor's engine or the audio thread.
*/
class DecayReadout : private juce::Timer
{
public:
    /** Each engine parameter's real value (the parameter's units), in TZ5EngineParameters' order. */
    using Settings = TZ5EngineParameters::Values;

    /** A measured T30 in seconds, or none where the response gives no figure. */
    using Figure = std::optional<double>;

    static constexpr int debounceMs = 150;
    static constexpr double analysisRate = 44100.0;

    /** onFigure: called on the message thread whenever a new figure has arrived. */
    explicit DecayReadout(std::function<void()> onFigure);
    /** Never waits: a measurement under way stops at its next block and posts nothing. */
    ~DecayReadout() override;

    /** The settings the state's parameters hold now. Message thread. */
    static Settings settingsOf(const vantrel::PluginState& state);

    /** The figure of these settings when it is known; otherwise none, and it is measured once the
        settings have held still for debounceMs. Message thread. */
    std::optional<Figure> figureFor(const Settings& settings);

    /** The text the bubble adds: " · 2.4 s", " · n/m" where no figure is possible, empty while
        it is being measured. */
    static juce::String suffixFor(const std::optional<Figure>& figure);

    /** The measurement itself (DecayMeasurement at analysisRate). Any thread; takes about a
        second. `keepGoing` is asked between blocks; when it answers false the measurement stops
        and gives none. */
    static Figure measure(const Settings& settings, const std::function<bool()>& keepGoing = {});

private:
    class Job;

    void timerCallback() override;
    void startMeasuring(const Settings& settings);

    std::function<void()> onFigure;
    /** Message thread only. */
    std::map<Settings, Figure> figures;
    std::optional<Settings> wanted;
    std::optional<Settings> measuring;
    /** Lets a job and the figure it posts find out whether this readout still exists: written
        (cleared) by the destructor on the message thread, read by the job's thread. */
    std::shared_ptr<std::atomic<DecayReadout*>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DecayReadout)
};
