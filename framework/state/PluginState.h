#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "framework/parameters/ObloAudioParameter.h"
#include "framework/processor/BPMAndTimeSignature.h"
#include "framework/state/Envelope.h"
#include "framework/state/FileSlot.h"
#include "framework/state/IntListProperty.h"
#include "framework/state/ModulationMatrix.h"
#include "framework/state/SampleSlot.h"
#include "framework/state/Sequencer.h"
#include "framework/state/ValueArrayGroup.h"
#include "framework/ui/LevelMeter.h"

namespace vantrel
{

class ObloAudioProcessor;

/**
    Everything about a plug-in instance that outlives a block of audio: the registered parameters
    in host order, the current preset's name and bank, named string properties, named values, the
    product's folders, the look and feel and the level meters. Turns all of it into one XML tree
    (root `PluginState`) that is both the host chunk and the preset file format, and loads such a
    tree back.

    Threads: createStateXml/loadStateXml/loadFromBinary run on the thread the host saves or
    restores on (loadFromBinary under the processor's callback lock) or on the message thread for
    preset loads. Listener and control refreshes of the parameters run on the message thread:
    a 20 ms timer here calls dispatchPendingUpdates().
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

    /** Runs every pending parameter refresh now (listeners, bound controls). Message thread.
        The state's timer calls it every 20 ms; tests and editors may call it to flush at once. */
    void dispatchPendingUpdates();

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

    /** Stores or replaces a named value provider. Message thread. */
    void setNamedValue(const juce::String& name, std::function<double()> provider);
    /** A copy of the provider, empty when no provider has that name. Message thread. */
    std::function<double()> getNamedValue(const juce::String& name) const;

    /** Appends unless present. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    //==============================================================================
    /** A new tree describing the instance. */
    std::unique_ptr<juce::XmlElement> createStateXml();

    /** Applies a tree: names, string properties, every parameter (values out of 0..1 are clamped,
        non-finite ones restore the default), with processing suspended; then tells the listeners
        and the host. A null tree or another root tag changes nothing. */
    void loadStateXml(const juce::XmlElement* tree);

    /** Decodes a host chunk (JUCE's binary XML wrapper) and applies it, holding the processor's
        callback lock throughout. Bytes that are not such a chunk change nothing. */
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

    ObloAudioProcessor& getProcessor() const noexcept { return processor; }

    //==============================================================================
    void parameterChanged(ObloAudioParameter*) override {}
    void contextMenuItemChosen(ObloAudioParameter*, int) override {}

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
    juce::String presetName { "Init" };
    juce::String bankName { "Arps" };
    juce::Array<Listener*> listeners;
    juce::File presetFolder;
    juce::OwnedArray<StringProperty> stringProperties;
    juce::OwnedArray<IntListProperty> intListProperties;
    juce::OwnedArray<Envelope> envelopes;
    juce::OwnedArray<FileSlot> fileSlots;
    juce::OwnedArray<ValueArray> valueArrays;
    juce::OwnedArray<ValueArrayGroup> valueArrayGroups;

private:
    struct RefreshTimer : public juce::Timer
    {
        explicit RefreshTimer(PluginState& s) : state(s) {}
        void timerCallback() override { state.dispatchPendingUpdates(); }
        PluginState& state;
    };

    float valueFromTree(double stored, float fallback, const juce::String& parameterID);
    template <typename Call>
    void callListeners(Call&& call);

    ObloAudioProcessor& processor;
    /** Written on the message thread, read from any; swapped under the lock. */
    juce::File productFolder;
    mutable juce::SpinLock productFolderLock;
    std::unique_ptr<ObloAudioParameter> fallbackParameter;
    RefreshTimer refreshTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginState)
};

} // namespace vantrel
