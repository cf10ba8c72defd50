#pragma once

#include "tools/render/RenderOptions.h"

#include <ostream>

/** tz5-render --analyse: the decay analysis of the given impulse response, or of the response of
    the settings given (DecayMeasurement: the same band-limited impulse for the plates at every
    rate, fully wet unless mix is set; Bypass does not apply). Prints the table to `out`; 0 on success, 1 when a file cannot be read or written, 2 for
    arguments that do not fit. */
int runAnalyseCommand(const RenderOptions& options, std::ostream& out, std::ostream& err);

/** Sample rate of the rendered response when --rate is not given. */
constexpr double defaultAnalysisRate = 44100.0;
