#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// How every tz5-render command reports on stderr: one line each, named after the program, so a
// script's log shows where it came from.

/** The exit codes, as --help states them. */
namespace exitCode
{
constexpr int done = 0;
constexpr int fileProblem = 1;   ///< a file could not be read or written
constexpr int wrongArgument = 2; ///< an option, parameter or value that is not understood or does not fit
} // namespace exitCode

/** Writes the problem and returns `code` (exitCode::fileProblem or exitCode::wrongArgument). */
inline int failWith(std::ostream& err, const juce::String& message, int code)
{
    err << "tz5-render: " << message << "\n";
    return code;
}

/** Writes something the user should know that does not stop the command. */
inline void warnWith(std::ostream& err, const juce::String& message)
{
    err << "tz5-render: warning: " << message << "\n";
}
