// tz5-outside: the test signals and measurements of the outside checks (tests/outside/run.sh).
//   tz5-outside signal burst|tone OUT.wav          test signals (48 kHz stereo float)
//   tz5-outside split IN.wav LEFT.wav RIGHT.wav    overwrites two mono files with IN's channels,
//                                                  each keeping its own length
//   tz5-outside join LEFT.wav RIGHT.wav OUT.wav    two mono files into one stereo file
//   tz5-outside compare TEST.wav REF.wav MAX_DB    sample by sample: peak difference relative to
//                                                  REF's peak must stay below MAX_DB
//   tz5-outside envelope TEST.wav REF.wav MAX_LAG WINDOW_MS RANGE_DB TOLERANCE_DB
//                                                  aligns TEST (delayed by 0..MAX_LAG samples),
//                                                  then compares window levels in dB
//   tz5-outside steps TEST.wav DRY.wav WET.wav     a sweep from wet to dry during the tone: no
//                                                  step between neighbouring samples beyond what
//                                                  the dry and the wet signal hold, and the tone's
//                                                  last 0.4 s are dry
//   tz5-outside state-encode ID=VALUE...           a saved state (JUCE base64) with these values,
//                                                  as the Standalone keeps it in its settings
//   tz5-outside mix-knob                           where the Dry/Wet knob sits on the panel:
//                                                  "X Y ASPECT", X and Y as fractions of the
//                                                  panel's width and height, ASPECT = height/width
// Exit code 0: passed; 1: the measurement failed; 2: bad arguments or files.

#include "product/MainUI.h"
#include "product/PanelLayout.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/outside/AudioChecks.h"
#include "tests/outside/TestSignals.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/ParameterSettings.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr int passed = 0, failed = 1, unusable = 2;

juce::File fileArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool load(const juce::String& path, LoadedAudio& audio)
{
    juce::String error;
    if (readAudioFile(fileArgument(path), audio, error))
        return true;
    std::cerr << error << "\n";
    return false;
}

int verdict(bool ok, const juce::String& line)
{
    std::cout << (ok ? "ok: " : "FAILED: ") << line << "\n";
    return ok ? passed : failed;
}

int writeSignal(const juce::String& kind, const juce::String& path)
{
    const auto signal = kind == "burst" ? outside::makeBurstSignal() : outside::makeToneSignal();
    juce::String error;
    if (! writeFloatWav(fileArgument(path), signal, outside::signalRate, error))
    {
        std::cerr << error << "\n";
        return unusable;
    }
    return passed;
}

/** Each mono target keeps its length (a host's region holds exactly that many samples). */
int splitInto(const juce::String& input, const juce::StringArray& targets)
{
    LoadedAudio source;
    if (! load(input, source) || source.samples.getNumChannels() != targets.size())
        return unusable;
    for (int ch = 0; ch < targets.size(); ++ch)
    {
        LoadedAudio existing;
        if (! load(targets[ch], existing))
            return unusable;
        juce::AudioBuffer<float> mono(1, existing.samples.getNumSamples());
        mono.clear();
        mono.copyFrom(0, 0, source.samples, ch, 0, std::min(mono.getNumSamples(), source.samples.getNumSamples()));
        juce::String error;
        if (! writeFloatWav(fileArgument(targets[ch]), mono, existing.sampleRate, error))
        {
            std::cerr << error << "\n";
            return unusable;
        }
    }
    return passed;
}

int joinInto(const juce::String& leftPath, const juce::String& rightPath, const juce::String& outPath)
{
    LoadedAudio left, right;
    if (! load(leftPath, left) || ! load(rightPath, right))
        return unusable;
    juce::AudioBuffer<float> stereo(2, std::min(left.samples.getNumSamples(), right.samples.getNumSamples()));
    stereo.copyFrom(0, 0, left.samples, 0, 0, stereo.getNumSamples());
    stereo.copyFrom(1, 0, right.samples, 0, 0, stereo.getNumSamples());
    juce::String error;
    if (! writeFloatWav(fileArgument(outPath), stereo, left.sampleRate, error))
    {
        std::cerr << error << "\n";
        return unusable;
    }
    return passed;
}

int compare(const juce::String& testPath, const juce::String& refPath, double maxDb)
{
    LoadedAudio test, reference;
    if (! load(testPath, test) || ! load(refPath, reference))
        return unusable;
    const double difference = outside::peakDifferenceDb(test.samples, reference.samples);
    return verdict(difference <= maxDb, "peak difference " + juce::String(difference, 1) + " dB (limit "
                                            + juce::String(maxDb, 1) + " dB)");
}

int compareEnvelope(const juce::StringArray& args)
{
    LoadedAudio test, reference;
    if (! load(args[0], test) || ! load(args[1], reference))
        return unusable;
    const int maxLag = args[2].getIntValue();
    const int window = juce::roundToInt(args[3].getDoubleValue() * 0.001 * reference.sampleRate);
    const double rangeDb = args[4].getDoubleValue(), toleranceDb = args[5].getDoubleValue();
    const int lag = outside::findLag(test.samples, reference.samples, maxLag);
    const auto aligned = outside::dropStart(test.samples, lag);
    const auto deviation = outside::compareEnvelopes(aligned, reference.samples, window, rangeDb);
    const bool ok = deviation.windowsCompared > 0 && deviation.worstDb <= toleranceDb;
    return verdict(ok, "lag " + juce::String(lag) + " samples; " + juce::String(deviation.windowsCompared)
                           + " windows within " + juce::String(rangeDb, 0) + " dB of the loudest; worst level deviation "
                           + juce::String(deviation.worstDb, 2) + " dB at "
                           + juce::String(deviation.worstAtSample / reference.sampleRate, 2) + " s (limit "
                           + juce::String(toleranceDb, 2) + " dB)");
}

int compareSteps(const juce::String& testPath, const juce::String& dryPath, const juce::String& wetPath)
{
    LoadedAudio test, dry, wet;
    if (! load(testPath, test) || ! load(dryPath, dry) || ! load(wetPath, wet))
        return unusable;
    // Any dry/wet law mixes the two with gains of at most 1 each, and a 30 ms gain ramp adds less
    // than 1/1000 of the signal per sample; 25 % on top of the sum absorbs rounding and the
    // modulation's slightly different wet samples. An unsmoothed gain change on the tone jumps by
    // up to its full amplitude, many times this bound.
    const float bound = 1.25f * (outside::largestStep(dry.samples) + outside::largestStep(wet.samples));
    const float step = outside::largestStep(test.samples);
    // The knob reached dry: what remains of the wet signal there is its tail under the tone, far
    // below the tone itself, while a sweep that never arrived leaves the full wet mix (about the
    // tone's own level away from it).
    const double dryLimitDb = -20.0;
    const int end = juce::roundToInt((outside::toneStartSeconds + outside::toneSeconds) * dry.sampleRate);
    const int window = juce::roundToInt(0.4 * dry.sampleRate);
    const double fromDry = outside::differenceDb(test.samples, dry.samples, end - window - 960, window);
    return verdict(step <= bound && fromDry <= dryLimitDb,
                   "largest sample step " + juce::String(step, 4) + " (limit " + juce::String(bound, 4)
                       + " from the dry and wet signals); the tone's end differs from the dry tone by "
                       + juce::String(fromDry, 1) + " dB (limit " + juce::String(dryLimitDb, 0) + " dB)");
}

int encodeState(const juce::StringArray& settings)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    std::vector<RenderOptions::Setting> parsed;
    for (const auto& s : settings)
        parsed.push_back({ s.upToFirstOccurrenceOf("=", false, false), s.fromFirstOccurrenceOf("=", false, false) });
    juce::String error;
    if (! applyParameterSettings(processor, parsed, error))
    {
        std::cerr << error << "\n";
        return unusable;
    }
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    std::cout << state.toBase64Encoding() << "\n";
    return passed;
}

int printMixKnobPlace()
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    MainUI panel(processor.state);
    const auto centre = panel.mixKnob.getBounds().getCentre().toDouble();
    std::cout << centre.x / PanelLayout::panelWidth << " " << centre.y / PanelLayout::panelHeight << " "
              << (double) PanelLayout::panelHeight / PanelLayout::panelWidth << "\n";
    return passed;
}

int run(const juce::StringArray& a)
{
    const auto command = a[0];
    if (command == "signal" && a.size() == 3 && (a[1] == "burst" || a[1] == "tone"))
        return writeSignal(a[1], a[2]);
    if (command == "split" && a.size() >= 3)
        return splitInto(a[1], juce::StringArray(a.begin() + 2, a.size() - 2));
    if (command == "join" && a.size() == 4)
        return joinInto(a[1], a[2], a[3]);
    if (command == "compare" && a.size() == 4)
        return compare(a[1], a[2], a[3].getDoubleValue());
    if (command == "envelope" && a.size() == 7)
        return compareEnvelope(juce::StringArray(a.begin() + 1, 6));
    if (command == "steps" && a.size() == 4)
        return compareSteps(a[1], a[2], a[3]);
    if (command == "state-encode")
        return encodeState(juce::StringArray(a.begin() + 1, a.size() - 1));
    if (command == "mix-knob")
        return printMixKnobPlace();
    std::cerr << "usage: see the top of tests/outside/OutsideMain.cpp\n";
    return unusable;
}
} // namespace

int main(int argc, char** argv)
{
    // The processor's parameters and meter expect a message manager, as in any host.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    return run(arguments);
}
