#include "framework/state/PresetLibrary.h"

#include <sys/stat.h>

namespace vantrel
{
namespace PresetLibrary
{

namespace
{
juce::Array<juce::File> presetFilesIn(const juce::File& folder, const juce::String& extension)
{
    return folder.findChildFiles(juce::File::findFiles, false, "*." + extension);
}

void addPresetItem(juce::PopupMenu& menu, int itemId, const juce::File& file, const juce::String& currentName)
{
    const auto text = file.getFileNameWithoutExtension();
    menu.addItem(itemId, text, true, text == currentName);
}

// Hidden, and not ending in the preset extension, so a scan never lists it even if a crash
// leaves it behind.
juce::File temporarySibling(const juce::File& target)
{
    for (;;)
    {
        const auto candidate = target.getSiblingFile("." + target.getFileName() + "."
                                                     + juce::String::toHexString(juce::Random::getSystemRandom().nextInt())
                                                     + ".tmp");
        if (! candidate.exists())
            return candidate;
    }
}

bool writeWholeFile(const juce::File& file, const juce::MemoryBlock& bytes)
{
    {
        juce::FileOutputStream out(file);
        if (! out.openedOk())
            return false;
        out.write(bytes.getData(), bytes.getSize());
        out.flush(); // fsync on POSIX
        if (out.getStatus().failed())
            return false;
    }
    // FileOutputStream::flush() does not report a short write (a full disk or a file-size limit
    // can accept only part of the buffer), so check what actually arrived.
    return file.getSize() == (juce::int64) bytes.getSize();
}
} // namespace

juce::Array<juce::File> Listing::allFiles() const
{
    juce::Array<juce::File> files;
    for (const auto& bank : banks)
        files.addArray(bank.files);
    files.addArray(rootFiles);
    return files;
}

Listing listFolder(const juce::File& folder, const juce::String& extension)
{
    Listing listing;
    if (! folder.isDirectory())
        return listing;

    for (const auto& bankFolder : folder.findChildFiles(juce::File::findDirectories, false, "*"))
        listing.banks.add({ bankFolder.getFileName(), presetFilesIn(bankFolder, extension) });

    listing.rootFiles = presetFilesIn(folder, extension);
    return listing;
}

juce::PopupMenu buildBankMenu(const Listing& listing, const juce::String& currentName)
{
    juce::PopupMenu menu;
    int itemId = 1;

    for (const auto& bank : listing.banks)
    {
        juce::PopupMenu bankMenu;
        for (const auto& file : bank.files)
            addPresetItem(bankMenu, itemId++, file, currentName);
        menu.addSubMenu(bank.name, bankMenu);
    }

    for (const auto& file : listing.rootFiles)
        addPresetItem(menu, itemId++, file, currentName);

    return menu;
}

juce::PopupMenu buildFlatMenu(const juce::StringArray& names, const juce::String& currentName)
{
    juce::PopupMenu menu;
    int itemId = 1;
    for (const auto& name : names)
        menu.addItem(itemId++, name, true, name == currentName);
    return menu;
}

juce::File presetFileForChoice(const juce::File& chosen, const juce::String& extension)
{
    // Only a missing extension is added: a dot the user typed belongs to the name ("Snare 2.5s").
    const auto dotExtension = "." + extension;
    if (chosen.getFileName().endsWith(dotExtension))
        return chosen;
    return chosen.getSiblingFile(chosen.getFileName() + dotExtension);
}

bool replacesUnwarnedFile(const juce::File& chosen, const juce::String& extension)
{
    if (chosen == juce::File())
        return false;
    const auto target = presetFileForChoice(chosen, extension);
    return target != chosen && target.existsAsFile();
}

bool replaceFileAtomically(const juce::File& target, const juce::MemoryBlock& bytes)
{
    // Only a regular file, or nothing, is replaced: never a folder, a device or a pipe.
    struct stat status {};
    if (target == juce::File() || (stat(target.getFullPathName().toRawUTF8(), &status) == 0 && ! S_ISREG(status.st_mode)))
        return false;

    const auto temporary = temporarySibling(target);
    if (writeWholeFile(temporary, bytes) && temporary.replaceFileIn(target))
        return true;

    temporary.deleteFile();
    return false;
}

bool writeXmlAtomically(const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo(text, juce::XmlElement::TextFormat());
    return replaceFileAtomically(target, text.getMemoryBlock());
}

} // namespace PresetLibrary
} // namespace vantrel
