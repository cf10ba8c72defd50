#pragma once

#include "framework/dsp/DecayAnalysis.h"

// The decay analysis as tz5-render --analyse prints it.

/** "broadband", "125 Hz", "1 kHz". */
juce::String decayBandName(double centreHz);

/** The figures as a table: one row per band, EDT, T20 and T30 for left and right; "  n/m " where
    a figure is not measurable. */
juce::String formatDecayTable(const vantrel::decay::Analysis& analysis);
