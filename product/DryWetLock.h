#pragma once

#include <juce_core/juce_core.h>

namespace vantrel
{
class PluginState;
}

/**
    The Dry/Wet lock: while it is on, loading a preset (menu, previous/next) and Init keep the
    current Dry/Wet value, so a user who runs the reverb fully wet on a bus can browse sounds
    without losing the mix. Host restores still set Dry/Wet. The lock is the user's preference
    across instances: it lives in the settings file (attribute "DryWetLock", absent reads as off)
    and each new instance starts with it. Message thread.
*/
namespace DryWetLock
{
/** The settings file's attribute. */
extern const juce::Identifier settingsAttribute;

bool isOn(const vantrel::PluginState& state);

/** Takes the lock from the settings file's root element (null or no attribute: off).
    Construction only. */
void readFrom(vantrel::PluginState& state, const juce::XmlElement* settings);

/** Switches the lock for this instance and records it in the settings file for later ones.
    False when the file could not be written (the lock still holds for this instance). */
bool set(vantrel::PluginState& state, bool on);
} // namespace DryWetLock
