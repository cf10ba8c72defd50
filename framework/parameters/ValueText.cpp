#include "framework/parameters/ValueText.h"

#include <cmath>

namespace vantrel
{

juce::String onOffText(float normalised)
{
    return normalised != 0.0f ? "On" : "Off";
}

juce::String percentText(float normalised)
{
    return juce::String(normalised * 100.0f, 1) + "%";
}

juce::String mixText(float normalised)
{
    // nearbyint rounds half to even in the default rounding mode: 12.5 -> 12, 37.5 -> 38.
    const auto rounded = std::nearbyint((double) (normalised * 100.0f));
    // Only hostile values leave 0..100; keep the int conversion defined for them.
    const auto wet = std::isfinite(rounded) ? (int) juce::jlimit(-1.0e6, 1.0e6, rounded) : 0;
    return juce::String(100 - wet) + "/" + juce::String(wet);
}

juce::String milliSecondsText(float milliseconds)
{
    if (milliseconds >= 1000.0f)
        return juce::String(milliseconds / 1000.0f, 2) + " sec";
    return juce::String(milliseconds, 1) + " ms";
}

juce::String frequencyText(float hertz)
{
    return juce::String(hertz, 2) + " hz";
}

namespace
{
/** The number at the start of a value text, its decimals and what follows it. */
struct NumberAndUnit
{
    double number = 0.0;
    int decimals = 0;
    juce::String unit; ///< without the space before it
};

std::optional<NumberAndUnit> splitNumberAndUnit(const juce::String& text)
{
    const bool negative = text.startsWithChar('-');
    const auto digits = text.substring(negative ? 1 : 0).initialSectionContainingOnly("0123456789.");
    if (! digits.containsAnyOf("0123456789"))
        return std::nullopt;
    NumberAndUnit parts;
    parts.number = text.getDoubleValue();
    parts.decimals = digits.containsChar('.') ? digits.fromLastOccurrenceOf(".", false, false).length() : 0;
    parts.unit = text.substring((negative ? 1 : 0) + digits.length()).trimStart();
    return parts;
}

/** Shorter names of units that mean the same. */
juce::String shortUnit(const juce::String& unit)
{
    return unit == "sec" ? "s" : unit;
}

/** The number rounded to `decimals` places (juce::String takes 0 places as "all it needs"). */
juce::String withDecimals(double number, int decimals)
{
    return decimals > 0 ? juce::String(number, decimals) : juce::String((juce::int64) std::llround(number));
}

/** Every honest form of a number with a unit, the most informative first. */
juce::StringArray shorterForms(const NumberAndUnit& parts)
{
    juce::StringArray forms;
    for (const auto& unit : { parts.unit, shortUnit(parts.unit), juce::String() })
        for (int d = parts.decimals; d >= 0; --d)
            forms.add(withDecimals(parts.number, d) + unit);
    if (std::abs(parts.number) >= 1000.0)
        for (int d = 2; d >= 0; --d)
            forms.add(withDecimals(parts.number / 1000.0, d) + "k");
    return forms;
}
} // namespace

juce::String fitValueText(const juce::String& text, int maximumLength)
{
    if (maximumLength <= 0 || text.length() <= maximumLength)
        return text;

    juce::StringArray forms;
    if (text.containsChar('/'))
        forms.add(text.upToFirstOccurrenceOf("/", false, false)); // the dry share, as it reads back
    else if (const auto parts = splitNumberAndUnit(text))
        forms = shorterForms(*parts);
    else
        return text.substring(0, maximumLength); // a name: no number to change

    juce::String shortest = text;
    for (const auto& form : forms)
    {
        if (form.length() <= maximumLength)
            return form;
        if (form.length() < shortest.length())
            shortest = form;
    }
    return shortest;
}

juce::String compactValueText(const juce::String& text)
{
    return text.removeCharacters(" \t\r\n").toLowerCase();
}

std::optional<double> readPlainNumber(const juce::String& text)
{
    const auto unsignedPart = text.startsWithChar('-') || text.startsWithChar('+') ? text.substring(1) : text;
    const bool hasDigit = unsignedPart.containsAnyOf("0123456789");
    const bool onePointAtMost = unsignedPart.indexOfChar('.') == unsignedPart.lastIndexOfChar('.');
    if (! hasDigit || ! onePointAtMost || ! unsignedPart.containsOnly("0123456789."))
        return std::nullopt;
    return text.getDoubleValue();
}

std::optional<double> readNumberWithUnit(const juce::String& text, const juce::String& unit)
{
    if (! text.endsWith(unit))
        return std::nullopt;
    return readPlainNumber(text.dropLastCharacters(unit.length()));
}

bool textShowsNumber(const juce::String& text, double wanted)
{
    const auto number = text.initialSectionContainingOnly("0123456789.");
    const int decimals = number.containsChar('.') ? number.fromLastOccurrenceOf(".", false, false).length() : 0;
    return std::abs(text.getDoubleValue() - wanted) <= 0.5 * std::pow(10.0, -decimals) + 1.0e-9;
}

} // namespace vantrel
