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

} // namespace vantrel

namespace vantrel
{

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
