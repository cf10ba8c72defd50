#include "tools/render/RenderOptions.h"

#include "tools/render/Snapshot.h"

#include <cmath>

namespace
{
bool isWholeNumber(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789");
}

bool isDecimalNumber(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789.") && text.indexOfChar('.') == text.lastIndexOfChar('.')
           && text != ".";
}
} // namespace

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
    return "usage: tz5-render [INPUT.wav] -o OUTPUT.wav [--set ID=VALUE]... [--preset NAME|FILE.tz5]\n"
           "                  [--block N] [--tail SECONDS] [--plot PICTURE.png]\n"
           "                  [--automate SECONDS:ID=VALUE]...\n"
           "       tz5-render --analyse [IR.wav] [-o IR.wav] [--set ID=VALUE]... [--preset NAME]\n"
           "                  [--rate HZ] [--plot PICTURE.png]\n"
           "       tz5-render --list-presets\n"
           "       tz5-render --snapshot PICTURE.png [--scale S] [--set ID=VALUE]... [--preset FILE.tz5]\n"
           "\n"
           "Renders INPUT (or a built-in demo when none is given) through the Vantrel TZ5 Reverb\n"
           "processor, driven as a host drives it, into a 32-bit float WAV with the input's rate\n"
           "and channel count (mono or stereo).\n"
           "\n"
           "--analyse prints the reverberation time (EDT, T20, T30 after ISO 3382-1) per octave\n"
           "band, 125 Hz to 8 kHz, and broadband, left and right, of IR.wav taken as an impulse\n"
           "response, or of the impulse response of the settings given (rendered fully wet unless\n"
           "mix is set).\n"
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
                                   "length (default: until the last 100 ms peak below -90 dBFS,\n"
                                   "at most 20 s)" },
               { "--plot PICTURE.png", "draw the waveform and its decay envelope in dB; with\n"
                                       "--analyse: the decay curve of every band and the figures" },
               { "--analyse", "print the decay figures instead of rendering (see above)" },
               { "--rate HZ", "with --analyse: the sample rate of the rendered response\n"
                              "(default 44100)" },
               { "--list-presets", "list the preset library as the editor's menu shows it, bank\n"
                                   "by bank" },
               snapshotPictureUsage,
               snapshotScaleUsage,
               { "-h, --help", "show this text" },
           })
           + "\n"
             "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong argument.\n";
}

RenderOptionsOrError parseRenderArguments(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptionsOrError result;
    auto& options = result.options;
    bool haveOutput = false;

    auto fail = [&result](const juce::String& message)
    {
        result.error = message;
        return result;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto argument = arguments[i];

        // Options take their value from the next argument or after '=' (--block=256).
        juce::String name = argument;
        std::optional<juce::String> attached;
        if (argument.startsWith("--") && argument.containsChar('='))
        {
            name = argument.upToFirstOccurrenceOf("=", false, false);
            attached = argument.fromFirstOccurrenceOf("=", false, false);
        }

        // The next argument is never taken as a value when it is an option itself: "-o --plot x.png"
        // must not write a file named "--plot".
        auto takeValue = [&]() -> std::optional<juce::String>
        {
            if (attached)
                return attached;
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith("--"))
                return std::nullopt;
            return arguments[++i];
        };

        if (name == "-h" || name == "--help")
        {
            options.showHelp = true;
            continue;
        }
        if (name == "--analyse" || name == "--analyze" || name == "--list-presets")
        {
            (name == "--list-presets" ? options.listPresets : options.analyse) = true;
            continue;
        }

        const bool takesValue = name == "-o" || name == "--output" || name == "--set" || name == "--preset"
                                || name == "--block" || name == "--tail" || name == "--plot"
                                || name == "--automate" || name == "--rate";
        if (takesValue)
        {
            const auto value = takeValue();
            if (! value || value->isEmpty())
                return fail(name + " needs a value");

            if (name == "-o" || name == "--output")
            {
                if (haveOutput)
                    return fail("only one output file, got '" + options.output.getFileName() + "' and '" + *value
                                + "'");
                if (value->endsWithChar('/'))
                    return fail(name + " needs a file name, got the folder '" + *value + "'");
                options.output = workingDirectory.getChildFile(*value);
                haveOutput = true;
            }
            else if (name == "--set")
            {
                const auto id = value->upToFirstOccurrenceOf("=", false, false).trim();
                const auto setting = value->fromFirstOccurrenceOf("=", false, false).trim();
                if (! value->containsChar('=') || id.isEmpty() || setting.isEmpty())
                    return fail("--set needs ID=VALUE, got '" + *value + "'");
                options.settings.push_back({ id, setting });
            }
            else if (name == "--automate")
            {
                const auto time = value->upToFirstOccurrenceOf(":", false, false).trim();
                const auto change = value->fromFirstOccurrenceOf(":", false, false);
                const auto id = change.upToFirstOccurrenceOf("=", false, false).trim();
                const auto setting = change.fromFirstOccurrenceOf("=", false, false).trim();
                const double seconds = time.getDoubleValue();
                if (! value->containsChar(':') || ! change.containsChar('=') || id.isEmpty() || setting.isEmpty()
                    || ! isDecimalNumber(time) || ! std::isfinite(seconds))
                    return fail("--automate needs SECONDS:ID=VALUE, got '" + *value + "'");
                options.automation.push_back({ seconds, { id, setting } });
            }
            else if (name == "--preset")
            {
                options.preset = workingDirectory.getChildFile(*value);
                options.presetArgument = *value;
            }
            else if (name == "--rate")
            {
                const double rate = value->getDoubleValue();
                if (! isDecimalNumber(*value) || rate < minimumAnalysisRate || rate > maximumAnalysisRate)
                    return fail("--rate needs hertz from " + juce::String((int) minimumAnalysisRate) + " to "
                                + juce::String((int) maximumAnalysisRate) + ", got '" + *value + "'");
                options.analysisRate = rate;
            }
            else if (name == "--block")
            {
                if (! isWholeNumber(*value) || value->length() > 6 || value->getIntValue() < 1
                    || value->getIntValue() > maximumRenderBlockSize)
                    return fail("--block needs a whole number of samples from 1 to "
                                + juce::String(maximumRenderBlockSize) + ", got '" + *value + "'");
                options.blockSize = value->getIntValue();
            }
            else if (name == "--tail")
            {
                const double seconds = value->getDoubleValue();
                if (! isDecimalNumber(*value) || ! std::isfinite(seconds) || seconds > maximumFixedTailSeconds)
                    return fail("--tail needs seconds from 0 to " + juce::String((int) maximumFixedTailSeconds)
                                + ", got '" + *value + "'");
                options.tailSeconds = seconds;
            }
            else if (name == "--plot")
            {
                options.plot = workingDirectory.getChildFile(*value);
                if (! options.plot->hasFileExtension("png"))
                    return fail("--plot writes a PNG picture, so its name ends in .png, got '" + *value + "'");
            }
            continue;
        }

        if (argument.startsWith("-"))
            return fail("unknown option '" + argument + "'");

        if (options.input)
            return fail("only one input file, got '" + options.input->getFileName() + "' and '" + argument + "'");
        options.input = workingDirectory.getChildFile(argument);
    }

    if (options.showHelp || options.listPresets)
        return result;
    if (options.analysisRate && (! options.analyse || options.input))
        return fail("--rate sets the rate of the rendered impulse response: only with --analyse and no input");
    if (! haveOutput && ! options.analyse)
        return fail("no output file: give -o OUTPUT.wav");
    if (options.input && *options.input == options.output)
        return fail("the output would overwrite the input " + options.output.getFullPathName());
    if (options.plot && (*options.plot == options.output || (options.input && *options.plot == *options.input)))
        return fail("the plot would overwrite " + options.plot->getFullPathName());
    return result;
}
