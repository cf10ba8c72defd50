/*
 * Resolves tz5-render's --preset argument and lists the preset library. applyPresetArgument tries,
 * in turn, an existing file, a library preset found by name with findLibraryPreset, and a factory
 * preset compiled into the product. applyPresetAndSettings runs it and then the --set values, and
 * maps each kind of failure to its exit code.
 */
#include "tools/render/PresetLookup.h"

#include "framework/state/PresetLibrary.h"
#include "product/TZ5FactoryPresets.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/CommandMessages.h"
#include "tools/render/ParameterSettings.h"

std::optional<juce::File> findLibraryPreset(const vantrel::PluginState& state, const juce::String& name)
{
    // Two passes over one listing: an exact name anywhere beats a case-insensitive match earlier
    // in menu order, so "hall" picks "hall" over an earlier "Hall".
    const auto files = vantrel::PresetLibrary::listFolder(state.presetFolder, state.presetExtension).allFiles();
    for (const auto& file : files)
        if (file.getFileNameWithoutExtension() == name)
            return file;
    for (const auto& file : files)
        if (file.getFileNameWithoutExtension().equalsIgnoreCase(name))
            return file;
    return std::nullopt;
}

bool applyPresetArgument(VantrelAlgorithmicReverbAudioProcessor& processor, const juce::File& file,
                         const juce::String& argument, juce::String& error, juce::StringArray* warnings)
{
    auto& state = processor.state;
    // Both lists are emptied first so that no parameter is held back from the preset.
    state.sessionParameterIDs.clear();
    state.lockedParameterIDs.clear();

    if (file.existsAsFile())
        return applyPresetFile(processor, file, error, warnings);
    if (const auto libraryFile = findLibraryPreset(state, argument))
        return applyPresetFile(processor, *libraryFile, error, warnings);

    // A factory preset the user has deleted from the library is still compiled in.
    if (const auto factory = TZ5FactoryPresets::find(argument))
    {
        // A factory preset bypasses applyPresetFile, so it gives no non-number warnings, and its
        // name and bank are set here directly.
        const auto tree = juce::parseXML(juce::String::fromUTF8(factory->data, factory->size));
        state.loadStateXml(tree.get(), vantrel::PluginState::LoadSource::preset);
        state.presetName = factory->name;
        state.bankName = factory->bank;
        return true;
    }

    error = "--preset " + argument + ": no such file, and no preset of that name in "
            + state.presetFolder.getFullPathName() + " or the factory set (tz5-render --list-presets lists them)";
    return false;
}

juce::String describePresetLibrary(const vantrel::PluginState& state)
{
    const auto listing = vantrel::PresetLibrary::listFolder(state.presetFolder, state.presetExtension);
    juce::String text;
    for (const auto& bank : listing.banks)
    {
        text << bank.name << "/\n";
        for (const auto& file : bank.files)
            text << "  " << file.getFileNameWithoutExtension() << "\n";
    }
    for (const auto& file : listing.rootFiles)
        text << file.getFileNameWithoutExtension() << "\n";
    return text;
}

int applyPresetAndSettings(VantrelAlgorithmicReverbAudioProcessor& processor, const RenderOptions& options,
                           juce::String& error, juce::StringArray* warnings)
{
    // A preset failure is a file problem, a --set failure a wrong argument; the preset goes first
    // so --set values override it.
    if (options.preset && ! applyPresetArgument(processor, *options.preset, options.presetArgument, error, warnings))
        return exitCode::fileProblem;
    return applyParameterSettings(processor, options.settings, error) ? exitCode::done : exitCode::wrongArgument;
}
