#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class VantrelAlgorithmicReverbAudioProcessor;

namespace vantrel
{
class PluginState;
}

// tz5-render's --preset NAME and --list-presets: the preset library as the editor's menu shows
// it, and the factory set compiled into the product.

/** The library's file whose name (without extension) is `name`: the first in menu order with
    exactly that name, else the first that matches ignoring case. None when there is none. */
std::optional<juce::File> findLibraryPreset(const vantrel::PluginState& state, const juce::String& name);

/** Applies --preset: `file` when it exists, else the library preset named `argument`, else the
    factory preset of that name. The whole preset applies, Bypass and Dry/Wet included, as when
    a host restores a project: the renderer is not browsing. One line in `error` when nothing
    fits or the file is refused; a line in `warnings` for each value of the file that is no number
    (applyPresetFile). */
bool applyPresetArgument(VantrelAlgorithmicReverbAudioProcessor& processor, const juce::File& file,
                         const juce::String& argument, juce::String& error, juce::StringArray* warnings = nullptr);

/** The library bank by bank ("Bank/" then indented names), then the presets at the top level,
    in the order the editor's menu lists them. */
juce::String describePresetLibrary(const vantrel::PluginState& state);

struct RenderOptions;

/** --preset (when given), then the --set values in order, as a host restoring a project.
    Returns 0 when all applied, else the exit code for the problem described in `error`: 1 when
    the preset cannot be found or read (a file problem), 2 for a --set value. */
int applyPresetAndSettings(VantrelAlgorithmicReverbAudioProcessor& processor, const RenderOptions& options,
                           juce::String& error, juce::StringArray* warnings = nullptr);
