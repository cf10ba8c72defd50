#pragma once

#include "tools/render/DecayReport.h"

#include <juce_graphics/juce_graphics.h>

/** The decay curves of every band (left channel solid, right channel fainter) in dB over time,
    with the table of figures beside them. */
juce::Image drawDecayAnalysis(const vantrel::decay::Analysis& analysis, const juce::String& title, int width = 1400,
                              int height = 760);
