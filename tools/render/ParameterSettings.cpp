/*
 * Turns the renderer's --set, --preset and --automate options into parameter values on a
 * processor. Each --set or --automate entry goes through resolveSetting, which finds the parameter
 * by its ID ignoring case and has readSettingValue turn the text into a normalised 0..1 value.
 * applyParameterSettings writes these values at once with setValue, while scheduleAutomation turns
 * each entry's seconds into a sample position and sorts the results by time. applyPresetFile hands
 * the file to the plugin state's own loader, then reads the XML again to warn about values that
 * are not numbers. parameterTexts and describeParameterTexts turn the current values back into the
 * lines the renderer prints.
 */
#include "tools/render/ParameterSettings.h"

#include "framework/processor/ObloAudioProcessor.h"
#include "framework/state/StateFiles.h"
#include "product/ReverbParameters.h"

#include <algorithm>
#include <cmath>

namespace
{
// Collects the IDs in host order for the unknown-ID message; a parameter without an ID is left
// out.
juce::StringArray knownIds(juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            ids.add(withId->paramID);
    return ids;
}

// The unit is appended directly after the upper bound, so it carries its own leading space, as in
// " ms".
juce::String rangeText(double low, double high, const char* unit)
{
    return juce::String(low) + " to " + juce::String(high) + unit;
}

/** One line for each value of the preset that is no number (NaN, infinite, beyond a double's
    range), which the state replaces by the parameter's default. */
juce::StringArray valuesReplacedByDefaults(const vantrel::PluginState& state, const juce::File& presetFile)
{
    juce::StringArray lines;
    juce::String problem;
    // The file is read a second time, apart from the state's load; if it cannot be read here, the
    // result is simply no warnings.
    const auto tree = vantrel::StateFiles::readXml(presetFile, problem);
    if (tree == nullptr)
        return lines;
    for (const auto* parameter : state.parameters)
    {
        const auto& id = parameter->parameterID;
        // Only attributes that are present and whose parsed value is NaN or infinite are reported;
        // getCurrentValueAsText then shows the default the state put in their place.
        if (tree->hasAttribute(id) && ! std::isfinite(tree->getDoubleAttribute(id)))
            lines.add("--preset " + presetFile.getFullPathName() + ": " + id + "=\"" + tree->getStringAttribute(id)
                      + "\" is not a number; " + parameter->getName(100) + " takes its default, "
                      + parameter->getCurrentValueAsText());
    }
    return lines;
}
} // namespace

// A linear search in host order that returns the first match ignoring case, so of two IDs
// differing only in case the earlier wins; only parameters with an ID can match.
juce::AudioProcessorParameter* findParameterById(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            if (withId->paramID.equalsIgnoreCase(id))
                return parameter;
    return nullptr;
}

std::optional<float> readSettingValue(juce::AudioProcessorParameter& parameter, const juce::String& id,
                                      const juce::String& rawValue, juce::String& error, const juce::String& option)
{
    // The trimmed text is what gets read, but the prefix repeats rawValue exactly as typed so the
    // message shows what the user gave.
    const auto value = rawValue.trim();
    const auto prefix = option + " " + id + "=" + rawValue + ": ";
    auto fail = [&](const juce::String& why) -> std::optional<float>
    {
        error = prefix + why;
        return std::nullopt;
    };

    // Any text readNumber accepts is taken as the normalised value, so "0.5" gives 0.5 and "25" is
    // refused rather than read as 25 ms; a unit is needed for the parameter's own reading.
    if (const auto bare = readNumber(value, NumberForm::scientific))
    {
        // The negated form also refuses NaN, which fails both comparisons.
        if (! (*bare >= 0.0 && *bare <= 1.0))
            return fail("a bare number is the normalised value, from 0 to 1");
        return (float) *bare;
    }

    // The parameter's own ID: the typed one may differ in case.
    auto* oblo = dynamic_cast<vantrel::ObloAudioParameter*>(&parameter);
    // Only an ObloAudioParameter that TZ5Parameters knows can read texts; every other parameter
    // takes a bare number only.
    const auto* info = oblo != nullptr ? TZ5Parameters::find(oblo->paramID) : nullptr;
    if (info == nullptr || oblo == nullptr)
        return fail("this parameter takes only a normalised number from 0 to 1");

    // Everything but a bare number reads as the parameter's own texts do for a host.
    const auto reading = oblo->readValueText(value);
    // A reading flagged outsideRange, or no reading at all, falls through to the per-kind messages
    // below.
    if (reading && ! reading->outsideRange)
        return reading->normalised;

    const juce::String name = info->name;
    // With a reading the text was well formed but out of range, so the range is named; without one
    // an example of the accepted form is given. For mix, a '/' in the text is taken as a share
    // pair that did not add up.
    switch (info->kind)
    {
        case TZ5ParameterKind::onOff:
            return fail(name + " takes on, off or a number from 0 to 1");

        case TZ5ParameterKind::percent:
            if (reading)
                return fail(name + " goes from 0% to 100%");
            return fail(name + " takes a knob position like 60% or a number from 0 to 1");

        case TZ5ParameterKind::mix:
            if (value.containsChar('/'))
                return fail("the dry and wet shares must add up to 100, like 70/30");
            return fail(name + " takes dry/wet shares like 70/30 or a number from 0 to 1");

        case TZ5ParameterKind::milliSeconds:
            if (reading)
                return fail(name + " goes from " + rangeText(info->min, info->max, " ms"));
            return fail(name + " takes milliseconds like 25ms or a number from 0 to 1");

        case TZ5ParameterKind::frequency:
        case TZ5ParameterKind::invertedFrequency:
            if (reading)
                return fail(name + " goes from " + rangeText(info->min, info->max, " hz"));
            return fail(name + " takes hertz like 8000hz or a number from 0 to 1");
    }
    // Reached only for a kind the switch does not list.
    return fail("value not understood");
}

namespace
{
// A parameter and the normalised value asked for, shared by --set and --automate.
struct ResolvedSetting
{
    juce::AudioProcessorParameter* parameter;
    float normalised;
};

/** The parameter a --set or --automate names and the value it asks for; none, with `error` set
    ("OPTION ID=VALUE: ..."), when either is not understood. */
std::optional<ResolvedSetting> resolveSetting(juce::AudioProcessor& processor, const RenderOptions::Setting& setting,
                                              const juce::String& option, juce::String& error)
{
    auto* parameter = findParameterById(processor, setting.parameterId);
    if (parameter == nullptr)
    {
        // Every known ID is listed so a mistyped one can be corrected from the message alone.
        error = option + " " + setting.parameterId + "=" + setting.value + ": unknown parameter ID (known: "
                + knownIds(processor).joinIntoString(" ") + ")";
        return std::nullopt;
    }
    // readSettingValue sets `error` itself, so a failure is passed on unchanged.
    const auto normalised = readSettingValue(*parameter, setting.parameterId, setting.value, error, option);
    if (! normalised)
        return std::nullopt;
    return ResolvedSetting { parameter, *normalised };
}
} // namespace

// Each setting is resolved and applied before the next is read, so a later --set of the same ID
// overrides an earlier one; on failure the settings before it stay applied.
bool applyParameterSettings(juce::AudioProcessor& processor, const std::vector<RenderOptions::Setting>& settings,
                            juce::String& error)
{
    for (const auto& setting : settings)
    {
        const auto change = resolveSetting(processor, setting, "--set", error);
        if (! change)
            return false;
        change->parameter->setValue(change->normalised);
    }
    return true;
}

bool applyPresetFile(juce::AudioProcessor& processor, const juce::File& presetFile, juce::String& error,
                     juce::StringArray* warnings)
{
    // Only an ObloAudioProcessor has the plugin state a preset loads into.
    auto* oblo = dynamic_cast<vantrel::ObloAudioProcessor*>(&processor);
    if (oblo == nullptr)
    {
        error = "--preset: this processor has no plugin state";
        return false;
    }
    // Checked before loading so a missing file gets its own message instead of the loader's
    // reason.
    if (! presetFile.existsAsFile())
    {
        error = "--preset " + presetFile.getFullPathName() + ": no such file";
        return false;
    }
    // Exactly the editor's load: the file's name becomes the preset name, and a refused file
    // leaves every parameter alone and says why in "Preset Debug.txt".
    if (oblo->state.loadPresetFile(presetFile))
    {
        // Warnings are gathered only after a successful load, and only when the caller passes a
        // list.
        if (warnings != nullptr)
            warnings->addArray(valuesReplacedByDefaults(oblo->state, presetFile));
        return true;
    }
    juce::String unreadable;
    // The refusal reason is read back from the file the loader writes in the product folder; when
    // that cannot be read, the message readText leaves in `unreadable` is used instead.
    const auto reason = vantrel::StateFiles::readText(oblo->state.getProductFolder().getChildFile("Preset Debug.txt"),
                                                      unreadable)
                            .value_or(unreadable)
                            .trim();
    error = "--preset " + presetFile.getFullPathName() + ": not a preset file (" + reason + ")";
    return false;
}

// Keys are names from getName(100); set replaces an existing key, so two parameters with the same
// name give one entry holding the later value.
juce::StringPairArray parameterTexts(juce::AudioProcessor& processor)
{
    juce::StringPairArray texts;
    for (auto* parameter : processor.getParameters())
        texts.set(parameter->getName(100), parameter->getCurrentValueAsText());
    return texts;
}

juce::String describeParameterTexts(const juce::StringPairArray& texts)
{
    juce::String text;
    // Names are padded to 13 characters but never cut, so a longer name runs straight into its
    // text.
    for (const auto& name : texts.getAllKeys())
        text << "  " << name.paddedRight(' ', 13) << texts[name] << "\n";
    return text;
}

juce::String describeParameterTexts(juce::AudioProcessor& processor)
{
    return describeParameterTexts(parameterTexts(processor));
}

std::optional<std::vector<ScheduledChange>> scheduleAutomation(juce::AudioProcessor& processor,
                                                               const std::vector<RenderOptions::Automation>& automation,
                                                               double sampleRate, juce::String& error)
{
    std::vector<ScheduledChange> changes;
    for (const auto& change : automation)
    {
        const auto setting = resolveSetting(processor, change.setting, "--automate", error);
        if (! setting)
            return std::nullopt;
        // Rounds up to the first sample at or after the time; the 1e-9 slack keeps an exact sample
        // time from landing one late by rounding error, e.g. 0.5 s at 48000 Hz giving
        // 24000.000000001 still yields 24000.
        const auto sample = (juce::int64) std::ceil(change.seconds * sampleRate - 1.0e-9);
        changes.push_back({ sample, setting->parameter, setting->normalised });
    }
    // stable_sort keeps the --automate order among changes at the same sample.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.sample < b.sample; });
    return changes;
}
