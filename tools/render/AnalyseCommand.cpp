#include "tools/render/AnalyseCommand.h"

#include "product/ReverbParameters.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/CommandMessages.h"
#include "tools/render/DecayReport.h"
#include "tools/render/DecayAnalysisPlot.h"
#include "tools/render/OutputFiles.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/PresetLookup.h"
#include "tools/render/Rendering.h"

namespace
{
bool setsMix(const RenderOptions& options)
{
    for (const auto& setting : options.settings)
        if (setting.parameterId == TZ5ParameterIDs::mix.toString())
            return true;
    return false;
}

/** The processor's response to a unit impulse in both channels, until it has died away.
    0, or the exit code of a preset or setting that cannot be applied (see applyPresetAndSettings). */
int renderImpulseResponse(const RenderOptions& options, LoadedAudio& response, juce::String& title,
                          std::ostream& out, juce::String& error)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    prepareLayoutForChannels(processor, 2);
    if (const int code = applyPresetAndSettings(processor, options, error))
        return code;
    // The decay of the reverb itself: the dry impulse would dominate the early decay.
    if (! setsMix(options))
        findParameterById(processor, TZ5ParameterIDs::mix.toString())->setValue(1.0f);

    out << "impulse response of:\n" << describeParameterTexts(processor);
    title = options.preset ? processor.state.presetName : juce::String("current settings");

    response.sampleRate = options.analysisRate.value_or(defaultAnalysisRate);
    juce::AudioBuffer<float> impulse(2, 1);
    impulse.setSample(0, 0, 1.0f);
    impulse.setSample(1, 0, 1.0f);
    // A fixed length: the automatic tail would stop in the silence of a long pre-delay.
    TailRule tail;
    tail.fixedSeconds = TailRule::maximumAutomaticSeconds;
    response.samples = renderThroughProcessor(processor, impulse, response.sampleRate, options.blockSize, tail);
    return exitCode::done;
}
} // namespace

int runAnalyseCommand(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    LoadedAudio response;
    juce::String title, error;
    if (options.input)
    {
        if (options.preset || ! options.settings.empty())
            return failWith(err, "--set and --preset change a rendered response, not a given one",
                            exitCode::wrongArgument);
        if (! readInputAudio(*options.input, response, error))
            return failWith(err, error, exitCode::fileProblem);
        for (const auto& warning : response.warnings)
            warnWith(err, warning);
        title = options.input->getFileName();
    }
    else
    {
        if (const int code = renderImpulseResponse(options, response, title, out, error))
            return failWith(err, error, code);
        if (options.output != juce::File())
        {
            if (! writeFloatWav(options.output, response.samples, response.sampleRate, error))
                return failWith(err, error, exitCode::fileProblem);
            out << "impulse response: " << options.output.getFullPathName() << "\n";
        }
    }

    const auto analysis = vantrel::decay::analyseImpulseResponse(response.samples, response.sampleRate);
    out << "decay of " << title << " at " << juce::String((int) response.sampleRate) << " Hz, "
        << juce::String(response.samples.getNumSamples() / response.sampleRate, 2) << " s:\n"
        << formatDecayTable(analysis);

    if (options.plot)
    {
        const auto heading = "Vantrel TZ5 Reverb  -  decay of " + title + "  ("
                             + juce::String((int) response.sampleRate) + " Hz)";
        if (! writePng(*options.plot, drawDecayAnalysis(analysis, heading), error))
            return failWith(err, error, exitCode::fileProblem);
        out << "plot: " << options.plot->getFullPathName() << "\n";
    }
    return exitCode::done;
}
