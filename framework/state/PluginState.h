#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/ReverseListenerList.h"
#include "framework/core/SwapSequence.h"
#include "framework/parameters/ObloAudioParameter.h"
#include "framework/state/BPMAndTimeSignature.h"
#include "framework/state/Envelope.h"
#include "framework/state/FileSlot.h"
#include "framework/state/IntListProperty.h"
#include "framework/state/ModulationMatrix.h"
#include "framework/state/SampleSlot.h"
#include "framework/state/Sequencer.h"
#include "framework/state/StateTree.h"
#include "framework/state/ValueArrayGroup.h"

namespace vantrel
{

class ObloAudioProcessor;
class EditHistory;
class LevelMeter; // owned here (meters); fed by the processor, read by the editor

/**
    Everything about a plug-in instance that outlives a block of audio: the registered parameters
    in host order, the current preset's name and bank, named string properties, named values, the
    product's folders, the look and feel and the level meters. Turns all of it into one XML tree
    (root `PluginState`) that is both the host chunk and the preset file format, and loads such a
    tree back.

    Threads: createStateXml/loadStateXml/loadFromBinary run on the thread the host saves or
    restores on or on the message thread for preset loads, one at a time (stateLock). A load
    takes no lock the audio thread takes and never suspends processing: it works its values out
    first, then swaps them in inside the swap sequence (getSwapSequence), and a block that meets
    the swap takes none of its values. Listener and control refreshes of the parameters run on the message thread:
    a 20 ms timer here calls dispatchPendingUpdates(), started when a parameter first gains a
    listener or a bound control (isRefreshing), so a processor nobody shows starts no timer.
*/
class PluginState : public ObloAudioParameter::Listener
{
public:
    /** Told around every tree load, on the loading thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void stateAboutToLoad() {}
        virtual void stateLoaded() = 0;
    };

    /** Told on the message thread, some time after what a panel shows of the preset has
        changed: its name (a load, a failed preset load, a save, a rename; presetName and bankName
        are final by then) or its modified mark. Read getPresetNameToShow and isPresetModified. */
    class PresetListener
    {
    public:
        virtual ~PresetListener() = default;
        virtual void presetShownChanged() = 0;
    };

    /** A named text saved as an attribute of the tree. */
    struct StringProperty
    {
        class Listener
        {
        public:
            virtual ~Listener() = default;
            /** Called on the loading thread when a load sets the property. */
            virtual void stringPropertyChanged(const juce::String& name, const juce::String& newValue) = 0;
        };

        StringProperty(const juce::String& propertyName, const juce::String& initialValue);

        juce::Array<Listener*> listeners;
        const juce::String name;
        juce::String value;
        /** The value it was created with; a tree without the attribute restores it. */
        const juce::String defaultValue;
        const juce::Identifier id;
    };

    /** A preset compiled into the product. */
    struct BuiltInPreset
    {
        juce::String name;
        const char* text = nullptr; ///< zero-terminated XML
    };

    /** Builds the state of `owner`; call from the processor base's constructor only (it does not
        touch the owner beyond storing it). */
    explicit PluginState(ObloAudioProcessor& owner);
    ~PluginState() override;

    //==============================================================================
    /** Hands p to the processor's host parameter list (which owns it from then on; the host index
        is the registration order), keeps it in `parameters` and listens to it. Construction only. */
    void registerParameter(ObloAudioParameter* p);

    /** Appends a value callback to the parameter with this ID (or to the fallback parameter when no
        registered parameter has it), calls it once at once with the current real value, and
        returns the parameter's index in `parameters` (-1 for the fallback). Construction only. */
    int addParameterCallback(const juce::String& id, std::function<void(float)> callback);

    /** The first registered parameter with this ID, else the fallback parameter. Never null. */
    ObloAudioParameter* findParameter(const juce::String& id) const;
    void attachControl(const juce::String& id, class Knob& knob);

    /** Runs every pending parameter refresh now (listeners, bound controls). Message thread.
        The state's timer calls it every 20 ms; tests and editors may call it to flush at once. */
    void dispatchPendingUpdates();

    /** Whether the refresh timer runs: once any parameter has had a listener (besides this
        state), a bound control or a user of its juce::Value. Message thread. */
    bool isRefreshing() const { return refreshTimer.isTimerRunning(); }

    //==============================================================================
    /** Appends a property whose value and default are `value`; an existing property of the same
        name is not looked for. */
    void addStringProperty(const juce::String& name, const juce::String& value);
    /** The first property of that name takes `value` (its default stays); creates one if none. */
    void setStringProperty(const juce::String& name, const juce::String& value);
    /** The first property of that name's value, or an empty string. */
    juce::String getStringProperty(const juce::String& name) const;
    /** The first property of that name, or null. */
    StringProperty* findStringProperty(const juce::String& name) const;

    /** The named value holding the editor's current scale: 1.0 until an editor sets it. */
    static const juce::Identifier uiRatio;

    /** Stores or replaces a named value provider. Message thread. */
    void setNamedValue(const juce::String& name, std::function<double()> provider);
    /** A copy of the provider, empty when no provider has that name. Message thread. */
    std::function<double()> getNamedValue(const juce::String& name) const;

    /** Appends unless present. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Appends unless present; removed before it goes. Message thread. */
    void addPresetListener(PresetListener* listener);
    void removePresetListener(PresetListener* listener);

    //==============================================================================
    // The preset's names, read by the thread a host saves on while the message thread loads
    // or saves presets: these take stateLock.

    juce::String getPresetName() const;
    juce::String getBankName() const;
    /** Sets both names, clears a failed load's mark and tells the name listeners. */
    void setPresetNames(const juce::String& preset, const juce::String& bank);
    /** What the panel shows: presetName, or "<file name> (cannot load)" after a preset file
        failed to load, until the next load or save. */
    juce::String getPresetNameToShow() const;

    /** Held through every tree load and save (createStateXml, loadStateXml, preset files) and
        around every read and write of presetName, bankName, the string properties (values and
        list) and the failed load's name: a host saves and restores on its own threads while the
        message thread loads and saves presets. Recursive; it also makes loads one at a time, so
        the swap sequence has one writer. The audio thread never takes it. */
    juce::CriticalSection stateLock;

    //==============================================================================
    /** A new tree describing the instance. */
    std::unique_ptr<juce::XmlElement> createStateXml();

    /** Who applies a tree (StateTree::LoadSource): a host restoring its project sets every
        parameter; a preset load leaves the parameters isKeptByPresetLoads names as they are. */
    using LoadSource = StateTree::LoadSource;

    /** Applies a tree: names, string properties, every parameter (values out of 0..1 are clamped,
        non-finite ones restore the default); then tells the listeners and the host. The new
        values are worked out first and then swapped in (swapIn) inside the swap sequence; no
        listener runs meanwhile except the instrument sections' own. The audio thread is never
        held out. A null tree or another root tag changes nothing. */
    void loadStateXml(const juce::XmlElement* tree, LoadSource source = LoadSource::host);

    /** Any thread, lock-free. A load's swap is the one stretch in which the parameters hold part
        of one state and part of another. The audio thread brackets its reads of what the
        parameters hand it (the processor's pending values) with the sequence's beginRead() and
        isWhole(): false means a swap began or was under way, and what it read waits for the next
        block. So a block takes a whole state or none of it. */
    const SwapSequence& getSwapSequence() const noexcept { return swapSequence; }

    /** IDs of switches that belong to the session rather than to a sound (bypass): no preset
        load changes them. Set during construction. */
    juce::StringArray sessionParameterIDs;
    /** IDs of parameters the user has locked: preset loads and Init keep their values. Message
        thread. */
    juce::StringArray lockedParameterIDs;

    /** True when a preset load leaves the parameter with this ID as it is. */
    bool isKeptByPresetLoads(const juce::String& parameterID) const;

    /** How this state's loads read the numbers of a tree of PresetVersion `version`: what a
        preset load keeps, the processor's legacy conversion. */
    StateTree::Reading readingFor(LoadSource source, int version);

    /** Tells the processor's listeners (AudioProcessorListener::audioProcessorParameterChanged,
        no gestures) the value of every parameter, or of those in `onlyThese` when given. Hosts
        that learn values only this way (JUCE's LV2 wrapper) then read them. Never re-enters
        setValue. Not the audio thread. */
    void announceParameterValues(const juce::Array<ObloAudioParameter*>* onlyThese = nullptr);

    /** Decodes a host chunk (JUCE's binary XML wrapper) without any lock and applies it with
        loadStateXml. Bytes that are not such a chunk change nothing. */
    void loadFromBinary(const void* data, int sizeInBytes);

    /** The tree inside a host chunk, or null: 8 bytes or fewer, no marker, a declared text length
        of 0 or less, or text that is not one complete XML document. Only the given bytes are
        read, whatever length the chunk declares. */
    static std::unique_ptr<juce::XmlElement> decodeChunk(const void* data, int sizeInBytes);

    //==============================================================================
    /** Installs the look and feel, which the state owns from then on. Message thread. */
    void setLookAndFeel(std::unique_ptr<juce::LookAndFeel> newLookAndFeel);
    juce::LookAndFeel& getLookAndFeel() const noexcept { return *lookAndFeel; }

    /** The product's per-user folder. Safe from any thread. */
    juce::File getProductFolder() const;
    void setProductFolder(const juce::File& folder);

    //==============================================================================
    /** True from the first user edit of a parameter that marks presets (a knob moved in the
        editor) until the next preset load, preset save or host restore. Host automation does not
        set it: automation belongs to the song and plays back every time, so a mark it raised
        would no longer tell the musician that they changed the preset. Any thread. */
    bool isPresetModified() const noexcept { return presetModified.load(); }

    /** Sets or clears the mark; a change reaches the preset listeners on the message thread.
        Not for the audio thread (it posts a message). */
    void setPresetModified(bool modified);

    /** The instance's undo and redo of the user's own changes, created at the first call (after
        every parameter is registered). It outlives editors. Message thread. */
    EditHistory& getEditHistory();

    //==============================================================================
    void parameterChanged(ObloAudioParameter*) override {}
    void contextMenuItemChosen(ObloAudioParameter*, int) override {}
    /** Marks the preset as modified when the parameter's editsMarkPresetModified is set. */
    void parameterEditedByUser(ObloAudioParameter*) override;

    //==============================================================================
    BPMAndTimeSignature tempo;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    /** Registered parameters in host order; not owned. Fixed once construction is done. */
    juce::Array<ObloAudioParameter*> parameters;
    juce::String skinName;
    juce::Array<BuiltInPreset> builtInPresets;
    /** Instrument sections (empty in effects); see each record for its part of the tree. */
    juce::OwnedArray<SampleSlot> samples;
    bool fileSlotsInExpansions = true;
    juce::File makerFolder;
    juce::String presetExtension { "pyrel" };
    bool skipSequencerOnLoad = false;
    int presetVersion = 0;
    int loadedPresetVersion = 0;
    juce::String productName;
    Sequencer sequencer;
    juce::OwnedArray<LevelMeter> meters;
    juce::HashMap<juce::String, std::function<double()>> namedValues { 101 };
    int currentPresetIndex = 0;
    juce::File currentPresetFile;
    juce::Array<juce::File> presetFiles;
    std::unique_ptr<ModulationMatrix> matrix; ///< null in effects
    /** Guarded by stateLock wherever another thread may run (see getPresetName). */
    juce::String presetName { "Init" };
    juce::String bankName { "Arps" };
    juce::Array<Listener*> listeners;
    juce::File presetFolder;
    /** Guarded by stateLock wherever another thread may run. */
    juce::OwnedArray<StringProperty> stringProperties;
    juce::OwnedArray<IntListProperty> intListProperties;
    juce::OwnedArray<Envelope> envelopes;
    juce::OwnedArray<FileSlot> fileSlots;
    juce::OwnedArray<ValueArray> valueArrays;
    juce::OwnedArray<ValueArrayGroup> valueArrayGroups;

    //==============================================================================
    // Preset library: preset files in presetFolder and its direct subfolders (the banks).
    // Message thread; file access is synchronous. Defined in PluginStatePresets.cpp.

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
        separator. Message thread. */
    juce::PopupMenu withHistoryItems(const juce::PopupMenu& presets);

    /** Shows the preset menu (withHistoryItems of createPresetMenu) at `anchor`, in the
        anchor's look and feel, without a modal loop. When the user has chosen or dismissed it,
        loads the choice and calls onDone with presetName. onDone is not called when the anchor
        or this state has been deleted in the meantime. */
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

    //==============================================================================
    // Settings file: productFolder / "Settings.txt". Defined in PluginStateSettings.cpp.

    /** Reads the settings file, creating it with an empty Settings element when it is missing,
        and takes skinName from its SkinName attribute when there is one. Returns the root
        element (any tag), or null when the file cannot be read or is not XML. Message thread. */
    std::unique_ptr<juce::XmlElement> readSettings();

    /** Replaces the settings file with `tree` (written beside it, then renamed, so a good file
        is never lost). A folder of that name is left alone. False when nothing was written. */
    bool writeSettings(const juce::XmlElement& tree);

    /** Sets one attribute of the settings file, keeping every other one; a missing file is
        created first. A file that is not XML (perhaps a hand edit) is left alone: false. */
    bool setSettingsAttribute(const juce::Identifier& name, const juce::var& value);

    /** The open "Save..." dialog, kept alive until it answers. Message thread. */
    std::unique_ptr<juce::FileChooser> saveChooser;
    bool saveDialogOpen = false;
    JUCE_DECLARE_WEAK_REFERENCEABLE(PluginState)

private:
    struct RefreshTimer : public juce::Timer
    {
        explicit RefreshTimer(PluginState& s) : state(s) {}
        void timerCallback() override { state.dispatchPendingUpdates(); }
        PluginState& state;
    };

    /** Carries a change of the preset's name or mark from the thread that made it to the
        preset listeners. */
    struct PresetNotifier : public juce::AsyncUpdater
    {
        explicit PresetNotifier(PluginState& s) : state(s) {}
        void handleAsyncUpdate() override;
        PluginState& state;
    };

    /** Starts the refresh timer unless it runs. Message thread. */
    void startRefreshes();

    /** Inside the swap sequence (no lock the audio thread takes, processing never suspended):
        the sections and the parameters take their new values; `changed` collects the parameters
        whose value moved. The loading thread, under stateLock. */
    void swapIn(const juce::XmlElement& tree, const std::vector<StateTree::ParameterValue>& newValues,
                const juce::File& productFolderNow, juce::Array<ObloAudioParameter*>& changed);
    void markPresetLoadFailed(const juce::File& file);

    ObloAudioProcessor& processor;
    /** Written on the message thread, read from any; swapped under the lock. */
    juce::File productFolder;
    mutable juce::SpinLock productFolderLock;
    std::unique_ptr<ObloAudioParameter> fallbackParameter;
    /** Written on the message thread (edits, preset loads and saves) and by host restores. */
    std::atomic<bool> presetModified { false };
    /** Written only by swapIn (under stateLock, so one writer at a time); read by the audio
        thread. */
    SwapSequence swapSequence;
    RefreshTimer refreshTimer { *this };
    /** Message thread only. */
    ReverseListenerList<PresetListener> presetListeners;
    /** Triggered from the thread that changed the name or the mark (never the audio thread);
        runs on the message thread. */
    PresetNotifier presetNotifier { *this };
    /** Guarded by stateLock. */
    juce::String failedPresetName;
    /** Message thread only; made by getEditHistory. */
    std::unique_ptr<EditHistory> editHistory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginState)
};

} // namespace vantrel
