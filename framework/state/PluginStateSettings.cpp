// The per-user settings file of PluginState: productFolder / "Settings.txt", read once while the
// processor is built.

#include "framework/state/PluginState.h"
#include "framework/state/PresetLibrary.h"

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

    // A file that does not parse is left as it is: it may be a user's hand edit worth repairing.
    auto root = juce::XmlDocument(file).getDocumentElement();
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

} // namespace vantrel
