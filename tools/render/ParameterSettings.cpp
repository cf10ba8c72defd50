#include "tools/render/ParameterSettings.h"

#include "framework/parameters/ParameterKinds.h"
#include "framework/processor/ObloAudioProcessor.h"
#include "product/ReverbParameters.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <functional>

namespace
{
juce::StringArray knownIds(juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            ids.add(withId->paramID);
    return ids;
}

bool isPlainNumber(const juce::String& text)
{
    const auto digits = text.retainCharacters("0123456789");
    return digits.isNotEmpty() && text.containsOnly("0123456789.")
           && text.indexOfChar('.') == text.lastIndexOfChar('.');
}

/** The whole text as one number ("0.25", "1e-3"), or none. */
std::optional<double> bareNumber(const juce::String& text)
{
    if (text.isEmpty() || ! text.containsOnly("0123456789.+-eE"))
        return std::nullopt;
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod(utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size())
        return std::nullopt;
    return value;
}

/** "25ms", "25 ms", "25.0 ms" with unit "ms": the number, or none when the text has another
    form. Units are matched without regard to case. */
std::optional<double> numberWithUnit(const juce::String& text, const juce::String& unit)
{
    if (! text.endsWithIgnoreCase(unit))
        return std::nullopt;
    const auto number = text.dropLastCharacters(unit.length()).trim();
    if (! isPlainNumber(number))
        return std::nullopt;
    return number.getDoubleValue();
}

/** Decimals of the number that starts a value text ("12000.00 hz" has 2). */
int decimalsOf(const juce::String& text)
{
    const auto number = text.initialSectionContainingOnly("0123456789.");
    return number.containsChar('.') ? number.fromLastOccurrenceOf(".", false, false).length() : 0;
}

/** Float rounding may put the text one last digit off the value asked for ("7999.99 hz" for
    8000hz): step the normalised value a few units in the last place until the text reads right. */
float settleOnText(juce::AudioProcessorParameter& parameter, float normalised,
                   const std::function<bool(const juce::String&)>& readsRight)
{
    const float original = parameter.getValue();
    auto tryValue = [&](float v)
    {
        parameter.setValue(v);
        return readsRight(parameter.getCurrentValueAsText());
    };
    float result = normalised;
    if (! tryValue(normalised))
    {
        float up = normalised, down = normalised;
        for (int step = 0; step < 512; ++step)
        {
            up = std::nextafter(up, 2.0f);
            if (tryValue(up)) { result = up; break; }
            down = std::nextafter(down, -1.0f);
            if (tryValue(down)) { result = down; break; }
        }
    }
    parameter.setValue(original);
    return result;
}

bool numberReadsAs(const juce::String& text, double wanted)
{
    const int decimals = decimalsOf(text);
    return std::abs(text.getDoubleValue() - wanted) <= 0.5 * std::pow(10.0, -decimals) + 1.0e-9;
}

juce::String rangeText(double low, double high, const char* unit)
{
    return juce::String(low) + " to " + juce::String(high) + unit;
}
} // namespace

juce::AudioProcessorParameter* findParameterById(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            if (withId->paramID == id)
                return parameter;
    return nullptr;
}

std::optional<float> readSettingValue(juce::AudioProcessorParameter& parameter, const juce::String& id,
                                      const juce::String& rawValue, juce::String& error)
{
    const auto value = rawValue.trim();
    const auto prefix = "--set " + id + "=" + rawValue + ": ";
    auto fail = [&](const juce::String& why) -> std::optional<float>
    {
        error = prefix + why;
        return std::nullopt;
    };

    if (const auto bare = bareNumber(value))
    {
        if (! (*bare >= 0.0 && *bare <= 1.0))
            return fail("a bare number is the normalised value, from 0 to 1");
        return (float) *bare;
    }

    const auto* info = TZ5Parameters::find(id);
    auto* oblo = dynamic_cast<vantrel::ObloAudioParameter*>(&parameter);
    if (info == nullptr || oblo == nullptr)
        return fail("this parameter takes only a normalised number from 0 to 1");

    const juce::String name = info->name;
    switch (info->kind)
    {
        case TZ5ParameterKind::onOff:
            if (value.equalsIgnoreCase("on"))
                return 1.0f;
            if (value.equalsIgnoreCase("off"))
                return 0.0f;
            return fail(name + " takes on, off or a number from 0 to 1");

        case TZ5ParameterKind::percent:
        {
            const auto percent = numberWithUnit(value, "%");
            if (! percent)
                return fail(name + " takes a knob position like 60% or a number from 0 to 1");
            if (*percent > 100.0)
                return fail(name + " goes from 0% to 100%");
            return settleOnText(parameter, (float) (*percent / 100.0),
                                [&](const juce::String& text) { return numberReadsAs(text, *percent); });
        }

        case TZ5ParameterKind::mix:
        {
            const auto dry = value.upToFirstOccurrenceOf("/", false, false).trim();
            const auto wet = value.fromFirstOccurrenceOf("/", false, false).trim();
            if (! value.containsChar('/') || ! dry.containsOnly("0123456789") || ! wet.containsOnly("0123456789")
                || dry.isEmpty() || wet.isEmpty() || dry.length() > 3 || wet.length() > 3)
                return fail(name + " takes dry/wet shares like 70/30 or a number from 0 to 1");
            if (dry.getIntValue() + wet.getIntValue() != 100)
                return fail("the dry and wet shares must add up to 100, like 70/30");
            const auto wanted = juce::String(dry.getIntValue()) + "/" + juce::String(wet.getIntValue());
            return settleOnText(parameter, (float) wet.getIntValue() / 100.0f,
                                [&](const juce::String& text) { return text == wanted; });
        }

        case TZ5ParameterKind::milliSeconds:
        {
            auto ms = numberWithUnit(value, "ms");
            if (! ms)
                if (const auto seconds = numberWithUnit(value, "sec"))
                    ms = *seconds * 1000.0;
            if (! ms)
                return fail(name + " takes milliseconds like 25ms or a number from 0 to 1");
            if (*ms < info->min || *ms > info->max)
                return fail(name + " goes from " + rangeText(info->min, info->max, " ms"));
            const double wanted = *ms;
            return settleOnText(parameter, oblo->getRange().convertTo0to1((float) wanted),
                                [&](const juce::String& text)
                                {
                                    return text.endsWith(" sec") ? numberReadsAs(text, wanted / 1000.0)
                                                                 : numberReadsAs(text, wanted);
                                });
        }

        case TZ5ParameterKind::frequency:
        case TZ5ParameterKind::invertedFrequency:
        {
            auto* frequency = dynamic_cast<vantrel::FrequencyParameter*>(oblo);
            const auto hz = numberWithUnit(value, "hz");
            if (frequency == nullptr || ! hz)
                return fail(name + " takes hertz like 8000hz or a number from 0 to 1");
            if (*hz < frequency->minHz || *hz > frequency->maxHz)
                return fail(name + " goes from " + rangeText(frequency->minHz, frequency->maxHz, " hz"));
            // The inverted mapping mirrors the frequency inside the range before the logarithm.
            const double mapped = frequency->inverted ? (double) frequency->maxHz - *hz + frequency->minHz : *hz;
            const double v = (std::log10(mapped) - frequency->logMin) / (frequency->logMax - frequency->logMin);
            const double wanted = *hz;
            return settleOnText(parameter, (float) juce::jlimit(0.0, 1.0, v),
                                [&](const juce::String& text) { return numberReadsAs(text, wanted); });
        }
    }
    return fail("value not understood");
}

bool applyParameterSettings(juce::AudioProcessor& processor, const std::vector<RenderOptions::Setting>& settings,
                            juce::String& error)
{
    for (const auto& setting : settings)
    {
        auto* parameter = findParameterById(processor, setting.parameterId);
        if (parameter == nullptr)
        {
            error = "--set " + setting.parameterId + "=" + setting.value + ": unknown parameter ID (known: "
                    + knownIds(processor).joinIntoString(" ") + ")";
            return false;
        }
        const auto normalised = readSettingValue(*parameter, setting.parameterId, setting.value, error);
        if (! normalised)
            return false;
        parameter->setValue(*normalised);
    }
    return true;
}

bool applyPresetFile(juce::AudioProcessor& processor, const juce::File& presetFile, juce::String& error)
{
    auto* oblo = dynamic_cast<vantrel::ObloAudioProcessor*>(&processor);
    if (oblo == nullptr)
    {
        error = "--preset: this processor has no plugin state";
        return false;
    }
    if (! presetFile.existsAsFile())
    {
        error = "--preset " + presetFile.getFullPathName() + ": no such file";
        return false;
    }
    // Exactly the editor's load: the file's name becomes the preset name, and a refused file
    // leaves every parameter alone and says why in "Preset Debug.txt".
    if (oblo->state.loadPresetFile(presetFile))
        return true;
    const auto reason = oblo->state.getProductFolder().getChildFile("Preset Debug.txt").loadFileAsString().trim();
    error = "--preset " + presetFile.getFullPathName() + ": not a preset file (" + reason + ")";
    return false;
}

juce::String describeParameterTexts(juce::AudioProcessor& processor)
{
    juce::String text;
    for (auto* parameter : processor.getParameters())
        text << "  " << parameter->getName(100).paddedRight(' ', 13) << parameter->getCurrentValueAsText() << "\n";
    return text;
}

std::optional<std::vector<ScheduledChange>> scheduleAutomation(juce::AudioProcessor& processor,
                                                               const std::vector<RenderOptions::Automation>& automation,
                                                               double sampleRate, juce::String& error)
{
    std::vector<ScheduledChange> changes;
    for (const auto& change : automation)
    {
        const auto& setting = change.setting;
        auto* parameter = findParameterById(processor, setting.parameterId);
        if (parameter == nullptr)
        {
            error = "--automate " + setting.parameterId + "=" + setting.value + ": unknown parameter ID (known: "
                    + knownIds(processor).joinIntoString(" ") + ")";
            return std::nullopt;
        }
        const auto normalised = readSettingValue(*parameter, setting.parameterId, setting.value, error);
        if (! normalised)
        {
            error = error.replaceFirstOccurrenceOf("--set ", "--automate ");
            return std::nullopt;
        }
        const auto sample = (juce::int64) std::ceil(change.seconds * sampleRate - 1.0e-9);
        changes.push_back({ sample, parameter, *normalised });
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.sample < b.sample; });
    return changes;
}
