/*
 * Turns each compiled-in preset resource into a factory preset, named from its source file, and
 * looks presets up by name.
 */
#include "product/TZ5FactoryPresets.h"

#include "TZ5PresetData.h"

namespace TZ5FactoryPresets
{
juce::Array<vantrel::FactoryPresets::Preset> all()
{
    juce::Array<vantrel::FactoryPresets::Preset> presets;
    for (int i = 0; i < TZ5PresetData::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = TZ5PresetData::getNamedResource(TZ5PresetData::namedResourceList[i], size);
        // A resource that fromFile rejects is left out, so the list can be shorter than
        // namedResourceListSize.
        if (auto preset = vantrel::FactoryPresets::fromFile(TZ5PresetData::originalFilenames[i], data, size))
            presets.add(*preset);
    }
    return presets;
}

std::optional<vantrel::FactoryPresets::Preset> find(const juce::String& name)
{
    // Rebuilds the whole list on each call; the first case-insensitive match wins.
    for (const auto& preset : all())
        if (preset.name.equalsIgnoreCase(name))
            return preset;
    return std::nullopt;
}
} // namespace TZ5FactoryPresets
