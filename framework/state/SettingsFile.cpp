#include "framework/state/SettingsFile.h"

#include "framework/state/PresetLibrary.h"
#include "framework/state/StateFiles.h"

namespace vantrel
{

namespace
{
constexpr const char* rootTag = "Settings";
} // namespace

SettingsFile::SettingsFile(const juce::File& productFolder) : file(productFolder.getChildFile("Settings.txt")) {}

std::unique_ptr<juce::XmlElement> SettingsFile::read() const
{
    if (! file.existsAsFile())
        write(juce::XmlElement(rootTag));

    // A file that is not one complete document, or no regular file of sensible size, is left as
    // it is and yields nothing.
    juce::String problem;
    return StateFiles::readXml(file, problem);
}

bool SettingsFile::write(const juce::XmlElement& tree) const
{
    if (file.isDirectory())
        return false;

    file.getParentDirectory().createDirectory();
    // Written beside the old file and renamed over it, so a failed write keeps the good file.
    return PresetLibrary::writeXmlAtomically(tree, file);
}

bool SettingsFile::setAttribute(const juce::Identifier& name, const juce::var& value) const
{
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
        root = std::make_unique<juce::XmlElement>(rootTag);
    }

    root->setAttribute(name, value.toString());
    return write(*root);
}

} // namespace vantrel
