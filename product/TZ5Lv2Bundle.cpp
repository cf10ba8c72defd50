#include "product/TZ5Lv2Bundle.h"

#include "product/ReverbParameters.h"
#include "product/TZ5FactoryPresets.h"

#include <limits>

namespace TZ5Lv2Bundle
{
const char* const uiUri = JucePlugin_LV2URI "#ui";

vantrel::lv2::BundleDescription describe(const juce::String& binaryFileName,
                                         const std::vector<std::unique_ptr<vantrel::ObloAudioParameter>>& parameters)
{
    vantrel::lv2::BundleDescription d;
    d.uri = JucePlugin_LV2URI;
    d.uiUri = uiUri;
    d.name = JucePlugin_Name;
    d.maker = JucePlugin_Manufacturer;
    d.homepage = JucePlugin_ManufacturerWebsite;
    d.binary = binaryFileName;
    d.version = JucePlugin_VersionString;
    d.classes.add("lv2:ReverbPlugin");
    for (const auto& p : parameters)
        d.parameters.push_back(p.get());
    return d;
}

std::vector<vantrel::lv2::BundlePreset> factoryPresets(
    const std::vector<std::unique_ptr<vantrel::ObloAudioParameter>>& parameters)
{
    std::vector<vantrel::lv2::BundlePreset> presets;
    for (const auto& file : TZ5FactoryPresets::all())
    {
        const auto tree = juce::parseXML(juce::String::fromUTF8(file.data, file.size));
        if (tree == nullptr)
            continue;
        vantrel::lv2::BundlePreset preset { file.bank, file.name, {} };
        for (const auto& p : parameters)
        {
            const bool keptByPresets = TZ5Parameters::isSessionParameter(p->parameterID);
            preset.normalisedValues.push_back(
                keptByPresets || ! tree->hasAttribute(p->parameterID)
                    ? std::numeric_limits<float>::quiet_NaN()
                    : juce::jlimit(0.0f, 1.0f, (float) tree->getDoubleAttribute(p->parameterID)));
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}
} // namespace TZ5Lv2Bundle
