#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vantrel
{
class PluginState;

/**
    Presets that come with the product: ordinary preset files compiled in, written into the
    user's library once, where the menu, previous/next and the banks show them like any other
    file. After that they belong to the user: an edited file is never overwritten and a deleted
    one does not come back.
*/
namespace FactoryPresets
{
/** One compiled-in preset file. */
struct Preset
{
    juce::String bank; ///< the bank folder it goes into
    juce::String name; ///< the file name without extension
    const char* data = nullptr;
    int size = 0;
};

/** The settings file's attribute that records an installation ("1"). */
extern const juce::Identifier installedAttribute;

/** A compiled-in preset file named `fileName` ("Vocal Plate.tz5"): its bank is the tree's
    `bank` attribute. None when the text is not a preset tree with a bank. */
std::optional<Preset> fromFile(const juce::String& fileName, const char* data, int size);

/** The bank folders of `presets`, each once, in order of first appearance. */
juce::StringArray bankNames(const juce::Array<Preset>& presets);

/** Writes `presets` into state.presetFolder (one subfolder per bank) when the settings file
    (its root `settings`, null when unreadable) does not record an installation yet and none of
    their bank folders exists; never replaces an existing file. Records the installation in the
    settings file whenever it was not recorded, and rescans the library after writing. Returns
    the number of files written. Message thread, construction. */
int install(PluginState& state, const juce::Array<Preset>& presets, const juce::XmlElement* settings);
} // namespace FactoryPresets
} // namespace vantrel
