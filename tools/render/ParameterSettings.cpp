#include "tools/render/ParameterSettings.h"

namespace
{
juce::StringArray knownIds(juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            ids.add(withId->paramID);
    return ids;
}

bool isBareNumber(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789.-+eE") && text.containsAnyOf("0123456789");
}
} // namespace

juce::AudioProcessorParameter* findParameterById(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            if (withId->paramID == id)
                return parameter;
    return nullptr;
}

std::optional<float> readSettingValue(juce::AudioProcessorParameter& parameter, const juce::String& id,
                                      const juce::String& value, juce::String& error)
{
    juce::ignoreUnused(parameter);
    if (isBareNumber(value))
    {
        const double v = value.getDoubleValue();
        if (! (v >= 0.0 && v <= 1.0))
        {
            error = "--set " + id + "=" + value + ": a bare number is a normalised value from 0 to 1";
            return std::nullopt;
        }
        return (float) v;
    }
    error = "--set " + id + "=" + value + ": value not understood";
    return std::nullopt;
}

bool applyParameterSettings(juce::AudioProcessor& processor, const std::vector<RenderOptions::Setting>& settings,
                            juce::String& error)
{
    for (const auto& setting : settings)
    {
        auto* parameter = findParameterById(processor, setting.parameterId);
        if (parameter == nullptr)
        {
            error = "--set " + setting.parameterId + "=" + setting.value + ": unknown parameter ID (known: "
                    + knownIds(processor).joinIntoString(" ") + ")";
            return false;
        }
        const auto normalised = readSettingValue(*parameter, setting.parameterId, setting.value, error);
        if (! normalised)
            return false;
        parameter->setValue(*normalised);
    }
    return true;
}

bool applyPresetFile(juce::AudioProcessor&, const juce::File& presetFile, juce::String& error)
{
    // Hook for the preset library: load the file into the plugin state here.
    error = "--preset " + presetFile.getFullPathName() + ": presets are not supported by this build yet";
    return false;
}

juce::String describeParameterTexts(juce::AudioProcessor& processor)
{
    juce::String text;
    for (auto* parameter : processor.getParameters())
        text << "  " << parameter->getName(100) << ": " << parameter->getCurrentValueAsText() << "\n";
    return text;
}
