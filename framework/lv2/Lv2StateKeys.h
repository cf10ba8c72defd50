#pragma once

#include <juce_core/juce_core.h>

namespace vantrel::lv2
{
/**
    The keys of the plug-in's LV2 state, each a URI below the plug-in's. The plug-in reads them
    and the Turtle writer puts the preset key into the factory presets.
*/
namespace stateKeys
{
/** The whole state tree of a session (saved and restored by the host). */
inline juce::String session(const char* pluginUri) { return juce::String(pluginUri) + "#state"; }

/** A preset's tree, naming the preset (name and bank): applied as the editor's preset menu
    applies a preset, not as a session restore. */
inline juce::String preset(const char* pluginUri) { return juce::String(pluginUri) + "#preset"; }

/** Where JUCE's LV2 wrapper kept the state (base64 of the processor's blob). */
inline juce::String juceWrapper(const char* pluginUri) { return juce::String(pluginUri) + ":StateString"; }
} // namespace stateKeys
} // namespace vantrel::lv2
