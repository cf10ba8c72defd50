/*
 * Keeps the A/B slot that is not current as a settings snapshot, swaps it with the live parameters
 * on request, and writes it to or reads it from a host chunk's tree. An empty snapshot stands for
 * A = B, so otherOrCurrent then returns the live settings. Every member that reads or writes the
 * slot or the B mark holds the state's stateLock.
 */
#include "framework/state/CompareSlots.h"

#include "framework/state/PluginState.h"

namespace vantrel
{

namespace
{
const juce::Identifier currentAttribute { "current" };
const juce::Identifier otherTag { "Other" };
using StateTree::bankAttribute;
using StateTree::modifiedAttribute;
using StateTree::presetAttribute;
} // namespace

CompareSlots::CompareSlots(PluginState& s) : state(s) {}

bool CompareSlots::isBCurrent() const
{
    const juce::ScopedLock sl(state.stateLock);
    return bCurrent;
}

StateSnapshot CompareSlots::otherOrCurrent() const
{
    // Callers hold stateLock. With no stored slot the current settings stand in, so switching
    // while A = B applies the same settings back.
    return other ? *other : StateSnapshot::settingsOf(state);
}

void CompareSlots::switchSlots()
{
    StateSnapshot target;
    {
        const juce::ScopedLock sl(state.stateLock);
        // The target is taken before `other` is overwritten; in the other order the switch would
        // apply the current settings to themselves.
        target = otherOrCurrent();
        other = StateSnapshot::settingsOf(state);
        bCurrent = ! bCurrent;
    }
    // Outside the lock: the edits call into the host, which may be saving on another thread.
    target.applyTo(state, true);
}

void CompareSlots::copyToOther()
{
    const juce::ScopedLock sl(state.stateLock);
    other = StateSnapshot::settingsOf(state);
}

void CompareSlots::writeTo(juce::XmlElement& tree) const
{
    const juce::ScopedLock sl(state.stateLock);
    const auto slot = otherOrCurrent();
    auto* compare = tree.createNewChildElement(elementTag);
    compare->setAttribute(currentAttribute, bCurrent ? "B" : "A");
    auto* element = compare->createNewChildElement(otherTag);
    element->setAttribute(presetAttribute, slot.presetName);
    element->setAttribute(bankAttribute, slot.bankName);
    element->setAttribute(modifiedAttribute, slot.modified);
    // Only indices present in both the slot and the parameter list are written, so a snapshot of
    // another length is cut to the shorter.
    for (size_t i = 0; i < slot.values.size() && i < (size_t) state.parameters.size(); ++i)
        element->setAttribute(juce::Identifier(state.parameters[(int) i]->parameterID), (double) slot.values[i]);
}

void CompareSlots::readFrom(const juce::XmlElement& tree)
{
    const juce::ScopedLock sl(state.stateLock);
    const auto* compare = tree.getChildByName(elementTag);
    const auto* element = compare != nullptr ? compare->getChildByName(otherTag) : nullptr;
    if (element == nullptr)
    {
        // An older chunk: A = B.
        other.reset();
        bCurrent = false;
        return;
    }

    auto slot = StateSnapshot::settingsOf(state);
    slot.presetName = element->getStringAttribute(presetAttribute);
    slot.bankName = element->getStringAttribute(bankAttribute);
    slot.modified = element->getBoolAttribute(modifiedAttribute);
    // Read as the tree's own values are: the slot was saved with them.
    const auto version = tree.getIntAttribute(StateTree::versionAttribute, 0);
    const auto how = state.readingFor(StateTree::LoadSource::host, version);
    const auto values = StateTree::parameterValues(*element, state.parameters, how);
    // The slot starts from the current settings, so parameters beyond the values read keep their
    // current values.
    for (size_t i = 0; i < slot.values.size() && i < values.size(); ++i)
        slot.values[i] = values[i].value;
    other = std::move(slot);
    // Any attribute other than "B", a missing one included, makes A current.
    bCurrent = compare->getStringAttribute(currentAttribute) == "B";
}

} // namespace vantrel
