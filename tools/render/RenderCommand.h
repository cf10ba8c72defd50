#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** The whole of tz5-render: reads the arguments, renders, writes the files. Reports go to `out`
    (parameter texts, what was written) and `err` (one line per problem, the progress bar).
    Returns the process exit code: 0 on success, 1 when a file cannot be read or written (the
    input, the preset, the output, the plot), 2 on bad arguments. */
int runRenderCommand(const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                     std::ostream& err, bool errIsTerminal = false);
