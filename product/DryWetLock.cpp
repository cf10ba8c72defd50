/*
 * Keeps the Dry/Wet lock as the mix parameter's ID in the state's locked list, and records it in
 * the settings file's attribute; readFrom() sets it at construction and set() changes it later,
 * while isOn() just checks the list.
 */
#include "product/DryWetLock.h"

#include "framework/state/PluginState.h"
#include "product/ReverbParameters.h"

namespace DryWetLock
{
const juce::Identifier settingsAttribute { "DryWetLock" };

namespace
{
void lockInState(vantrel::PluginState& state, bool on)
{
    const auto id = TZ5ParameterIDs::mix.toString();
    if (on)
        state.lockedParameterIDs.addIfNotAlreadyThere(id);
    else
        state.lockedParameterIDs.removeString(id);
}
} // namespace

bool isOn(const vantrel::PluginState& state)
{
    return state.lockedParameterIDs.contains(TZ5ParameterIDs::mix.toString());
}

void readFrom(vantrel::PluginState& state, const juce::XmlElement* settings)
{
    // A missing element and a missing attribute both read as off.
    lockInState(state, settings != nullptr && settings->getBoolAttribute(settingsAttribute, false));
}

bool set(vantrel::PluginState& state, bool on)
{
    lockInState(state, on);
    return state.setSettingsAttribute(settingsAttribute, on);
}
} // namespace DryWetLock
