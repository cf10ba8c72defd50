// The per-user settings file of PluginState: productFolder / "Settings.txt", read once while the
// processor is built.

#include "framework/state/PluginState.h"
#include "framework/state/PresetLibrary.h"
#include "framework/state/StateFiles.h"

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

    // A file that is not one complete document, or no regular file of sensible size, is left as
    // it is (it may be a hand edit worth repairing) and yields nothing.
    juce::String problem;
    auto root = StateFiles::readXml(file, problem);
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
        juce::String problem;
        root = StateFiles::readXml(file, problem);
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
