#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include "framework/state/StateSnapshot.h"

namespace vantrel
{

class PluginState;

/**
    Two complete settings, A and B, to compare: the parameters hold the current slot's, and this
    keeps the other's (every parameter's value and the preset's names and mark). The session
    switches (bypass) belong to neither. A new instance starts with A = B.

    The host chunk carries the other slot as a child <Compare current="A|B"> of the state tree
    holding an <Other> element with the tree's own attributes (preset, bank, each parameter ID);
    a chunk without it opens as A = B. Presets never carry it.

    Threads: switching and copying run on the message thread; writeTo and readFrom on the thread
    the host saves or restores on. All of them hold the state's stateLock.
*/
class CompareSlots
{
public:
    explicit CompareSlots(PluginState& state);

    /** True while B is the current slot. Any thread. */
    bool isBCurrent() const;

    /** Keeps the current settings as the current slot's, sets the other slot's (each changed
        parameter as a user edit the host records) and makes it current. Message thread. */
    void switchSlots();

    /** The other slot takes the current settings. Message thread. */
    void copyToOther();

    /** Adds the <Compare> element to a host chunk's tree. */
    void writeTo(juce::XmlElement& tree) const;

    /** After a host restore of `tree`: reads the other slot back as the tree's own values are
        read (StateTree::parameterValues: clamped, a missing or non-number value restores the
        default); A = B when the tree has none. */
    void readFrom(const juce::XmlElement& tree);

    static constexpr const char* elementTag = "Compare";

private:
    StateSnapshot otherOrCurrent() const;

    PluginState& state;
    /** Guarded by the state's stateLock. Empty: the other slot equals the current one. */
    std::optional<StateSnapshot> other;
    bool bCurrent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CompareSlots)
};

} // namespace vantrel
