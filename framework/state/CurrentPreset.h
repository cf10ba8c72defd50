#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

#include "framework/core/ReverseListenerList.h"

namespace vantrel
{

/**
    What a panel shows of the current preset: its name and bank, the name of a preset file that
    failed to load, and the mark that the user has changed the sound since the preset loaded.
    Listeners hear of a change on the message thread, once for any number of changes in between.

    Threads: the names are read and written under the lock given to the constructor (the state's
    lock: a host saves on its own thread while the message thread loads and saves presets). The
    mark is atomic. Changes may come from any thread but the audio thread (a change posts a
    message); listeners are added, removed and told on the message thread.
*/
class CurrentPreset
{
public:
    /** Told on the message thread, some time after what a panel shows of the preset has
        changed: its name (a load, a failed preset load, a save, a rename; presetName and bankName
        are final by then) or its modified mark. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetShownChanged() = 0;
    };

    explicit CurrentPreset(juce::CriticalSection& lock);
    ~CurrentPreset();

    juce::String getPresetName() const;
    juce::String getBankName() const;
    /** Sets both names, clears a failed load's mark and tells the listeners. */
    void setPresetNames(const juce::String& preset, const juce::String& bank);
    /** presetName, or "<file name> (cannot load)" after markLoadFailed, until the next naming. */
    juce::String getPresetNameToShow() const;
    /** The preset file `file` could not be loaded: the names stay, the file's name shows. */
    void markLoadFailed(const juce::File& file);
    /** A loaded tree names the preset: the names it carries (empty when it lacks them), no
        failed load, no mark. The listeners are told by the caller's tellListeners once the
        whole load is done. */
    void takeNamesOfLoadedTree(const juce::String& preset, const juce::String& bank);

    bool isModified() const noexcept { return modified.load(); }
    /** Sets or clears the mark; a change reaches the listeners. */
    void setModified(bool isNowModified);

    /** Appends unless present; removed before it goes. Message thread. */
    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }
    /** Tells the listeners, on the message thread, that what shows may have changed. */
    void tellListeners() { notifier.triggerAsyncUpdate(); }

    /** Guarded by the lock wherever another thread may run. */
    juce::String presetName { "Init" };
    juce::String bankName { "Arps" };

private:
    struct Notifier : public juce::AsyncUpdater
    {
        explicit Notifier(CurrentPreset& p) : preset(p) {}
        void handleAsyncUpdate() override;
        CurrentPreset& preset;
    };

    /** Both names, and no failed load. */
    void assignNames(const juce::String& preset, const juce::String& bank);

    juce::CriticalSection& lock;
    /** Guarded by the lock. */
    juce::String failedPresetName;
    std::atomic<bool> modified { false };
    /** Message thread only. */
    ReverseListenerList<Listener> listeners;
    Notifier notifier { *this };

    JUCE_DECLARE_NON_COPYABLE(CurrentPreset)
};

} // namespace vantrel
