#pragma once

#include "framework/analysis/DecayAnalysis.h"

// The decay analysis as tz5-render --analyse reports it: a table for people, JSON for scripts.

/** "broadband", "125 Hz", "1 kHz". */
juce::String decayBandName(double centreHz);

/** "~" after a figure near the band filter's ringing (Figures::isNearFilterRinging), else "". */
juce::String nearRingingMark(const vantrel::decay::Figures& figures, const std::optional<double>& seconds);

/** What the mark "~" means, for the table's and the plot's notes. */
juce::String nearRingingNote();

/** The figures as a table: one row per band, EDT, T20 and T30 for left and right, each marked
    "~" near the band filter's ringing, then the curvature of each channel in percent, marked
    "*" where the decay is curved; "n/m" where a figure is not measurable. */
juce::String formatDecayTable(const vantrel::decay::Analysis& analysis);

/** The whole analysis as one JSON object, for scripts:
    { "title", "sampleRate", "seconds", "curvedAbovePercent", "settings": { name: text },
      "bands": [ { "band": "broadband", "centreHz": 0, "channels": [ { "channel": "left",
        "startSeconds", "edt", "t20", "t30", "edtNearFilterRinging", "t20NearFilterRinging",
        "t30NearFilterRinging", "curvaturePercent", "curved", "dynamicRangeDb",
        "truncationSeconds" } ] } ] }
    Seconds and percent as numbers, null where not measurable (and for an infinite range).
    `settings` lists the parameter texts of a rendered response; empty for a given file. */
juce::String formatDecayJson(const vantrel::decay::Analysis& analysis, const juce::String& title, double seconds,
                             const juce::StringPairArray& settings);
