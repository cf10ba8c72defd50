#pragma once

#include "framework/state/FactoryPresets.h"

/** The reverb's factory presets: the files of assets/presets/<Bank>/<Name>.tz5, compiled in. */
namespace TZ5FactoryPresets
{
/** Every compiled-in preset, in the order the build lists them (empty in a build without them). */
juce::Array<vantrel::FactoryPresets::Preset> all();

/** The compiled-in preset of that name (case ignored), or none. */
std::optional<vantrel::FactoryPresets::Preset> find(const juce::String& name);
} // namespace TZ5FactoryPresets
