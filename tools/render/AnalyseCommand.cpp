/*
 * Runs the --analyse command. It gets an impulse response either by reading the input file or by
 * rendering the reverb with the given preset and settings, analyses its decay, and may write a PNG
 * plot. It then prints either a text table or JSON. When the response is rendered, mix is forced
 * fully wet unless a --set names it, and the rendered response can be saved as a float WAV before
 * the analysis. Warnings go to `err` as they arise, and any failure returns at once through
 * failWith with its exit code.
 */
#include "tools/render/AnalyseCommand.h"

#include "product/DecayMeasurement.h"
#include "product/ReverbParameters.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/CommandMessages.h"
#include "tools/render/DecayAnalysisPlot.h"
#include "tools/render/DecayReport.h"
#include "tools/render/OutputFiles.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/PresetLookup.h"
#include "tools/render/Rendering.h"

namespace
{
/** Whether a --set names this parameter, its ID read as --set reads it (any case). */
bool setsParameter(juce::AudioProcessor& processor, const RenderOptions& options, const juce::Identifier& id)
{
    // Compares the resolved parameter objects rather than the texts, so any spelling of the ID
    // that findParameterById resolves counts as naming it.
    auto* parameter = findParameterById(processor, id.toString());
    for (const auto& setting : options.settings)
        if (findParameterById(processor, setting.parameterId) == parameter)
            return true;
    return false;
}

/** The response of the settings given (DecayMeasurement) and the parameter texts it was rendered
    with. 0, or the exit code of a preset or setting that cannot be applied (see
    applyPresetAndSettings). */
int renderImpulseResponse(const RenderOptions& options, LoadedAudio& response, juce::String& title,
                          juce::StringPairArray& settings, juce::StringArray& warnings, juce::String& error)
{
    // The processor is local, so each analysis starts from its defaults plus the preset and
    // settings given.
    VantrelAlgorithmicReverbAudioProcessor processor;
    prepareLayoutForChannels(processor, 2);
    if (const int code = applyPresetAndSettings(processor, options, error, &warnings))
        return code;
    // The decay of the reverb itself: the dry impulse would dominate the early decay.
    if (! setsParameter(processor, options, TZ5ParameterIDs::mix))
        findParameterById(processor, TZ5ParameterIDs::mix.toString())->setValue(1.0f);

    // Read after mix is forced, so the reported texts show the mix the response was actually
    // rendered with.
    settings = parameterTexts(processor);
    title = options.preset ? processor.state.presetName : juce::String("current settings");
    // --rate when given, otherwise defaultAnalysisRate (44100 Hz).
    response.sampleRate = options.analysisRate.value_or(defaultAnalysisRate);
    // The response comes from the settings taken out of the processor's state, not from running
    // the processor itself.
    response.samples = DecayMeasurement::impulseResponse(DecayMeasurement::settingsOf(processor.state),
                                                         response.sampleRate, options.blockSize);
    return exitCode::done;
}
} // namespace

int runAnalyseCommand(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    // What --analyse cannot honour was refused with the arguments (RenderOptions).
    LoadedAudio response;
    juce::String title, error;
    juce::StringPairArray settings;
    juce::StringArray notes; // lines for people, left out of --json
    // An input file is analysed as read; `settings` stays empty, so the JSON carries no parameter
    // texts for it.
    if (options.input)
    {
        if (! readInputAudio(*options.input, response, error))
            return failWith(err, error, exitCode::fileProblem);
        for (const auto& warning : response.warnings)
            warnWith(err, warning);
        title = options.input->getFileName();
    }
    else
    {
        juce::StringArray warnings;
        if (const int code = renderImpulseResponse(options, response, title, settings, warnings, error))
            return failWith(err, error, code);
        for (const auto& warning : warnings)
            warnWith(err, warning);
        notes.add("impulse response of:");
        notes.addLines(describeParameterTexts(settings).trimEnd());
        // The WAV is written before the analysis and plot, so a failed write ends the command
        // before anything reaches `out`.
        if (options.output != juce::File())
        {
            if (! writeFloatWav(options.output, response.samples, response.sampleRate, error))
                return failWith(err, error, exitCode::fileProblem);
            notes.add("impulse response: " + options.output.getFullPathName());
        }
    }

    const auto analysis = vantrel::decay::analyseImpulseResponse(response.samples, response.sampleRate);
    // Length in seconds, for example 88200 samples at 44100 Hz gives 2.0 s.
    const double seconds = response.samples.getNumSamples() / response.sampleRate;
    if (options.plot)
    {
        const auto heading = juce::String(JucePlugin_Name) + "  -  decay of " + title + "  ("
                             + juce::String((int) response.sampleRate) + " Hz)";
        if (! writePng(*options.plot, drawDecayAnalysis(analysis, heading), error))
            return failWith(err, error, exitCode::fileProblem);
    }

    // The JSON path returns before the notes and the plot path are printed, so `out` holds only
    // the JSON.
    if (options.json)
    {
        out << formatDecayJson(analysis, title, seconds, settings);
        return exitCode::done;
    }
    for (const auto& line : notes)
        out << line << "\n";
    out << "decay of " << title << " at " << juce::String((int) response.sampleRate) << " Hz, "
        << juce::String(seconds, 2) << " s:\n"
        << formatDecayTable(analysis);
    if (options.plot)
        out << "plot: " << options.plot->getFullPathName() << "\n";
    return exitCode::done;
}
