#include "framework/state/PresetBrowser.h"

#include "framework/state/EditHistory.h"
#include "framework/state/PluginState.h"
#include "framework/state/PresetLibrary.h"
#include "framework/state/StateFiles.h"

namespace vantrel
{

namespace
{
// The only diagnostic this product writes: why the last preset file could not be loaded.
void writePresetDebug(const juce::File& productFolder, const juce::String& message)
{
    const auto file = productFolder.getChildFile("Preset Debug.txt");
    if (! file.existsAsFile())
        file.create();
    file.replaceWithText(message, false, false, "\r\n");
}
} // namespace

//==============================================================================
PresetBrowser::PresetBrowser(PluginState& owner, CurrentPreset& shownPreset) : state(owner), shown(shownPreset)
{
    presetFiles.ensureStorageAllocated(500);
}

PresetBrowser::~PresetBrowser() = default;

// Built-in presets are compiled in; their text is trusted to be a state tree.
bool PresetBrowser::loadBuiltInPreset(int index)
{
    const juce::ScopedLock sl(state.stateLock); // values and name change together
    const auto& preset = builtInPresets.getReference(index);
    if (preset.text != nullptr)
        if (auto tree = juce::XmlDocument::parse(juce::String::fromUTF8(preset.text)))
            state.loadStateXml(tree.get(), StateTree::LoadSource::preset);

    shown.setPresetNames(preset.name, shown.getBankName());
    shown.setModified(false);
    return true;
}

// Position p of the combined list: built-in presets first, then presetFiles.
bool PresetBrowser::loadCombinedPosition(int position)
{
    const int builtIns = builtInPresets.size();
    if (position >= builtIns)
        return loadPresetAtIndex(position - builtIns);
    return loadBuiltInPreset(position);
}

// Without a usable current file, next and previous both start the list from its first file.
bool PresetBrowser::loadFirstPresetFile()
{
    currentPresetFile = presetFiles.isEmpty() ? juce::File() : presetFiles.getFirst();
    return loadPresetFile(currentPresetFile);
}

//==============================================================================
void PresetBrowser::setPresetLocation(const juce::File& folder, const juce::String& extension)
{
    if (! folder.isDirectory())
        folder.createDirectory();

    presetExtension = extension;
    presetFolder = folder;
    rescanPresets();
}

void PresetBrowser::rescanPresets()
{
    if (! presetFolder.isDirectory())
        return;

    presetFiles.clearQuick();
    presetFiles.addArray(PresetLibrary::listFolder(presetFolder, presetExtension).allFiles());
}

int PresetBrowser::findPresetIndex(const juce::File& file) const
{
    // By the whole path: banks may hold files of the same name ("Vocal Plate.tz5" in a factory
    // bank and in a bank of the user's), and each is a stop of its own for next and previous.
    const int index = presetFiles.indexOf(file);
    return index < 0 ? -1 : builtInPresets.size() + index;
}

//==============================================================================
bool PresetBrowser::savePresetToFile(const juce::File& file)
{
    const juce::ScopedLock sl(state.stateLock);
    // Built before the names change, so the file records the names current before the save.
    const auto tree = state.createStateXml();
    if (tree == nullptr || ! PresetLibrary::writeXmlAtomically(*tree, file))
        return false;

    rescanPresets();
    currentPresetIndex = findPresetIndex(file);
    currentPresetFile = file;
    shown.setPresetNames(file.getFileNameWithoutExtension(), file.getParentDirectory().getFileName());
    shown.setModified(false);
    return true;
}

bool PresetBrowser::loadPresetFile(const juce::File& file)
{
    if (file == juce::File())
        return false;
    if (! file.existsAsFile())
    {
        shown.markLoadFailed(file);
        return false;
    }

    // Read whole before it is parsed, and parsed from its text alone: presets are shared between
    // users, and a file input source would let a document type declaration pull other local files
    // into the tree. A file cut short would reset every parameter that was cut off.
    juce::String reason;
    const auto tree = StateFiles::readXml(file, reason);
    if (tree == nullptr)
    {
        writePresetDebug(state.getProductFolder(), reason);
        shown.markLoadFailed(file);
        return false;
    }

    // Applying another tree would set nothing yet still rename the preset, showing a name whose
    // sound was never loaded: refuse it like a file that does not parse.
    if (tree->getTagName() != StateTree::rootTag.toString()) // exact, as loadStateXml compares it
    {
        writePresetDebug(state.getProductFolder(), "The root element is not a preset: <" + tree->getTagName()
                                                 + "> instead of <" + StateTree::rootTag.toString() + ">.");
        shown.markLoadFailed(file);
        return false;
    }

    const juce::ScopedLock sl(state.stateLock); // values and name change together
    // A file outside the list has no position: next and previous then start from the first file.
    currentPresetIndex = findPresetIndex(file);
    currentPresetFile = file;
    state.loadStateXml(tree.get(), StateTree::LoadSource::preset);

    // The file's own name and folder win over the names stored inside it.
    shown.setPresetNames(file.getFileNameWithoutExtension(), file.getParentDirectory().getFileName());
    return true;
}

bool PresetBrowser::loadPresetTree(const juce::XmlElement& tree)
{
    if (! tree.hasTagName(StateTree::rootTag.toString()))
        return false;

    const juce::ScopedLock sl(state.stateLock); // values and name change together
    state.loadStateXml(&tree, StateTree::LoadSource::preset);
    const auto file = presetFolder.getChildFile(shown.getBankName())
                          .getChildFile(shown.getPresetName() + "." + presetExtension);
    currentPresetIndex = findPresetIndex(file);
    currentPresetFile = currentPresetIndex >= 0 ? file : juce::File();
    return true;
}

namespace
{
const juce::Identifier presetFileAttribute { "presetFile" };
} // namespace

void PresetBrowser::writePresetPlace(juce::XmlElement& tree) const
{
    const juce::ScopedLock sl(state.stateLock);
    if (shown.isModified())
        tree.setAttribute(StateTree::modifiedAttribute, true);
    if (currentPresetFile.isAChildOf(presetFolder))
        tree.setAttribute(presetFileAttribute,
                          currentPresetFile.getRelativePathFrom(presetFolder).replaceCharacter('\\', '/'));
}

void PresetBrowser::readPresetPlace(const juce::XmlElement& tree)
{
    const juce::ScopedLock sl(state.stateLock);
    shown.setModified(tree.getBoolAttribute(StateTree::modifiedAttribute, false));

    // Looked up in the library's list only: a path from a chunk names no other file.
    const auto path = tree.getStringAttribute(presetFileAttribute);
    const auto file = path.isEmpty() ? juce::File() : presetFolder.getChildFile(path);
    if (const int index = path.isEmpty() ? -1 : findPresetIndex(file); index >= 0)
    {
        currentPresetFile = file;
        currentPresetIndex = index;
    }
}

bool PresetBrowser::loadPresetAtIndex(int index)
{
    if (! juce::isPositiveAndBelow(index, presetFiles.size()))
        return false;
    return loadPresetFile(presetFiles[index]);
}

//==============================================================================
// The index moves before the load, so a file that fails to load still counts as visited.
bool PresetBrowser::nextPreset()
{
    if (! builtInPresets.isEmpty())
    {
        if (currentPresetIndex >= builtInPresets.size() + presetFiles.size() - 1)
            return false;
        return loadCombinedPosition(++currentPresetIndex);
    }

    if (! currentPresetFile.existsAsFile())
        return loadFirstPresetFile();
    if (currentPresetIndex >= presetFiles.size() - 1)
        return false;
    return loadPresetAtIndex(++currentPresetIndex);
}

bool PresetBrowser::previousPreset()
{
    if (! builtInPresets.isEmpty())
    {
        if (currentPresetIndex <= 0)
            return false;
        return loadCombinedPosition(--currentPresetIndex);
    }

    if (! currentPresetFile.existsAsFile())
        return loadFirstPresetFile();
    if (currentPresetIndex <= 0)
        return false;
    return loadPresetAtIndex(--currentPresetIndex);
}

//==============================================================================
PresetBrowser::PresetMenu PresetBrowser::createPresetMenu() const
{
    PresetMenu result;

    if (builtInPresets.isEmpty())
    {
        const auto listing = PresetLibrary::listFolder(presetFolder, presetExtension);
        result.menu = PresetLibrary::buildBankMenu(listing, shown.getPresetName());
        result.files = listing.allFiles();
        return result;
    }

    juce::StringArray names;
    for (const auto& preset : builtInPresets)
        names.add(preset.name);
    for (const auto& file : presetFiles)
        names.add(file.getFileNameWithoutExtension());

    result.menu = PresetLibrary::buildFlatMenu(names, shown.getPresetName());
    result.files = presetFiles;
    return result;
}

juce::String PresetBrowser::presetMenuItemChosen(const juce::Array<juce::File>& menuFiles, int itemId)
{
    const int position = itemId - 1;
    const int builtIns = builtInPresets.size();

    if (position < 0)
        return shown.getPresetName();

    if (position < builtIns)
    {
        loadBuiltInPreset(position);
        currentPresetIndex = position;
    }
    else if (position - builtIns < menuFiles.size())
    {
        // The menu lists the folder as it is now. If that differs from the last scan, the list
        // follows what the user saw, so the item loads the file it names and next and previous
        // continue from its position.
        if (menuFiles != presetFiles)
        {
            presetFiles.clearQuick();
            presetFiles.addArray(menuFiles);
        }
        loadPresetFile(menuFiles[position - builtIns]);
    }

    return shown.getPresetName();
}

void PresetBrowser::showPresetMenu(juce::Component& anchor, std::function<void(const juce::String&)> onDone)
{
    auto presetMenu = createPresetMenu();

    auto finish = [self = juce::WeakReference<PresetBrowser>(this),
                   anchorAlive = juce::Component::SafePointer<juce::Component>(&anchor),
                   files = presetMenu.files,
                   onDone = std::move(onDone)](int itemId)
    {
        if (self == nullptr)
            return;
        // A load from the menu is one step of the user's; a dismissal or an undo item is none.
        auto name = self->shown.getPresetName();
        if (itemId > 0)
            self->state.getEditHistory().performStep([&] {
                name = self->presetMenuItemChosen(files, itemId);
                return "Load " + name;
            });
        if (anchorAlive != nullptr && onDone != nullptr)
            onDone(name);
    };

    auto menu = withHistoryItems(presetMenu.menu);
    menu.setLookAndFeel(&anchor.getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&anchor), std::move(finish));
}

juce::PopupMenu PresetBrowser::withHistoryItems(const juce::PopupMenu& presets)
{
    // The items act themselves and answer the menu with an ID below 1, which loads nothing.
    auto& history = state.getEditHistory();
    juce::PopupMenu menu;
    const auto undoName = history.getUndoName(), redoName = history.getRedoName();
    const juce::WeakReference<PresetBrowser> alive(this);
    menu.addItem(undoName.isEmpty() ? "Undo" : "Undo " + undoName, history.canUndo(), false, [alive] {
        if (alive != nullptr)
            alive->state.getEditHistory().undo();
    });
    menu.addItem(redoName.isEmpty() ? "Redo" : "Redo " + redoName, history.canRedo(), false, [alive] {
        if (alive != nullptr)
            alive->state.getEditHistory().redo();
    });
    if (presets.getNumItems() > 0)
    {
        menu.addSeparator();
        for (juce::PopupMenu::MenuItemIterator items(presets); items.next();)
            menu.addItem(items.getItem());
    }
    return menu;
}

//==============================================================================
juce::File PresetBrowser::suggestedPresetFile() const
{
    return presetFolder.getChildFile(shown.getPresetName() + "." + presetExtension);
}

juce::String PresetBrowser::presetSaveChosen(const juce::File& chosen)
{
    if (chosen == juce::File())
        return shown.getPresetName();

    const auto file = PresetLibrary::presetFileForChoice(chosen, presetExtension);
    return savePresetToFile(file) ? file.getFileNameWithoutExtension() : shown.getPresetName();
}

void PresetBrowser::savePresetAs(std::function<void(const juce::String&)> onDone)
{
    if (saveDialogOpen)
    {
        if (onDone != nullptr)
            onDone(shown.getPresetName());
        return;
    }

    saveChooser = std::make_unique<juce::FileChooser>("Save...", suggestedPresetFile(), "*." + presetExtension, true);
    saveDialogOpen = true;

    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;

    // The chooser belongs to this browser and drops its callback when destroyed, so `this` is
    // valid whenever the callback runs.
    saveChooser->launchAsync(flags, [this, onDone = std::move(onDone)](const juce::FileChooser& chooser)
    {
        saveDialogOpen = false;
        const auto chosen = chooser.getResult();
        const auto answer = [self = juce::WeakReference<PresetBrowser>(this), chosen, onDone](bool save)
        {
            if (self == nullptr)
                return;
            const auto name = save ? self->presetSaveChosen(chosen) : self->shown.getPresetName();
            if (onDone != nullptr)
                onDone(name);
        };

        // The dialog warned about the name typed, not about the file the added extension
        // leads to ("Big" becomes "Big.tz5"): ask before replacing an existing preset.
        if (! PresetLibrary::replacesUnwarnedFile(chosen, presetExtension))
        {
            answer(chosen != juce::File());
            return;
        }

        const auto target = PresetLibrary::presetFileForChoice(chosen, presetExtension);
        juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                         .withIconType(juce::MessageBoxIconType::QuestionIcon)
                                         .withTitle("Save...")
                                         .withMessage("\"" + target.getFileName() + "\" already exists. Replace it?")
                                         .withButton("Replace")
                                         .withButton("Cancel"),
                                     [answer](int result) { answer(result == 1); });
    });
}

} // namespace vantrel
