#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vantrel
{

/** Value texts of the parameter kinds, as the host and the value popup show them. */

/** "On" for any value other than 0, else "Off". */
juce::String onOffText(float normalised);

/** The normalised position times 100 with one decimal and "%" (0.5555556 -> "55.6%"). */
juce::String percentText(float normalised);

/** Dry share "/" wet share in whole percent of the normalised position, the wet share rounded
    to the nearest integer with ties to even (0.3 -> "70/30", 0.125 -> "88/12"). */
juce::String mixText(float normalised);

/** "10.0 ms" below one second, "1.50 sec" from 1000 ms on. */
juce::String milliSecondsText(float milliseconds);

/** Hertz with two decimals and " hz" ("12000.00 hz"). */
juce::String frequencyText(float hertz);

/** A value text shortened to at most maximumLength characters without showing another number:
    the space before the unit goes, then decimals (rounded) with the unit kept, then the unit,
    then thousands are written with "k"; a dry/wet text keeps its dry share, which is how it
    reads back ("70/30" at 4 is "70"). "12000.00 hz" at 8 is "12000hz", at 4 "12k"; "100.0%" at 4
    is "100%"; "10.0 ms" at 4 is "10ms". A text that names no number ("On", a choice) is cut.
    When no honest form fits, the shortest one comes back even though it is longer.
    maximumLength 0 or less: the text unchanged. */
juce::String fitValueText(const juce::String& text, int maximumLength);

/** Reading value texts back: what getText writes and what people type into a host's field. */

/** The text in lower case with every space removed ("8 kHz" -> "8khz"); readers take this form. */
juce::String compactValueText(const juce::String& text);

/** The whole text as a plain decimal number: an optional sign, digits and at most one point
    ("150", "-2", "55.6", ".5"); none for anything else ("1e3", "0.5.5", "abc"). */
std::optional<double> readPlainNumber(const juce::String& text);

/** A plain number followed directly by `unit` ("25ms" with "ms"); none otherwise. */
std::optional<double> readNumberWithUnit(const juce::String& text, const juce::String& unit);

/** True when the number that starts `text` equals `wanted` to the decimals the text shows
    ("12000.00 hz" reads 12000 within 0.005). */
bool textShowsNumber(const juce::String& text, double wanted);

} // namespace vantrel
