#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vantrel
{

/**
    The per-user settings file, "Settings.txt" in the product folder: an XML element of any tag
    whose attributes are the settings. It is never left half written, and a file that is not
    XML (perhaps a hand edit worth repairing) is never replaced.

    Threads: message thread (read once while the processor is built); file access is
    synchronous.
*/
class SettingsFile
{
public:
    explicit SettingsFile(const juce::File& productFolder);

    const juce::File& getFile() const noexcept { return file; }

    /** Reads the file, creating it with an empty Settings element when it is missing. Returns
        the root element (any tag), or null when the file cannot be read or is not XML. */
    std::unique_ptr<juce::XmlElement> read() const;

    /** Replaces the file with `tree` (written beside it, then renamed, so a good file is never
        lost). A folder of that name is left alone. False when nothing was written. */
    bool write(const juce::XmlElement& tree) const;

    /** Sets one attribute, keeping every other one; a missing file is created first. A file
        that is not XML is left alone: false. */
    bool setAttribute(const juce::Identifier& name, const juce::var& value) const;

private:
    juce::File file;
};

} // namespace vantrel
