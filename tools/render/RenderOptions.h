#pragma once

#include "tools/render/CommandLine.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What the command line of tz5-render asks for:
//   tz5-render [INPUT.wav] -o OUTPUT.wav [--set ID=VALUE]... [--preset FILE.tz5] [--block N]
//              [--tail SECONDS] [--plot PICTURE.png] [--automate SECONDS:ID=VALUE]...
//   tz5-render --analyse [IR.wav] [-o IR.wav] [--set ID=VALUE]... [--preset NAME] [--rate HZ]
//              [--block N] [--plot PICTURE.png] [--json]
//   tz5-render --list-presets
// (tz5-render --snapshot is read by Snapshot.h.)
struct RenderOptions
{
    struct Setting
    {
        juce::String parameterId;
        juce::String value; // as typed; ParameterSettings reads it
    };

    std::optional<juce::File> input;     // none: the built-in demo signal
    juce::File output;
    std::vector<Setting> settings;       // in the order given; a later one wins

    /** A change during playback, as a host's automation makes it. */
    struct Automation
    {
        double seconds;  // taken at the first block that starts at or after this time
        Setting setting;
    };
    std::vector<Automation> automation;  // in the order given
    std::optional<juce::File> preset;
    juce::String presetArgument;         // as typed: a file, or a preset's name in the library
    int blockSize = 512;
    bool blockSizeGiven = false;
    std::optional<double> tailSeconds;   // none: until the output has died away (at most 20 s)
    std::optional<juce::File> plot;
    bool showHelp = false;
    bool analyse = false;                // print the decay analysis of the impulse response
    bool json = false;                   // with analyse: the whole analysis as JSON, nothing else
    bool listPresets = false;
    std::optional<double> analysisRate;  // sample rate of the rendered impulse response
};

struct RenderOptionsOrError
{
    RenderOptions options;
    juce::String error; // empty when the arguments were understood
};

/** Reads the arguments (without the program name). Relative paths are taken from
    workingDirectory. Never exits; a problem is described in one line in `error`. */
RenderOptionsOrError parseRenderArguments(const juce::StringArray& arguments, const juce::File& workingDirectory);

/** --set ID=VALUE, as every command reads it: appends to `settings` in the order given. */
CommandOption settingOption(std::vector<RenderOptions::Setting>& settings);

/** Stores a file named on the command line that may be given once (relative to
    workingDirectory); when one was given before, the problem ("only one output file, got ...")
    and nothing stored. */
juce::String takeFileOnce(std::optional<juce::File>& file, const juce::String& what, const juce::String& value,
                          const juce::File& workingDirectory);

/** The usage text printed for --help: every option, the snapshot's included. */
juce::String renderUsage();

/** One option of a usage text: its flags ("--block N") and what it does, lines split by '\n'. */
struct UsageOption
{
    const char* flags;
    const char* description;
};

/** The options as usage lines: the flags indented by two spaces, every description line
    starting at the same column. */
juce::String formatUsageOptions(std::initializer_list<UsageOption> options);

/** Largest block the renderer hands to processBlock: larger than any host sends. */
constexpr int maximumRenderBlockSize = 65536;


/** Longest fixed tail --tail accepts, in seconds. */
constexpr double maximumFixedTailSeconds = 600.0;
