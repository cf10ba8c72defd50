// The per-user settings file of PluginState: productFolder / "Settings.txt", read once while the
// processor is built.

#include "framework/state/PluginState.h"
#include "framework/state/PresetLibrary.h"
#include "framework/state/XmlWellFormed.h"

namespace vantrel
{

namespace
{
juce::File settingsFileIn(const juce::File& productFolder)
{
    return productFolder.getChildFile("Settings.txt");
}
} // namespace

std::unique_ptr<juce::XmlElement> PluginState::readSettings()
{
    const auto file = settingsFileIn(getProductFolder());
    if (! file.existsAsFile())
        writeSettings(juce::XmlElement("Settings"));

    // A file that is not one complete document is left as it is (it may be a hand edit worth
    // repairing) and yields nothing: JUCE's parser alone would accept a file cut short.
    const auto text = file.loadFileAsString();
    auto root = isWellFormedXml(text) ? juce::parseXML(text) : nullptr;
    if (root != nullptr && root->hasAttribute("SkinName"))
        skinName = root->getStringAttribute("SkinName");
    return root;
}

bool PluginState::writeSettings(const juce::XmlElement& tree)
{
    const auto file = settingsFileIn(getProductFolder());
    if (file.isDirectory())
        return false;

    file.getParentDirectory().createDirectory();
    // Written beside the old file and renamed over it, so a failed write keeps the good file.
    return PresetLibrary::writeXmlAtomically(tree, file);
}

bool PluginState::setSettingsAttribute(const juce::Identifier& name, const juce::var& value)
{
    const auto file = settingsFileIn(getProductFolder());
    std::unique_ptr<juce::XmlElement> root;
    if (file.existsAsFile())
    {
        const auto text = file.loadFileAsString();
        root = isWellFormedXml(text) ? juce::parseXML(text) : nullptr;
        if (root == nullptr)
            return false;
    }
    else
    {
        root = std::make_unique<juce::XmlElement>("Settings");
    }

    root->setAttribute(name, value.toString());
    return writeSettings(*root);
}

} // namespace vantrel
