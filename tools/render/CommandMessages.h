#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// How every tz5-render command reports on stderr: one line each, named after the program, so a
// script's log shows where it came from.

/** Writes the problem and returns `exitCode` (1 for files, 2 for arguments). */
inline int failWith(std::ostream& err, const juce::String& message, int exitCode)
{
    err << "tz5-render: " << message << "\n";
    return exitCode;
}

/** Writes something the user should know that does not stop the command. */
inline void warnWith(std::ostream& err, const juce::String& message)
{
    err << "tz5-render: warning: " << message << "\n";
}
