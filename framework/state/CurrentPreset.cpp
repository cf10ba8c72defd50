/*
 * Holds the preset's names and a failed load's file name under the shared state lock, and the
 * modified mark as an atomic. Each change triggers an async update, so the listeners are told once
 * on the message thread for any number of changes in between.
 */
#include "framework/state/CurrentPreset.h"

namespace vantrel
{

CurrentPreset::CurrentPreset(juce::CriticalSection& stateLock) : lock(stateLock) {}

CurrentPreset::~CurrentPreset()
{
    notifier.cancelPendingUpdate();
}

void CurrentPreset::Notifier::handleAsyncUpdate()
{
    preset.listeners.call([](Listener& l) { l.presetShownChanged(); });
}

juce::String CurrentPreset::getPresetName() const
{
    const juce::ScopedLock sl(lock);
    return presetName;
}

juce::String CurrentPreset::getBankName() const
{
    const juce::ScopedLock sl(lock);
    return bankName;
}

void CurrentPreset::assignNames(const juce::String& preset, const juce::String& bank)
{
    const juce::ScopedLock sl(lock);
    presetName = preset;
    bankName = bank;
    // Any new naming ends the failed-load display, so getPresetNameToShow returns the plain name
    // again.
    failedPresetName.clear();
}

void CurrentPreset::setPresetNames(const juce::String& preset, const juce::String& bank)
{
    assignNames(preset, bank);
    tellListeners();
}

juce::String CurrentPreset::getPresetNameToShow() const
{
    const juce::ScopedLock sl(lock);
    return failedPresetName.isEmpty() ? presetName : failedPresetName + " (cannot load)";
}

void CurrentPreset::markLoadFailed(const juce::File& file)
{
    {
        const juce::ScopedLock sl(lock);
        failedPresetName = file.getFileNameWithoutExtension();
    }
    tellListeners();
}

void CurrentPreset::takeNamesOfLoadedTree(const juce::String& preset, const juce::String& bank)
{
    assignNames(preset, bank);
    setModified(false);
}

void CurrentPreset::setModified(bool isNowModified)
{
    // exchange reads and stores in one step, so only a real change of the mark posts a message:
    // setting it true twice tells the listeners once.
    if (modified.exchange(isNowModified) != isNowModified)
        tellListeners();
}

} // namespace vantrel
