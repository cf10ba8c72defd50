#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vantrel
{

class PluginState;

/** A state's settings at one moment: every parameter's value and what the panel shows of the
    preset. Undo steps and the A/B slots keep them. Message thread (or under stateLock). */
struct StateSnapshot
{
    std::vector<float> values; ///< normalised, in the state's parameter order
    juce::String presetName, bankName;
    bool modified = false;
    /** Where next and previous go on from; only in snapshots taken on the message thread. */
    bool hasPosition = false;
    juce::File presetFile;
    int presetIndex = 0;

    /** The state as it is now, its position in the preset list included. Message thread. */
    static StateSnapshot of(const PluginState& state);

    /** The values, names and mark as they are now, without the position. Any thread. */
    static StateSnapshot settingsOf(const PluginState& state);

    /** Sets each parameter that differs as a user edit, in a gesture of its own, so the host
        records it like a turn of the knob; then the preset's names, mark and position (when it
        has one). With
        `keepSessionParameters` the state's session switches (bypass) stay as they are. */
    void applyTo(PluginState& state, bool keepSessionParameters = false) const;

    bool operator==(const StateSnapshot&) const;
    bool operator!=(const StateSnapshot& other) const { return ! (*this == other); }
};

} // namespace vantrel
