/*
 * Runs one render from the command line. It parses the arguments, handles --help and
 * --list-presets, and checks that the output and plot can be written before any work starts. It
 * then hands --analyse off, refuses to overwrite the input, and loads the input or the demo
 * signal. Next it sets the processor's layout, applies the preset and settings, and schedules
 * automation. Finally it renders, with a progress bar on a terminal, and writes the WAV and then
 * the plot. Each failure prints one line through failWith and returns its exit code.
 */
#include "tools/render/RenderCommand.h"

#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/CommandMessages.h"
#include "tools/render/DecayPlot.h"
#include "tools/render/AnalyseCommand.h"
#include "tools/render/DemoSignal.h"
#include "tools/render/OutputFiles.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/PresetLookup.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Rendering.h"

namespace
{
juce::String describeLength(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return juce::String(audio.getNumSamples() / sampleRate, 2) + " s, " + juce::String(audio.getNumChannels())
           + (audio.getNumChannels() == 1 ? " channel, " : " channels, ") + juce::String((int) sampleRate) + " Hz";
}
} // namespace

int runRenderCommand(const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                     std::ostream& err, bool errIsTerminal)
{
    // Any parse error is a wrong argument, whatever its cause.
    const auto parsed = parseRenderArguments(arguments, workingDirectory);
    if (parsed.error.isNotEmpty())
        return failWith(err, parsed.error + " (tz5-render --help shows the usage)", exitCode::wrongArgument);
    const auto& options = parsed.options;
    if (options.showHelp)
    {
        out << renderUsage();
        return exitCode::done;
    }
    if (options.listPresets)
    {
        // A processor is built only to get at its state's preset library.
        VantrelAlgorithmicReverbAudioProcessor processor; // sets up the library as the plug-in does
        out << describePresetLibrary(processor.state);
        return exitCode::done;
    }

    // Everything that can be refused is checked before anything is written or rendered.
    const auto outputFile = options.output != juce::File() ? std::optional<juce::File>(options.output) : std::nullopt;
    // A default-constructed output File counts as none and is not checked; these checks also run
    // before runAnalyseCommand.
    for (const auto& target : { outputFile, options.plot })
    {
        juce::String error;
        if (target && ! canWriteFile(*target, error))
            return failWith(err, error, exitCode::fileProblem);
    }
    if (options.analyse)
        return runAnalyseCommand(options, out, err);

    // The files are compared on disk, so a link or another path to the input is caught too.
    if (options.input && isSameFileOnDisk(*options.input, options.output))
        return failWith(err, "the output would overwrite the input " + options.input->getFullPathName(),
                        exitCode::wrongArgument);
    if (options.input && options.plot && isSameFileOnDisk(*options.input, *options.plot))
        return failWith(err, "the plot would overwrite the input " + options.input->getFullPathName(),
                        exitCode::wrongArgument);

    LoadedAudio input;
    if (options.input)
    {
        juce::String error;
        if (! readInputAudio(*options.input, input, error))
            return failWith(err, error, exitCode::fileProblem);
        for (const auto& warning : input.warnings)
            warnWith(err, warning);
    }
    else
    {
        input.sampleRate = demoSampleRate;
        input.samples = makeDemoSignal(demoSampleRate);
    }

    VantrelAlgorithmicReverbAudioProcessor processor;
    // A wrong channel count is reported as a file problem, since the input file is its cause.
    if (! prepareLayoutForChannels(processor, input.samples.getNumChannels()))
        return failWith(err, "the reverb takes mono or stereo audio, the input has "
                                 + juce::String(input.samples.getNumChannels()) + " channels", exitCode::fileProblem);

    // As a host restoring a project: the preset, then single values, all before prepareToPlay.
    {
        juce::String error;
        juce::StringArray warnings;
        // A non-zero code is a failure and is returned unchanged.
        if (const int code = applyPresetAndSettings(processor, options, error, &warnings))
            return failWith(err, error, code);
        for (const auto& warning : warnings)
            warnWith(err, warning);
    }
    juce::String automationError;
    const auto changes = scheduleAutomation(processor, options.automation, input.sampleRate, automationError);
    if (! changes)
        return failWith(err, automationError, exitCode::wrongArgument);

    out << "input:  " << (options.input ? options.input->getFullPathName() : juce::String("built-in demo"))
        << " (" << describeLength(input.samples, input.sampleRate) << ")\n";
    out << describeParameterTexts(processor);

    TailRule tail;
    tail.fixedSeconds = options.tailSeconds;
    tail.latestOnsetSeconds = VantrelAlgorithmicReverbAudioProcessor::latestOnsetSeconds();
    // An estimate used only to decide whether to show the bar, e.g. a 20 s input with a 15 s fixed
    // tail gives 35 s, above the 30 s threshold.
    const auto expectedLength = input.samples.getNumSamples()
                                + (juce::int64) (input.sampleRate * (tail.fixedSeconds ? *tail.fixedSeconds
                                                                                       : TailRule::maximumAutomaticSeconds));
    RenderProgressBar bar(err);
    // The bar redraws with carriage returns, so it is shown only when stderr is a terminal.
    const bool showBar = errIsTerminal && RenderProgressBar::isWorthShowing(expectedLength, input.sampleRate);
    RenderProgress progress;
    if (showBar)
        progress = [&bar](juce::int64 done, juce::int64 total) { bar.update(done, total); };

    const auto output = renderThroughProcessor(processor, input.samples, input.sampleRate, options.blockSize, tail,
                                               progress, *changes);
    if (showBar)
        bar.finish();

    juce::String error;
    if (! writeFloatWav(options.output, output, input.sampleRate, error))
        return failWith(err, error, exitCode::fileProblem);
    out << "output: " << options.output.getFullPathName() << " (" << describeLength(output, input.sampleRate)
        << ", 32-bit float)\n";

    if (options.plot)
    {
        const auto title = juce::String(JucePlugin_Name) + "  -  " + options.output.getFileName() + "  ("
                           + describeLength(output, input.sampleRate) + ")";
        // A failed plot returns after the WAV is already written, so that file stays in place.
        if (! writePng(*options.plot,
                       drawDecayPlot(output, input.sampleRate, input.samples.getNumSamples(), title), error))
            return failWith(err, error, exitCode::fileProblem);
        out << "plot:   " << options.plot->getFullPathName() << "\n";
    }
    return exitCode::done;
}
