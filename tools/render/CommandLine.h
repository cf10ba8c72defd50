#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

// How every tz5-render command reads its arguments: each command lists its options once, with
// what each one does, and readCommandLine walks the arguments through that list. Numbers are read
// by readNumber wherever they appear, so one form is accepted or refused alike by every option.

/** One option of a command: its names and what it does with its value. */
struct CommandOption
{
    juce::StringArray names;   ///< e.g. "-o", "--output"
    bool takesValue = false;   ///< false: a flag, and a value attached with '=' is ignored
    /** Takes the value (empty for a flag) of the option as named; returns the problem in one line,
        or an empty string. */
    std::function<juce::String(const juce::String& name, const juce::String& value)> take;
};

/** An option without a value that sets `set` when given. */
CommandOption flagOption(const juce::StringArray& names, bool& set);

/** Reads `arguments` (without the program name) in order. An option in `options` takes its value
    after '=' (--block=256) or from the next argument, but never from one that starts with "--":
    "-o --plot x.png" must not write a file named "--plot". Every other argument, a plain word or
    an option the command does not know, goes to `other` as typed. Returns the first problem ("-o
    needs a value", or what `take` or `other` said); empty when everything was taken. */
juce::String readCommandLine(const juce::StringArray& arguments, const std::vector<CommandOption>& options,
                             const std::function<juce::String(const juce::String& argument)>& other);

/** What a number may look like besides its digits. */
enum class NumberForm
{
    whole,      ///< digits only: "512"
    decimal,    ///< digits with at most one point: "1.5", ".5", "48000"
    scientific, ///< also a sign and an exponent: "-0.1", "1e-3"
};

/** The whole text as one number of that form, or none. Ranges are the caller's. */
std::optional<double> readNumber(const juce::String& text, NumberForm form);
