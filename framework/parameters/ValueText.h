#pragma once

#include <juce_core/juce_core.h>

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

} // namespace vantrel
