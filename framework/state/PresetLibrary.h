#pragma once

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel
{

/**
    The preset library's file logic as plain functions: listing a library folder, building the
    preset menu from a listing, the file a "Save..." choice writes, and replacing a file without
    ever leaving it half written. PluginState's preset and settings operations are built on
    these; the tests call them directly.

    Threads: message thread (or whichever single thread owns the files); file access is
    synchronous.
*/
namespace PresetLibrary
{

/** A direct subfolder of the library and the preset files directly inside it. */
struct Bank
{
    juce::String name;
    juce::Array<juce::File> files;
};

/** A library folder listed one level deep, each folder in the directory's own order. */
struct Listing
{
    juce::Array<Bank> banks;
    juce::Array<juce::File> rootFiles;

    /** Every bank's files in bank order, then the root files: the order of the preset list, and
        so of the menu's item IDs (item ID n stands for allFiles()[n - 1]). */
    juce::Array<juce::File> allFiles() const;
};

/** Lists `folder`: its direct subfolders as banks, and in each bank and in the folder itself the
    files matching "*.<extension>". Nothing is sorted. A folder that does not exist lists empty. */
Listing listFolder(const juce::File& folder, const juce::String& extension);

/** One submenu per bank titled with its name (empty banks keep an empty submenu), then the root
    files; items show the file name without extension, carry IDs 1, 2, 3... in allFiles() order
    and are ticked when their text equals `currentName`. */
juce::PopupMenu buildBankMenu(const Listing& listing, const juce::String& currentName);

/** One flat menu: `names` in order with IDs 1, 2, 3..., ticked when equal to `currentName`. */
juce::PopupMenu buildFlatMenu(const juce::StringArray& names, const juce::String& currentName);

/** The file a "Save..." answer writes: the chosen file with "." + `extension` appended unless
    its name already ends with it (Big.tz5 stays, "Snare 2.5s" becomes "Snare 2.5s.tz5"). */
juce::File presetFileForChoice(const juce::File& chosen, const juce::String& extension);

/** True when saving the "Save..." answer `chosen` would replace an existing file that the dialog
    did not warn about, because the added extension names another file ("Big" when "Big.tz5"
    exists). */
bool replacesUnwarnedFile(const juce::File& chosen, const juce::String& extension);

/** Writes `bytes` to a hidden temporary file beside `target`, checks that every byte reached the
    disk, then renames it over `target`. On any failure the temporary file is removed and
    `target`, if it existed, is left byte for byte as it was. Anything at `target` that is not a
    regular file (a folder, a device, a pipe) is refused. */
bool replaceFileAtomically(const juce::File& target, const juce::MemoryBlock& bytes);

/** `xml` as XmlElement::writeTo writes it with a default TextFormat (declaration, CR LF line
    ends), stored with replaceFileAtomically. */
bool writeXmlAtomically(const juce::XmlElement& xml, const juce::File& target);

} // namespace PresetLibrary
} // namespace vantrel
