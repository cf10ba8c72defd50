#pragma once

#include "tools/render/RenderOptions.h"
#include "tools/render/Rendering.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

// The renderer's --set and --preset, applied the way a host restores a project: through the
// parameters' setValue, before prepareToPlay.

/** The parameter with this ID ("size", "mix", ...; case does not matter), or null. */
juce::AudioProcessorParameter* findParameterById(juce::AudioProcessor& processor, const juce::String& id);

/** Reads a --set VALUE for this parameter as a normalised value. A bare number is the host's
    normalised value (0..1); anything else is read by the parameter itself, as a host's typed
    value is (ObloAudioParameter::readValueText): "25ms", "8000hz", "8 khz", "70/30", "on"/"off",
    "60%" (the knob position the percent text shows). None, with `error` set ("--set ID=VALUE:
    why", named after `option`), when the text is not understood or lies outside the parameter's
    range. */
std::optional<float> readSettingValue(juce::AudioProcessorParameter& parameter, const juce::String& id,
                                      const juce::String& value, juce::String& error,
                                      const juce::String& option = "--set");

/** Applies all settings in order. Stops at the first problem (nothing after it is applied). */
bool applyParameterSettings(juce::AudioProcessor& processor, const std::vector<RenderOptions::Setting>& settings,
                            juce::String& error);

/** The --automate changes as parameter changes at sample positions of a render at `sampleRate`,
    sorted by time (changes at the same time keep their order). None, with `error` set, at the
    first change whose parameter or value is not understood. */
std::optional<std::vector<ScheduledChange>> scheduleAutomation(juce::AudioProcessor& processor,
                                                               const std::vector<RenderOptions::Automation>& automation,
                                                               double sampleRate, juce::String& error);

/** Applies a preset file (.tz5) as the editor's preset menu does. A value in it that is no number
    takes the parameter's default, as in the plug-in; each such value adds a line to `warnings`. */
bool applyPresetFile(juce::AudioProcessor& processor, const juce::File& presetFile, juce::String& error,
                     juce::StringArray* warnings = nullptr);

/** Every parameter's name and value text, in host order. */
juce::StringPairArray parameterTexts(juce::AudioProcessor& processor);

/** The texts as the renderer prints them: one indented "Name         text" line each. */
juce::String describeParameterTexts(const juce::StringPairArray& texts);
juce::String describeParameterTexts(juce::AudioProcessor& processor);
