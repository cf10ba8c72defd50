/*
 * Turns tz5-render's arguments into a RenderOptions. renderCommandOptions builds one CommandOption
 * per flag, each of whose handlers checks its value and stores it. readCommandLine runs those
 * handlers, and a plain argument becomes the input file. The output file is gathered in a separate
 * optional so that a second -o is reported instead of replacing the first. Once reading succeeds,
 * refuseConflicts rejects combinations that cannot run together. settingOption, takeFileOnce and
 * formatUsageOptions are shared with the snapshot command.
 */
#include "tools/render/RenderOptions.h"

#include "tools/render/Rendering.h"
#include "tools/render/Snapshot.h"

#include <cmath>

namespace
{
/** "ID=VALUE" as a setting, or none when either side is empty. */
std::optional<RenderOptions::Setting> readSetting(const juce::String& text)
{
    // Both sides are split at the first '=' and trimmed, so " mix = 70/30 " gives "mix" and
    // "70/30", and "a=b=c" gives "a" and "b=c".
    const auto id = text.upToFirstOccurrenceOf("=", false, false).trim();
    const auto value = text.fromFirstOccurrenceOf("=", false, false).trim();
    // The '=' test is needed because upToFirstOccurrenceOf returns the whole text when there is no
    // '=', which would otherwise pass as an ID.
    if (! text.containsChar('=') || id.isEmpty() || value.isEmpty())
        return std::nullopt;
    return RenderOptions::Setting { id, value };
}

/** "SECONDS:ID=VALUE" as an automation point, or none when a part is missing or no time. */
std::optional<RenderOptions::Automation> readAutomation(const juce::String& text)
{
    // The time is cut at the first ':' and the rest is read as a setting, so "1.5:mix=0.3" becomes
    // 1.5 s with mix=0.3; a text without ':' leaves the setting and the time unreadable and is
    // refused below.
    const auto seconds = readNumber(text.upToFirstOccurrenceOf(":", false, false).trim(), NumberForm::decimal);
    const auto setting = readSetting(text.fromFirstOccurrenceOf(":", false, false));
    if (! text.containsChar(':') || ! setting || ! seconds || ! std::isfinite(*seconds))
        return std::nullopt;
    return RenderOptions::Automation { *seconds, *setting };
}

/** The options of a render (and of --analyse and --list-presets), read into `options`; the
    output goes to `output` so that a second one can be told apart from the first. */
std::vector<CommandOption> renderCommandOptions(RenderOptions& options, std::optional<juce::File>& output,
                                                const juce::File& workingDirectory)
{
    // Every handler captures `options` and `output` by reference, so the returned list may only be
    // used while both still live; parseRenderArguments uses it at once.
    return {
        flagOption({ "-h", "--help" }, options.showHelp),
        flagOption({ "--analyse", "--analyze" }, options.analyse),
        flagOption({ "--list-presets" }, options.listPresets),
        flagOption({ "--json" }, options.json),
        { { "-o", "--output" }, true,
          [&output, workingDirectory](const juce::String& name, const juce::String& value)
          {
              // Only the first -o is checked for a trailing '/', e.g. "-o renders/"; a second -o
              // is left to takeFileOnce, which reports the duplicate instead.
              if (! output && value.endsWithChar('/'))
                  return name + " needs a file name, got the folder '" + value + "'";
              return takeFileOnce(output, "output file", value, workingDirectory);
          } },
        settingOption(options.settings),
        { { "--automate" }, true,
          [&options](const juce::String&, const juce::String& value)
          {
              const auto automation = readAutomation(value);
              if (! automation)
                  return "--automate needs SECONDS:ID=VALUE, got '" + value + "'";
              options.automation.push_back(*automation);
              return juce::String();
          } },
        { { "--preset" }, true,
          [&options, workingDirectory](const juce::String&, const juce::String& value)
          {
              // A later --preset replaces an earlier one without complaint; the raw text is kept
              // because it may name a library preset rather than a file.
              options.preset = workingDirectory.getChildFile(value);
              options.presetArgument = value;
              return juce::String();
          } },
        { { "--rate" }, true,
          [&options](const juce::String&, const juce::String& value)
          {
              const auto rate = readNumber(value, NumberForm::decimal);
              // The range is the renderer's 8000 to 384000 Hz from Rendering.h; a value outside it
              // stops the parse with this message.
              if (! rate || *rate < minimumSampleRate || *rate > maximumSampleRate)
                  return "--rate needs hertz from " + juce::String((int) minimumSampleRate) + " to "
                         + juce::String((int) maximumSampleRate) + ", got '" + value + "'";
              options.analysisRate = *rate;
              return juce::String();
          } },
        { { "--block" }, true,
          [&options](const juce::String&, const juce::String& value)
          {
              const auto samples = readNumber(value, NumberForm::whole);
              if (! samples || *samples < 1 || *samples > maximumRenderBlockSize)
                  return "--block needs a whole number of samples from 1 to " + juce::String(maximumRenderBlockSize)
                         + ", got '" + value + "'";
              // The cast is lossless because the value was just bounded to 1..65536.
              options.blockSize = (int) *samples;
              // Recorded separately because the default 512 cannot otherwise be told from an
              // explicit "--block 512", which refuseConflicts must refuse with a given input.
              options.blockSizeGiven = true;
              return juce::String();
          } },
        { { "--tail" }, true,
          [&options](const juce::String&, const juce::String& value)
          {
              const auto seconds = readNumber(value, NumberForm::decimal);
              // Only the upper bound of 600 s is checked here; a stored value means a fixed tail,
              // and no value means the automatic one.
              if (! seconds || *seconds > maximumFixedTailSeconds)
                  return "--tail needs seconds from 0 to " + juce::String((int) maximumFixedTailSeconds) + ", got '"
                         + value + "'";
              options.tailSeconds = *seconds;
              return juce::String();
          } },
        { { "--plot" }, true,
          [&options, workingDirectory](const juce::String&, const juce::String& value)
          {
              // The path is stored before the extension test, but a wrong extension ends reading
              // with an error, so a non-PNG plot is never used.
              options.plot = workingDirectory.getChildFile(value);
              if (! options.plot->hasFileExtension("png"))
                  return "--plot writes a PNG picture, so its name ends in .png, got '" + value + "'";
              return juce::String();
          } },
    };
}

/** What the options ask for together that cannot be done; empty when it can. */
juce::String refuseConflicts(const RenderOptions& options, bool haveOutput)
{
    // Help and the preset list are answered before anything else, so they run whatever other
    // options came with them.
    if (options.showHelp || options.listPresets)
        return {};
    // --rate only makes sense when the response is rendered; a given file already has its own
    // rate.
    if (options.analysisRate && (! options.analyse || options.input))
        return "--rate sets the rate of the rendered impulse response: only with --analyse and no input";
    if (options.json && ! options.analyse)
        return "--json prints the decay analysis: only with --analyse";
    if (options.analyse)
    {
        // Whatever --analyse would otherwise pass over without a word.
        if (! options.automation.empty())
            return "--automate changes a render during playback: --analyse renders none";
        if (options.tailSeconds)
            return "--tail sets a render's length: --analyse renders the response 20 s long";
        if (options.input && (options.preset || ! options.settings.empty()))
            return "--set and --preset change a rendered response, not a given one";
        if (options.input && haveOutput)
            return "-o writes the rendered response: --analyse of a given file writes none";
        if (options.input && options.blockSizeGiven)
            return "--block sets how a response is rendered: --analyse of a given file renders none";
    }
    // A render must write somewhere, while --analyse may only print.
    if (! haveOutput && ! options.analyse)
        return "no output file: give -o OUTPUT.wav";
    // Compares the paths as resolved against the working directory, so "in.wav -o in.wav" is
    // refused here.
    if (options.input && *options.input == options.output)
        return "the output would overwrite the input " + options.output.getFullPathName();
    // The plot may overwrite neither the output nor a given input.
    if (options.plot && (*options.plot == options.output || (options.input && *options.plot == *options.input)))
        return "the plot would overwrite " + options.plot->getFullPathName();
    return {};
}
} // namespace

// The first file named wins: a second one leaves the stored file as it was and reports both names,
// e.g. "only one output file, got 'a.wav' and 'b.wav'".
juce::String takeFileOnce(std::optional<juce::File>& file, const juce::String& what, const juce::String& value,
                          const juce::File& workingDirectory)
{
    if (file)
        return "only one " + what + ", got '" + file->getFileName() + "' and '" + value + "'";
    file = workingDirectory.getChildFile(value);
    return {};
}

// Settings are appended in the order typed, so a later --set of the same ID is applied after the
// earlier one.
CommandOption settingOption(std::vector<RenderOptions::Setting>& settings)
{
    return { { "--set" }, true,
             [&settings](const juce::String&, const juce::String& value)
             {
                 const auto setting = readSetting(value);
                 if (! setting)
                     return "--set needs ID=VALUE, got '" + value + "'";
                 settings.push_back(*setting);
                 return juce::String();
             } };
}

// Each flags cell is two spaces, the flags and two spaces. "--block N" gives 13 characters, padded
// to column 31; "--automate SECONDS:ID=VALUE" gives exactly 31 and still fits. Longer flags get a
// line of their own, and the description starts on the next line at the same column. Description
// lines after the first also get that indent.
juce::String formatUsageOptions(std::initializer_list<UsageOption> options)
{
    // Wide enough for the longest flags, "--automate SECONDS:ID=VALUE", and two spaces.
    constexpr int descriptionColumn = 31;
    const juce::String indent = juce::String().paddedRight(' ', descriptionColumn);
    juce::String text;
    for (const auto& option : options)
    {
        const auto flags = "  " + juce::String(option.flags) + "  ";
        text << (flags.length() <= descriptionColumn ? flags.paddedRight(' ', descriptionColumn)
                                                     : flags.trimEnd() + "\n" + indent);
        text << juce::String(option.description).replace("\n", "\n" + indent) << "\n";
    }
    return text;
}

juce::String renderUsage()
{
    // JucePlugin_Name is a string literal macro, so it joins the adjacent literals at compile
    // time.
    return "usage: tz5-render [INPUT.wav] -o OUTPUT.wav [--set ID=VALUE]... [--preset NAME|FILE.tz5]\n"
           "                  [--block N] [--tail SECONDS] [--plot PICTURE.png]\n"
           "                  [--automate SECONDS:ID=VALUE]...\n"
           "       tz5-render --analyse [IR.wav] [-o IR.wav] [--set ID=VALUE]... [--preset NAME]\n"
           "                  [--rate HZ] [--block N] [--plot PICTURE.png] [--json]\n"
           "       tz5-render --list-presets\n"
           "       tz5-render --snapshot PICTURE.png [--scale S] [--set ID=VALUE]... [--preset FILE.tz5]\n"
           "\n"
           "Renders INPUT (or a built-in demo when none is given) through the " JucePlugin_Name "\n"
           "processor, driven as a host drives it, into a 32-bit float WAV with the input's rate\n"
           "and channel count (mono or stereo).\n"
           "\n"
           "--analyse prints the reverberation time (EDT, T20, T30 after ISO 3382-1) per octave\n"
           "band, 125 Hz to 8 kHz, and broadband, left and right, of IR.wav taken as an impulse\n"
           "response, or of the impulse response of the settings given (rendered fully wet unless\n"
           "mix is set), with the curvature 100 (T30/T20 - 1) of each, marked * above 10 %.\n"
           "\n"
           + formatUsageOptions({
               { "-o, --output FILE.wav", "the WAV to write, given once (never the input); with\n"
                                          "--analyse: also write the rendered response" },
               { "--set ID=VALUE", "set a parameter before playback; VALUE is a normalised number\n"
                                   "0..1, or the value as its text shows it: 25ms, 8000hz, 70/30,\n"
                                   "on, off, 60% (the knob position shown in percent)\n"
                                   "IDs, in any case: bypass predelay size earlySize earlyLevel\n"
                                   "band damp width mix mod" },
               { "--preset NAME|FILE.tz5", "apply a preset before the --set values: a preset file, or a\n"
                                           "preset of the library or the factory set by name" },
               { "--automate SECONDS:ID=VALUE", "change a parameter during playback, at the first block that\n"
                                                "starts at or after SECONDS; VALUE as for --set (repeatable)" },
               { "--block N", "samples per processBlock call (default 512)" },
               { "--tail SECONDS", "render this much after the input ends; 0 keeps the input's\n"
                                   "length (default: until the reverb has begun, pre-delay\n"
                                   "included, and its last 100 ms peak below -90 dBFS; at most\n"
                                   "20 s)" },
               { "--plot PICTURE.png", "draw the waveform and its decay envelope in dB; with\n"
                                       "--analyse: the decay curve of every band and the figures" },
               { "--analyse", "print the decay figures instead of rendering (see above)" },
               { "--rate HZ", "with --analyse: the sample rate of the rendered response\n"
                              "(default 44100)" },
               { "--json", "with --analyse: print the whole analysis as JSON (figures,\n"
                           "curvature, starts, ranges; null where not measurable) and\n"
                           "nothing else on standard output" },
               { "--list-presets", "list the preset library as the editor's menu shows it, bank\n"
                                   "by bank" },
               snapshotPictureUsage,
               snapshotScaleUsage,
               { "-h, --help", "show this text" },
           })
           + "\n"
             "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong argument.\n";
}

// Fills the options while reading; on an error they may be partly filled and should not be used.
RenderOptionsOrError parseRenderArguments(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptionsOrError result;
    auto& options = result.options;
    std::optional<juce::File> output;
    result.error = readCommandLine(arguments, renderCommandOptions(options, output, workingDirectory),
                                   [&options, workingDirectory](const juce::String& argument)
                                   {
                                       // Any plain argument starting with '-' counts as an unknown
                                       // option, so an input file whose name starts with '-'
                                       // cannot be given this way.
                                       if (argument.startsWith("-"))
                                           return "unknown option '" + argument + "'";
                                       return takeFileOnce(options.input, "input file", argument, workingDirectory);
                                   });
    // options.output stays a default File when no -o was given, and output.has_value() tells
    // refuseConflicts which case applies.
    if (output)
        options.output = *output;
    // Conflicts are only checked after a clean read, so at most one problem is reported.
    if (result.error.isEmpty())
        result.error = refuseConflicts(options, output.has_value());
    return result;
}
