#pragma once

// The reverb's per-user folder under the temporary HOME the tests run with.

#include <juce_core/juce_core.h>

namespace tz5test
{
inline juce::File reverbFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Vantrel Audio/TZ5 Reverb");
}

inline juce::File reverbSettingsFile() { return reverbFolder().getChildFile("Settings.txt"); }
} // namespace tz5test
