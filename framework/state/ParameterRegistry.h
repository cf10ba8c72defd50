#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

#include "framework/parameters/ObloAudioParameter.h"

namespace vantrel
{

/**
    The instance's parameters in host order: registration (each handed to the host's list, which
    owns it), lookup by ID with a fallback that is never null, value callbacks, and the refresh
    of listeners and bound controls.

    Threads: registration and callbacks during construction only; lookups from any thread once
    construction is done (the list no longer changes). Refreshes run on the message thread: a
    20 ms timer calls dispatchPendingUpdates(), started when a parameter (or the fallback) first
    gains a listener, a bound control or a user of its juce::Value, so a registry nobody shows
    starts no timer.
*/
class ParameterRegistry
{
public:
    /** Takes the parameter into the host's list, which owns it from then on. */
    using HandToHost = std::function<void(ObloAudioParameter*)>;

    /** `owner` listens to every registered parameter (never to the fallback) until the registry
        goes. */
    ParameterRegistry(HandToHost handToHost, ObloAudioParameter::Listener& owner);
    ~ParameterRegistry();

    /** Hands p to the host's list (the host index is the registration order), keeps it in
        `parameters` and lets the owner listen to it. Construction only. */
    void registerParameter(ObloAudioParameter* p);

    /** Appends a value callback to the parameter with this ID (or to the fallback parameter when
        no registered parameter has it), calls it once at once with the current real value, and
        returns the parameter's index in `parameters` (-1 for the fallback). Construction only. */
    int addParameterCallback(const juce::String& id, std::function<void(float)> callback);

    /** The first registered parameter with this ID, else the fallback parameter. Never null. */
    ObloAudioParameter* findParameter(const juce::String& id) const;

    /** Runs every pending parameter refresh now (listeners, bound controls). Message thread. */
    void dispatchPendingUpdates();

    /** Whether the refresh timer runs. Message thread. */
    bool isRefreshing() const { return refreshTimer.isTimerRunning(); }

    /** Tells the host's listeners (AudioProcessorListener::audioProcessorParameterChanged, no
        gestures) the value of every parameter, or of those in `onlyThese` when given. Never
        re-enters setValue. Not the audio thread. */
    void announceValues(const juce::Array<ObloAudioParameter*>* onlyThese = nullptr);

    /** Registered parameters in host order; not owned. Fixed once construction is done. */
    juce::Array<ObloAudioParameter*> parameters;

private:
    struct RefreshTimer : public juce::Timer
    {
        explicit RefreshTimer(ParameterRegistry& r) : registry(r) {}
        void timerCallback() override { registry.dispatchPendingUpdates(); }
        ParameterRegistry& registry;
    };

    /** Starts the refresh timer unless it runs. Message thread. */
    void startRefreshes();

    HandToHost handToHost;
    ObloAudioParameter::Listener& owner;
    /** Answers lookups of IDs nobody registered; no tree and no host ever sets it. */
    std::unique_ptr<ObloAudioParameter> fallbackParameter;
    RefreshTimer refreshTimer { *this };

    JUCE_DECLARE_NON_COPYABLE(ParameterRegistry)
};

} // namespace vantrel
