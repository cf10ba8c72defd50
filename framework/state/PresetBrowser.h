#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "framework/state/CurrentPreset.h"

namespace vantrel
{

class PluginState;

/**
    The preset library as the musician walks it: preset files in presetFolder and its direct
    subfolders (the banks), after any presets compiled into the product; loading, saving,
    stepping to the next or previous preset, the preset menu and the "Save..." dialog. A preset
    file is the state's tree as XML text; the state makes and applies the trees, the browser
    chooses the files and names the preset after them.

    Threads: message thread; file access is synchronous. What a host's thread reads of it
    (writePresetPlace) is read under the state's lock, as every write of the place is made.
*/
class PresetBrowser
{
public:
    /** A preset compiled into the product. */
    struct BuiltInPreset
    {
        juce::String name;
        const char* text = nullptr; ///< zero-terminated XML
    };

    /** Browses for `state`, whose current preset `shown` names. */
    PresetBrowser(PluginState& state, CurrentPreset& shown);
    ~PresetBrowser();

    /** Creates `folder` (with its parents) when missing, stores it and `extension` (without the
        dot, "tz5") as presetFolder and presetExtension, and scans it. */
    void setPresetLocation(const juce::File& folder, const juce::String& extension);

    /** Rebuilds presetFiles: each bank's files, then the root files, in directory order. A
        missing presetFolder leaves the list as it was. */
    void rescanPresets();

    /** Position of `file` in the combined list (built-in presets first), or -1 when the list
        does not hold that very file: files of the same name in other banks are other presets. */
    int findPresetIndex(const juce::File& file) const;

    /** Writes the current tree to `file`, replacing an existing file atomically, rescans, and
        makes it the current preset (its name and folder become presetName and bankName; the
        tree written still holds the previous names). False, with nothing changed on disk or
        here, when writing fails. */
    bool savePresetToFile(const juce::File& file);

    /** Applies a preset file; its file name and folder then become presetName and bankName.
        False, changing nothing, for a missing file, a folder, text that is not XML or a root
        element other than PluginState; the last two write the reason to "Preset Debug.txt" in
        the product folder. A failure with a file given marks it for getPresetNameToShow. */
    bool loadPresetFile(const juce::File& file);

    /** Applies a preset tree that names itself (its preset and bank attributes), one a host
        chose from the presets it lists, as the preset menu applies a file: a preset load whose
        names then show, with the library's file of that name in that bank, when there is one,
        as the place next and previous go on from. False, changing nothing, for another root. */
    bool loadPresetTree(const juce::XmlElement& tree);

    /** Adds to a host chunk's tree what a session keeps of the preset besides its values: the
        modified mark and the current preset file (its path inside presetFolder). Preset files
        never carry them. */
    void writePresetPlace(juce::XmlElement& tree) const;

    /** After a host restore of `tree`: the mark it saved, and the current preset file when the
        library still holds it (next and previous go on from there). A tree without them leaves
        the mark cleared, as the restore left it, and the place as it was. */
    void readPresetPlace(const juce::XmlElement& tree);

    /** loadPresetFile of presetFiles[index]; false for an index outside the list. */
    bool loadPresetAtIndex(int index);

    /** Steps to the next or previous preset, without wrapping around; true when a preset was
        loaded. With no current preset file both load the first file of the list. */
    bool nextPreset();
    bool previousPreset();

    /** The preset menu and the files its items stand for. */
    struct PresetMenu
    {
        juce::PopupMenu menu;
        /** Item ID n above the number of built-in presets B loads files[n - 1 - B]. */
        juce::Array<juce::File> files;
    };

    /** The menu that showPresetMenu shows: without built-in presets one submenu per bank and
        then the root files, listed afresh from presetFolder; items ticked where their text
        equals presetName. */
    PresetMenu createPresetMenu() const;

    /** Carries out the answer `itemId` (0 when dismissed) to a menu whose files were
        `menuFiles` (PresetMenu::files) and returns presetName. When the folder has changed since
        the last scan, presetFiles takes the menu's listing first, so the item loads the file it
        names. */
    juce::String presetMenuItemChosen(const juce::Array<juce::File>& menuFiles, int itemId);

    /** The menu showPresetMenu shows: "Undo <step>" and "Redo <step>" (greyed while there is
        nothing to take back or do again; they act themselves), then `presets` below a
        separator. */
    juce::PopupMenu withHistoryItems(const juce::PopupMenu& presets);

    /** Shows the preset menu (withHistoryItems of createPresetMenu) at `anchor`, in the
        anchor's look and feel, without a modal loop. When the user has chosen or dismissed it,
        loads the choice and calls onDone with presetName. onDone is not called when the anchor
        or this browser has been deleted in the meantime. */
    void showPresetMenu(juce::Component& anchor, std::function<void(const juce::String&)> onDone);

    /** The file "Save..." starts at: presetFolder / (presetName + "." + presetExtension). */
    juce::File suggestedPresetFile() const;

    /** Carries out the "Save..." answer `chosen` (an empty File when cancelled): saves with the
        extension presetExtension added unless the name ends with it, and returns the name to
        show, that is the saved file's name without extension, or presetName when cancelled or
        when the save failed. */
    juce::String presetSaveChosen(const juce::File& chosen);

    /** Opens the "Save..." dialog without a modal loop; once it is answered, does what
        presetSaveChosen does and calls onDone with its result. When the added extension leads
        to an existing file other than the one the dialog warned about, asks before replacing it
        (declined: nothing saved, onDone gets presetName). While a dialog is open, a further call
        opens nothing and calls onDone with presetName at once. */
    void savePresetAs(std::function<void(const juce::String&)> onDone);

    juce::Array<BuiltInPreset> builtInPresets;
    juce::File presetFolder;
    /** Without the dot. */
    juce::String presetExtension { "pyrel" };
    /** The scanned preset files; storage for 500 reserved. */
    juce::Array<juce::File> presetFiles;
    /** Position of the current preset in the combined list (built-in presets first). */
    int currentPresetIndex = 0;
    /** The preset file last loaded or saved. */
    juce::File currentPresetFile;

private:
    bool loadBuiltInPreset(int index);
    bool loadCombinedPosition(int position);
    bool loadFirstPresetFile();

    PluginState& state;
    CurrentPreset& shown;
    /** The open "Save..." dialog, kept alive until it answers. */
    std::unique_ptr<juce::FileChooser> saveChooser;
    bool saveDialogOpen = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PresetBrowser)
    JUCE_DECLARE_NON_COPYABLE(PresetBrowser)
};

} // namespace vantrel
