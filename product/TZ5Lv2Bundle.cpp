/*
 * Supplies what the LV2 bundle generator needs for the reverb. It provides the product record with
 * its plug-in and UI URIs and a factory for the processor. It builds a bundle description from the
 * build's constants and the parameters. It turns each factory preset into the values a preset load
 * sets, plus its state tree as single-line XML.
 */
#include "product/TZ5Lv2Bundle.h"

#include "framework/state/StateTree.h"
#include "product/ReverbParameters.h"
#include "product/TZ5FactoryPresets.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include <limits>

namespace
{
vantrel::ObloAudioProcessor* createReverb()
{
    return new VantrelAlgorithmicReverbAudioProcessor();
}
} // namespace

namespace TZ5Lv2Bundle
{
// The UI URI is the plug-in URI with "#ui" joined on by literal concatenation.
const vantrel::lv2::Product plugin { JucePlugin_LV2URI, JucePlugin_LV2URI "#ui", createReverb };

vantrel::lv2::BundleDescription describe(const juce::String& binaryFileName,
                                         const std::vector<std::unique_ptr<vantrel::ObloAudioParameter>>& parameters)
{
    vantrel::lv2::BundleDescription d(plugin);
    d.name = JucePlugin_Name;
    d.maker = JucePlugin_Manufacturer;
    d.homepage = JucePlugin_ManufacturerWebsite;
    // Proprietary: no licence list has a URI for "all rights reserved" (SPDX names open
    // licences only), so the plug-in names a resource of its own, labelled with the terms of
    // packaging/copyright.
    d.licenceUri = JucePlugin_LV2URI "#licence";
    d.licenceLabel = "Proprietary. All rights reserved, Vantrel Audio: using, copying, modifying or distributing "
                     "the plug-in needs Vantrel Audio's written permission, except as granted by the licence "
                     "that came with your copy.";
    d.binary = binaryFileName;
    d.version = JucePlugin_VersionString;
    d.classes.add("lv2:ReverbPlugin");
    // The description holds raw pointers into the caller's vector, which must outlive it.
    for (const auto& p : parameters)
        d.parameters.push_back(p.get());
    return d;
}

std::vector<vantrel::lv2::BundlePreset> factoryPresets(
    const std::vector<std::unique_ptr<vantrel::ObloAudioParameter>>& parameters)
{
    juce::Array<vantrel::ObloAudioParameter*> list;
    for (const auto& p : parameters)
        list.add(p.get());

    // Read as the editor's preset menu reads the same file.
    namespace StateTree = vantrel::StateTree;
    StateTree::Reading how;
    how.source = StateTree::LoadSource::preset;
    how.keptByPresetLoads = TZ5Parameters::isSessionParameter;
    how.convertLegacy = TZ5Parameters::convertLegacyValue;

    std::vector<vantrel::lv2::BundlePreset> presets;
    for (const auto& file : TZ5FactoryPresets::all())
    {
        // A preset whose text does not parse as XML is skipped without notice.
        const auto tree = juce::parseXML(juce::String::fromUTF8(file.data, file.size));
        if (tree == nullptr)
            continue;
        // A tree without the version attribute reads as version 0.
        how.version = tree->getIntAttribute(StateTree::versionAttribute, 0);
        const auto stateTree = tree->toString(juce::XmlElement::TextFormat().withoutHeader().singleLine());
        vantrel::lv2::BundlePreset preset { file.bank, file.name, {}, stateTree };
        // Parameters the preset does not set stay NaN, so each slot still lines up with
        // `parameters` by index.
        preset.normalisedValues.assign(parameters.size(), std::numeric_limits<float>::quiet_NaN());
        // indexOf finds each slot because `list` holds the same pointers in the same order as
        // `parameters`.
        for (const auto& [parameter, value] : StateTree::parameterValues(*tree, list, how))
            preset.normalisedValues[(size_t) list.indexOf(parameter)] = value;
        presets.push_back(std::move(preset));
    }
    return presets;
}
} // namespace TZ5Lv2Bundle
