#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "framework/lv2/Lv2Product.h"

namespace vantrel
{
class ObloAudioParameter;
class ObloAudioProcessor;
} // namespace vantrel

namespace vantrel::lv2
{
/**
    One LV2 instance: a processor with its parameters as control ports (ports.h gives the
    layout), in the units their value texts show (ObloAudioParameter::getDisplayScale).

    Threads, as LV2 defines them: the constructor, activate, deactivate and restore are never
    called while run() runs (instantiation class), so run() needs no lock against them. save()
    may run beside run(): it reads the parameters' values and the editor size (atomics) and the
    state's names and properties (under the state's lock, which run() never takes), and run()
    writes nothing else that save() reads. run() is the audio thread: it allocates nothing, takes
    no lock and never waits. The editor (UiInstance) runs on the host's UI thread and reaches the
    processor directly; its preset loads swap their values in beside run(), which takes a whole
    state or none of it (PluginState::getSwapSequence).

    Host features are all optional: urid:map enables the state interface, options announce the
    largest block (longer blocks are cut into pieces of that length; without it, maxBlock).
*/
class PluginInstance final
{
public:
    PluginInstance(const Product& product, double sampleRate, const LV2_Feature* const* features);
    ~PluginInstance();

    /** The block the processor is prepared for when the host announces none. */
    static constexpr int defaultMaximumBlock = 4096;

    void connectPort(uint32_t port, void* data) noexcept;
    /** Prepares the processor for the rate and the largest block: every allocation is here. */
    void activate();
    void run(uint32_t numSamples) noexcept;
    void deactivate() noexcept {}

    /** The processor's whole state (its XML tree) as one string property. */
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    /** Loads a state saved by save(), or by the plug-in's earlier JUCE-built LV2. Port values
        the host restores win over the values in the state; an earlier state, saved without
        these ports, keeps its own values until a port moves. A preset's state (stateKeys::
        preset, which the bundle's factory presets carry) is applied as the editor's preset
        menu applies a preset: locked values stay, also against the preset's port values, the
        session switches keep the host's port values (presets carry none for them), and the
        editor shows the preset's name. */
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    ObloAudioProcessor& getProcessor() noexcept { return *processor; }
    int getNumParameters() const noexcept { return (int) parameters.size(); }
    ObloAudioParameter& getParameter(int index) const noexcept { return *parameters[(size_t) index]; }
    int getMaximumBlock() const noexcept { return maximumBlock; }

    /** The editor writes a port value (UI thread): run() takes that value, when it reaches the
        port, as the parameter's own echo rather than a host change, so a value the editor has
        already moved past is never set back. */
    void noteValueWrittenByEditor(int parameterIndex, float portValue) noexcept;

private:
    /** What the next run() does with the control ports before processing. */
    enum class PortSync
    {
        changedOnly, ///< ports that moved since the last run reach their parameters
        all,         ///< every port reaches its parameter (after activate, after a restore)
        adopt,       ///< the ports' values are taken as seen, parameters keep theirs
        preset       ///< all, except that locked parameters adopt the preset's port values
    };

    void applyPortValues(PortSync sync) noexcept;
    /** True when `portValue` is the editor's last write to the port coming back; settles that
        write when the port holds it, or when `portSpeaks` (the port moved, or every port is
        taken now) with another value, the host's, which then wins. */
    bool isEditorsOwnWrite(size_t index, float portValue, bool portSpeaks) noexcept;
    void processPiece(const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    bool restoreState(const juce::String& xmlText);
    bool restoreJuceWrapperState(const juce::String& base64Blob);
    bool restorePreset(const juce::String& xmlText);
    LV2_URID map(const char* uri) const;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const Product product;
    const double sampleRate;
    const LV2_URID_Map* uridMap = nullptr;
    int maximumBlock = defaultMaximumBlock;

    std::unique_ptr<ObloAudioProcessor> processor;
    std::vector<ObloAudioParameter*> parameters;

    std::array<const float*, 2> audioIn {};
    std::array<float*, 2> audioOut {};
    const float* enabledPort = nullptr;
    std::vector<const float*> controlPorts;

    /** Audio thread: each port's value at the last run. */
    std::vector<float> lastPortValues;
    /** Written by the editor (UI thread), read by run(): the last value the editor wrote to
        each port, NaN when none is due. */
    std::unique_ptr<std::atomic<float>[]> editorEchoes;
    /** Written by activate and restore (never concurrent with run), read and reset by run(). */
    std::atomic<PortSync> nextSync { PortSync::all };
    /** Set by activate; the first run() after it restarts the processor at the ports' start
        values (ObloAudioProcessor::restartProcessing, allocation-free), so they are heard from
        the first sample without a ramp. */
    std::atomic<bool> startPending { false };

    /** Written by restore (never concurrent with run), read by run() after a preset's restore:
        whether the user's lock kept the parameter's value through that load. */
    std::vector<bool> lockedAgainstPreset;

    LV2_URID stateKey = 0, presetKey = 0, juceWrapperStateKey = 0, atomString = 0;

    JUCE_DECLARE_NON_COPYABLE(PluginInstance)
};

/** The LV2_Descriptor of a product's plug-in (instantiate, run, state interface ...). */
const LV2_Descriptor* describePlugin(const Product& product);
} // namespace vantrel::lv2
