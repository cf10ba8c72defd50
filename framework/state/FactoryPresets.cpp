#include "framework/state/FactoryPresets.h"

#include "framework/state/PluginState.h"
#include "framework/state/PresetLibrary.h"
#include "framework/state/StateTree.h"
#include "framework/state/XmlWellFormed.h"

namespace vantrel
{
namespace FactoryPresets
{
const juce::Identifier installedAttribute { "FactoryPresets" };

std::optional<Preset> fromFile(const juce::String& fileName, const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return std::nullopt;
    const auto text = juce::String::fromUTF8(data, size);
    juce::String problem;
    const auto tree = parseWholeXml(text, problem);
    if (tree == nullptr || ! tree->hasTagName(StateTree::rootTag.toString()))
        return std::nullopt;

    // A bank name becomes a folder name: it must name one folder directly below the library.
    const auto bank = tree->getStringAttribute(StateTree::bankAttribute);
    if (bank.isEmpty() || bank != juce::File::createLegalFileName(bank) || bank.startsWithChar('.'))
        return std::nullopt;

    return Preset { bank, fileName.upToLastOccurrenceOf(".", false, false), data, size };
}

juce::StringArray bankNames(const juce::Array<Preset>& presets)
{
    juce::StringArray banks;
    for (const auto& preset : presets)
        banks.addIfNotAlreadyThere(preset.bank);
    return banks;
}

int install(PluginState& state, const juce::Array<Preset>& presets, const juce::XmlElement* settings)
{
    if (settings != nullptr && settings->getBoolAttribute(installedAttribute, false))
        return 0;

    // Bank folders that already exist mean an earlier installation (whose record was lost) or
    // the user's own banks of the same name: either way the folder is the user's.
    bool anyBankExists = false;
    for (const auto& bank : bankNames(presets))
        anyBankExists = anyBankExists || state.presetFolder.getChildFile(bank).exists();

    int written = 0;
    if (! anyBankExists && state.presetFolder.isDirectory())
    {
        for (const auto& preset : presets)
        {
            const auto file = state.presetFolder.getChildFile(preset.bank)
                                  .getChildFile(preset.name + "." + state.presetExtension);
            if (file.exists() || ! file.getParentDirectory().createDirectory())
                continue;
            if (PresetLibrary::replaceFileAtomically(file, juce::MemoryBlock(preset.data, (size_t) preset.size)))
                ++written;
        }
        state.rescanPresets();
    }

    state.setSettingsAttribute(installedAttribute, true);
    return written;
}
} // namespace FactoryPresets
} // namespace vantrel
