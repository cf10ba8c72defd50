#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/core/SwapSequence.h"
#include "framework/parameters/ObloAudioParameter.h"
#include "framework/state/BPMAndTimeSignature.h"
#include "framework/state/CurrentPreset.h"
#include "framework/state/InstrumentSections.h"
#include "framework/state/ParameterRegistry.h"
#include "framework/state/PresetBrowser.h"
#include "framework/state/StateProperties.h"
#include "framework/state/StateTree.h"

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

    The tree and its load are the state's own job; the others are classes of their own, which it
    composes and forwards to: ParameterRegistry (the parameters, their callbacks and refreshes),
    StateProperties (string properties and named values), CurrentPreset (the preset's names and
    modified mark), PresetBrowser (the preset library, its menu and dialogs), SettingsFile (the
    per-user settings) and InstrumentSections (the instrument products' sections of the tree).
    Members that callers know by name (parameters, presetFiles, sequencer, ...) name the data of
    those classes.

    Threads: createStateXml/loadStateXml/loadFromBinary run on the thread the host saves or
    restores on or on the message thread for preset loads, one at a time (stateLock). A load
    takes no lock the audio thread takes and never suspends processing: it works its values out
    first, then swaps them in inside the swap sequence (getSwapSequence), and a block that meets
    the swap takes none of its values. Listener and control refreshes of the parameters run on the message thread:
    a 20 ms timer calls dispatchPendingUpdates(), started when a parameter first gains a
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

    /** Told on the message thread when what a panel shows of the preset has changed
        (CurrentPreset::Listener): read getPresetNameToShow and isPresetModified. */
    using PresetListener = CurrentPreset::Listener;
    /** A named text saved as an attribute of the tree. */
    using StringProperty = StateProperties::StringProperty;
    /** A preset compiled into the product. */
    using BuiltInPreset = PresetBrowser::BuiltInPreset;
    /** The preset menu and the files its items stand for. */
    using PresetMenu = PresetBrowser::PresetMenu;
    /** Who applies a tree (StateTree::LoadSource): a host restoring its project sets every
        parameter; a preset load leaves the parameters isKeptByPresetLoads names as they are. */
    using LoadSource = StateTree::LoadSource;

    /** Held through every tree load and save (createStateXml, loadStateXml, preset files) and
        around every read and write of presetName, bankName, the string properties (values and
        list) and the failed load's name: a host saves and restores on its own threads while the
        message thread loads and saves presets. Recursive; it also makes loads one at a time, so
        the swap sequence has one writer. The audio thread never takes it. */
    juce::CriticalSection stateLock;

private:
    /** What the state needs of the processor that owns it. */
    struct Owner
    {
        /** Takes the parameters into its host list and hears of every load. */
        juce::AudioProcessor& host;
        /** The processor's conversion of values from trees of PresetVersion 0. */
        std::function<float(const juce::String& parameterID, float value)> convertLegacy;
    };

    explicit PluginState(Owner owner);

    // The jobs the state composes, declared before the members below that name their data.
    Owner owner;
    ParameterRegistry registry;
    StateProperties properties { stateLock };
    CurrentPreset preset { stateLock };
    PresetBrowser browser { *this, preset };
    InstrumentSections sections;

public:
    /** Builds the state of `owner`; call from the processor base's constructor only (it does not
        touch the owner beyond storing what the state needs of it). Defined beside the processor,
        which alone knows how it is one. */
    explicit PluginState(ObloAudioProcessor& owner);
    ~PluginState() override;

    //==============================================================================
    // Parameters (ParameterRegistry). Construction only, except the refreshes.

    void registerParameter(ObloAudioParameter* p) { registry.registerParameter(p); }
    int addParameterCallback(const juce::String& id, std::function<void(float)> callback);
    ObloAudioParameter* findParameter(const juce::String& id) const { return registry.findParameter(id); }
    void attachControl(const juce::String& id, class Knob& knob);
    /** The state's timer calls it every 20 ms; tests and editors may call it to flush at once. */
    void dispatchPendingUpdates() { registry.dispatchPendingUpdates(); }
    bool isRefreshing() const { return registry.isRefreshing(); }

    //==============================================================================
    // String properties and named values (StateProperties).

    void addStringProperty(const juce::String& name, const juce::String& value);
    void setStringProperty(const juce::String& name, const juce::String& value);
    juce::String getStringProperty(const juce::String& name) const;
    StringProperty* findStringProperty(const juce::String& name) const;

    /** The named value holding the editor's current scale: 1.0 until an editor sets it. */
    static const juce::Identifier uiRatio;

    void setNamedValue(const juce::String& name, std::function<double()> provider);
    std::function<double()> getNamedValue(const juce::String& name) const;

    /** Appends unless present. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Appends unless present; removed before it goes. Message thread. */
    void addPresetListener(PresetListener* listener) { preset.addListener(listener); }
    void removePresetListener(PresetListener* listener) { preset.removeListener(listener); }

    //==============================================================================
    // The preset's names (CurrentPreset), read by the thread a host saves on while the message
    // thread loads or saves presets: these take stateLock.

    juce::String getPresetName() const { return preset.getPresetName(); }
    juce::String getBankName() const { return preset.getBankName(); }
    /** Sets both names, clears a failed load's mark and tells the name listeners. */
    void setPresetNames(const juce::String& presetNow, const juce::String& bankNow);
    /** What the panel shows: presetName, or "<file name> (cannot load)" after a preset file
        failed to load, until the next load or save. */
    juce::String getPresetNameToShow() const { return preset.getPresetNameToShow(); }

    //==============================================================================
    /** A new tree describing the instance. */
    std::unique_ptr<juce::XmlElement> createStateXml();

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

    /** Tells the processor's listeners the value of every parameter, or of those in `onlyThese`
        when given (ParameterRegistry::announceValues). Hosts that learn values only this way
        (JUCE's LV2 wrapper) then read them. Not the audio thread. */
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
    bool isPresetModified() const noexcept { return preset.isModified(); }

    /** Sets or clears the mark; a change reaches the preset listeners on the message thread.
        Not for the audio thread (it posts a message). */
    void setPresetModified(bool modified) { preset.setModified(modified); }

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
    juce::Array<ObloAudioParameter*>& parameters { registry.parameters };
    /** From the settings file's SkinName attribute (readSettings). */
    juce::String skinName;
    juce::Array<BuiltInPreset>& builtInPresets { browser.builtInPresets };
    /** Instrument sections (empty in effects); see InstrumentSections. */
    juce::OwnedArray<SampleSlot>& samples { sections.samples };
    bool& fileSlotsInExpansions { sections.fileSlotsInExpansions };
    juce::File makerFolder;
    juce::String& presetExtension { browser.presetExtension };
    bool& skipSequencerOnLoad { sections.skipSequencerOnLoad };
    int presetVersion = 0;
    int loadedPresetVersion = 0;
    juce::String productName;
    Sequencer& sequencer { sections.sequencer };
    juce::OwnedArray<LevelMeter> meters;
    int& currentPresetIndex { browser.currentPresetIndex };
    juce::File& currentPresetFile { browser.currentPresetFile };
    juce::Array<juce::File>& presetFiles { browser.presetFiles };
    std::unique_ptr<ModulationMatrix>& matrix { sections.matrix }; ///< null in effects
    /** Guarded by stateLock wherever another thread may run (see getPresetName). */
    juce::String& presetName { preset.presetName };
    juce::String& bankName { preset.bankName };
    juce::Array<Listener*> listeners;
    juce::File& presetFolder { browser.presetFolder };
    /** Guarded by stateLock wherever another thread may run. */
    juce::OwnedArray<StringProperty>& stringProperties { properties.stringProperties };
    juce::OwnedArray<IntListProperty>& intListProperties { sections.intListProperties };
    juce::OwnedArray<Envelope>& envelopes { sections.envelopes };
    juce::OwnedArray<FileSlot>& fileSlots { sections.fileSlots };
    juce::OwnedArray<ValueArray>& valueArrays { sections.valueArrays };
    juce::OwnedArray<ValueArrayGroup>& valueArrayGroups { sections.valueArrayGroups };

    //==============================================================================
    // Preset library (PresetBrowser). Message thread; file access is synchronous.

    void setPresetLocation(const juce::File& folder, const juce::String& extension);
    void rescanPresets() { browser.rescanPresets(); }
    int findPresetIndex(const juce::File& file) const { return browser.findPresetIndex(file); }
    bool savePresetToFile(const juce::File& file) { return browser.savePresetToFile(file); }
    bool loadPresetFile(const juce::File& file) { return browser.loadPresetFile(file); }
    bool loadPresetTree(const juce::XmlElement& tree) { return browser.loadPresetTree(tree); }
    void writePresetPlace(juce::XmlElement& tree) const { browser.writePresetPlace(tree); }
    void readPresetPlace(const juce::XmlElement& tree) { browser.readPresetPlace(tree); }
    bool loadPresetAtIndex(int index) { return browser.loadPresetAtIndex(index); }
    bool nextPreset() { return browser.nextPreset(); }
    bool previousPreset() { return browser.previousPreset(); }
    PresetMenu createPresetMenu() const { return browser.createPresetMenu(); }
    juce::String presetMenuItemChosen(const juce::Array<juce::File>& menuFiles, int itemId);
    juce::PopupMenu withHistoryItems(const juce::PopupMenu& presets) { return browser.withHistoryItems(presets); }
    void showPresetMenu(juce::Component& anchor, std::function<void(const juce::String&)> onDone);
    juce::File suggestedPresetFile() const { return browser.suggestedPresetFile(); }
    juce::String presetSaveChosen(const juce::File& chosen) { return browser.presetSaveChosen(chosen); }
    void savePresetAs(std::function<void(const juce::String&)> onDone);

    //==============================================================================
    // Settings file (SettingsFile): productFolder / "Settings.txt". Message thread.

    /** SettingsFile::read, taking skinName from the root's SkinName attribute when there is
        one. */
    std::unique_ptr<juce::XmlElement> readSettings();
    bool writeSettings(const juce::XmlElement& tree);
    bool setSettingsAttribute(const juce::Identifier& name, const juce::var& value);

    JUCE_DECLARE_WEAK_REFERENCEABLE(PluginState)

private:
    /** Inside the swap sequence (no lock the audio thread takes, processing never suspended):
        the sections and the parameters take their new values; `changed` collects the parameters
        whose value moved. The loading thread, under stateLock. */
    void swapIn(const juce::XmlElement& tree, const std::vector<StateTree::ParameterValue>& newValues,
                const juce::File& productFolderNow, juce::Array<ObloAudioParameter*>& changed);

    /** Written on the message thread, read from any; swapped under the lock. */
    juce::File productFolder;
    mutable juce::SpinLock productFolderLock;
    /** Written only by swapIn (under stateLock, so one writer at a time); read by the audio
        thread. */
    SwapSequence swapSequence;
    /** Message thread only; made by getEditHistory. */
    std::unique_ptr<EditHistory> editHistory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginState)
};

} // namespace vantrel
