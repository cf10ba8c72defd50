/*
 * Captures and restores a PluginState's parameter values, preset names and modified mark, and with
 * of also its place in the preset list. settingsOf builds the shared part, and of adds the
 * position to it. applyTo writes a snapshot back, pushing only the parameters whose value differs.
 */
#include "framework/state/StateSnapshot.h"

#include "framework/state/PluginState.h"

namespace vantrel
{

StateSnapshot StateSnapshot::settingsOf(const PluginState& state)
{
    StateSnapshot snapshot;
    snapshot.values.reserve((size_t) state.parameters.size());
    for (auto* p : state.parameters)
        snapshot.values.push_back(p->getValue());
    snapshot.presetName = state.getPresetName();
    snapshot.bankName = state.getBankName();
    snapshot.modified = state.isPresetModified();
    return snapshot;
}

StateSnapshot StateSnapshot::of(const PluginState& state)
{
    auto snapshot = settingsOf(state);
    snapshot.hasPosition = true;
    snapshot.presetFile = state.currentPresetFile;
    snapshot.presetIndex = state.currentPresetIndex;
    return snapshot;
}

void StateSnapshot::applyTo(PluginState& state, bool keepSessionParameters) const
{
    // Stops at the shorter of the two lists, so a snapshot whose value count does not match the
    // parameter count only sets the common prefix.
    for (size_t i = 0; i < values.size() && i < (size_t) state.parameters.size(); ++i)
    {
        auto* p = state.parameters[(int) i];
        if (keepSessionParameters && state.sessionParameterIDs.contains(p->parameterID))
            continue;
        // Values that are unchanged are skipped, so the host sees no gesture for them.
        if (p->getValue() != values[i])
            p->setValueAsUserEdit(values[i]);
    }
    if (hasPosition)
    {
        const juce::ScopedLock sl(state.stateLock);
        state.currentPresetFile = presetFile;
        state.currentPresetIndex = presetIndex;
    }
    if (presetName != state.getPresetName() || bankName != state.getBankName())
        state.setPresetNames(presetName, bankName);
    // Set last, so the mark ends as the snapshot holds it, whatever the edits and renaming above
    // did to it.
    state.setPresetModified(modified);
}

bool StateSnapshot::operator==(const StateSnapshot& other) const
{
    return values == other.values && presetName == other.presetName && bankName == other.bankName
           && modified == other.modified && hasPosition == other.hasPosition && presetFile == other.presetFile
           && presetIndex == other.presetIndex;
}

} // namespace vantrel
