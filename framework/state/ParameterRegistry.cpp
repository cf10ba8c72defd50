/*
 * Keeps the host-ordered parameter list, answers ID lookups with a fallback, and drives one
 * message-thread timer. Any parameter needing refreshes starts the timer through
 * onRefreshesNeeded, and each tick dispatches every parameter's pending update.
 */
#include "framework/state/ParameterRegistry.h"

namespace vantrel
{

namespace
{
constexpr int refreshPeriodMs = 20;
} // namespace

ParameterRegistry::ParameterRegistry(HandToHost hostList, ObloAudioParameter::Listener& listener)
    : handToHost(std::move(hostList)),
      owner(listener),
      fallbackParameter(std::make_unique<ObloAudioParameter>("dummy", "dum", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f))
{
    parameters.ensureStorageAllocated(300);
    // The fallback gets the same hook, so controls bound to an unknown ID are still refreshed.
    fallbackParameter->onRefreshesNeeded = [this] { startRefreshes(); };
}

ParameterRegistry::~ParameterRegistry()
{
    // Stops ticks before the parameters are unhooked, so no dispatch runs during teardown.
    refreshTimer.stopTimer();
    // The parameters outlive the registry (the host's list owns them).
    for (auto* p : parameters)
    {
        p->removeListener(&owner);
        // The hook captures this, and the parameters outlive the registry, so it must not be
        // called afterwards.
        p->onRefreshesNeeded = nullptr;
    }
}

void ParameterRegistry::registerParameter(ObloAudioParameter* p)
{
    // Handed to the host before being appended, so its host index matches its position in
    // parameters.
    handToHost(p);
    parameters.add(p);
    p->addListener(&owner);
    // Only now: the owner's own listening needs no refreshes.
    p->onRefreshesNeeded = [this] { startRefreshes(); };
}

int ParameterRegistry::addParameterCallback(const juce::String& id, std::function<void(float)> callback)
{
    auto* p = findParameter(id);
    p->addValueCallback(callback);
    callback(p->getRealValue());
    // indexOf gives -1 when findParameter returned the fallback.
    return parameters.indexOf(p);
}

ObloAudioParameter* ParameterRegistry::findParameter(const juce::String& id) const
{
    for (auto* p : parameters)
        if (p->parameterID == id)
            return p;
    return fallbackParameter.get();
}

void ParameterRegistry::startRefreshes()
{
    if (! refreshTimer.isTimerRunning())
        refreshTimer.startTimer(refreshPeriodMs);
}

void ParameterRegistry::dispatchPendingUpdates()
{
    for (auto* p : parameters)
        p->dispatchPendingUpdate();
    fallbackParameter->dispatchPendingUpdate();
}

void ParameterRegistry::announceValues(const juce::Array<ObloAudioParameter*>* onlyThese)
{
    for (auto* p : onlyThese != nullptr ? *onlyThese : parameters)
        p->sendValueChangedMessageToListeners(p->getValue());
}

} // namespace vantrel
