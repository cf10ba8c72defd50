// tz5-render --analyse, --list-presets and --preset NAME end to end, as a user runs them.

#include "product/DecayMeasurement.h"
#include "product/DecayReadout.h"
#include "product/DryWetLock.h"
#include "product/TZ5FactoryPresets.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ReverbUserFolder.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/PresetLookup.h"
#include "tools/render/RenderCommand.h"
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <sstream>

namespace
{
/** The words of a command line, as a shell passes them ("a b" is one word, without quotes). */
juce::StringArray arguments(const juce::String& commandLine)
{
    // Splitting on spaces with the double quote as the quote character keeps a quoted phrase as
    // one token, but the token still carries its quotes, so each word is unquoted afterwards:
    // `--preset "Vocal Plate"` gives the two words --preset and Vocal Plate.
    auto words = juce::StringArray::fromTokens(commandLine, " ", "\"");
    for (auto& word : words)
        word = word.unquoted();
    return words;
}

using tz5test::reverbFolder;

// Each test runs the command in its own new temporary folder, which is also the folder that
// relative paths such as short.wav and decay.png resolve against; the reverb's user folder is
// removed around every test.
class RenderAnalyse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        // Removing the reverb's user folder here and in TearDown means each test starts with no
        // user presets or Settings.txt, whatever an earlier test or run left there.
        reverbFolder().deleteRecursively();
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        reverbFolder().deleteRecursively();
    }

    // Both streams are emptied first, so printed() and err.str() hold only this command's output;
    // the result is the exit code, which these tests expect to be 0 on success, 1 for file
    // problems and 2 for argument problems.
    int run(const juce::String& commandLine)
    {
        out.str({});
        err.str({});
        return runRenderCommand(arguments(commandLine), folder, out, err);
    }

    juce::String printed() const { return juce::String(out.str()); }

    /** The printed figure of one band row and column (0 = EDT L ... 5 = T30 R). */
    double figure(const juce::String& rowName, int column) const
    {
        for (const auto& line : juce::StringArray::fromLines(printed()))
            if (line.startsWith(rowName))
            {
                // The first 11 characters, the row-name column, are skipped, and the rest is split
                // on spaces; removing the empty strings collapses the runs of spaces that align
                // the columns, so column 4 is the fifth figure on the row.
                auto fields = juce::StringArray::fromTokens(line.substring(11), " ", "");
                fields.removeEmptyStrings();
                // The first line starting with the row name wins. An "n/m" cell gives -1 and a
                // missing row gives -2, so both cases differ from each other and from any measured
                // time, which is positive.
                return fields[column] == "n/m" ? -1.0 : fields[column].getDoubleValue();
            }
        return -2.0;
    }

    // getNonexistentChildFile picks a name not yet used under the temporary folder; the folder
    // itself is only created in SetUp.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("tz5-analyse-test", "", false);
    std::ostringstream out, err;
};
} // namespace

// The reverb's own response: every band measurable, a longer Size rings longer, and the picture
// and the response file are written when asked for.
TEST_F(RenderAnalyse, AnalysesTheImpulseResponseOfTheSettings)
{
    // No input file, so the reverb's own impulse response at Size 30% is analysed and also written
    // to short.wav; 44100 Hz is the rate used when no --rate is given.
    ASSERT_EQ(run("--analyse --set size=30% -o short.wav"), 0) << err.str();
    // The analysis is printed fully wet (0/100) even though no mix was set.
    EXPECT_TRUE(printed().contains("Dry/Wet      0/100")) << "analysed fully wet:\n" << printed();
    EXPECT_TRUE(printed().contains("at 44100 Hz"));
    // Column 4 is the broadband T30 of the left channel, kept so the 90% Size run can be compared
    // with it.
    const double shortT30 = figure("broadband", 4);
    for (const auto* band : { "125 Hz", "500 Hz", "1 kHz", "4 kHz", "8 kHz" })
        EXPECT_GT(figure(band, 4), 0.0) << band << "\n" << printed();

    ASSERT_EQ(run("--analyse --set size=90% --rate 48000 --plot decay.png"), 0) << err.str();
    EXPECT_TRUE(printed().contains("at 48000 Hz"));
    // Both channels must ring at least half as long again at Size 90% as the left channel did at
    // 30%.
    EXPECT_GT(figure("broadband", 4), 1.5 * shortT30) << printed();
    EXPECT_GT(figure("broadband", 5), 1.5 * shortT30) << "right channel\n" << printed();
    // loadFrom returns a valid image only if decay.png exists and decodes as a picture.
    EXPECT_TRUE(juce::ImageFileFormat::loadFrom(folder.getChildFile("decay.png")).isValid());

    LoadedAudio response;
    juce::String error;
    // The written response keeps the analysis rate of its run, the default 44100 Hz.
    ASSERT_TRUE(readAudioFile(folder.getChildFile("short.wav"), response, error)) << error;
    EXPECT_EQ(response.sampleRate, 44100.0);
}

// A given file is analysed as it is; one cut short says so instead of printing numbers.
TEST_F(RenderAnalyse, AnalysesAGivenResponseAndSaysWhenItIsTooShort)
{
    // A fixed seed makes the noise the same on every run.
    juce::AudioBuffer<float> response(1, 2000);
    juce::Random random(4);
    for (int n = 0; n < response.getNumSamples(); ++n)
        response.setSample(0, n, (random.nextFloat() - 0.5f) * std::pow(10.0f, -3.0f * (float) n / 44100.0f));
    juce::String error;
    ASSERT_TRUE(writeFloatWav(folder.getChildFile("cut.wav"), response, 44100.0, error));

    ASSERT_EQ(run("--analyse cut.wav"), 0) << err.str();
    EXPECT_TRUE(printed().contains("cut.wav"));
    // Column 2 of the broadband row prints "n/m", which figure() returns as -1.
    EXPECT_EQ(figure("broadband", 2), -1.0) << printed();
    EXPECT_TRUE(printed().contains("not measurable"));

    // Settings cannot change a response that is already recorded, so --set with a given file is an
    // argument error.
    EXPECT_EQ(run("--analyse cut.wav --set size=0.5"), 2);
    EXPECT_EQ(run("--analyse missing.wav"), 1);
}

TEST_F(RenderAnalyse, ListsTheLibraryAsTheMenuDoesAndFindsPresetsByName)
{
    // The loops below prove nothing on an empty factory set, hence the assertion.
    const auto factory = TZ5FactoryPresets::all();
    ASSERT_FALSE(factory.isEmpty());
    ASSERT_EQ(run("--list-presets"), 0) << err.str();
    for (const auto& preset : factory)
    {
        // Each bank prints as its name followed by a slash on its own line, and each preset as its
        // name indented by two spaces on its own line.
        EXPECT_TRUE(printed().contains(preset.bank + "/\n")) << preset.bank;
        EXPECT_TRUE(printed().contains("  " + preset.name + "\n")) << preset.name;
    }

    // By name, from the library; then from the factory set after the user deleted it.
    const auto& preset = factory.getFirst();
    // The Dry/Wet figure is the text after "Dry/Wet" up to the end of its line, trimmed, such as
    // 50/50.
    const auto mixText = [&] {
        return printed().fromFirstOccurrenceOf("Dry/Wet", false, false).upToFirstOccurrenceOf("\n", false, false).trim();
    };
    // --tail 0 keeps the render short, and the quotes keep a preset name with spaces as one word.
    ASSERT_EQ(run("-o a.wav --tail 0 --preset \"" + preset.name + "\""), 0) << err.str();
    const auto fromLibrary = mixText();
    // The preset's file is deleted from the user library, so the second lookup, by the lower-case
    // name, must find the factory copy instead and give the same Dry/Wet.
    reverbFolder().getChildFile("Presets").getChildFile(preset.bank).getChildFile(preset.name + ".tz5").deleteFile();
    ASSERT_EQ(run("-o b.wav --tail 0 --preset \"" + preset.name.toLowerCase() + "\""), 0) << err.str();
    EXPECT_EQ(mixText(), fromLibrary);

    // A preset name that matches nothing exits with 1, and the error points the user to
    // --list-presets.
    EXPECT_EQ(run("-o c.wav --preset \"No Such Sound\""), 1) << "a preset that cannot be found is a file problem";
    EXPECT_TRUE(juce::String(err.str()).contains("--list-presets")) << err.str();
}

TEST(RenderAnalyseOptions, ReadsTheNewOptionsAndRefusesMisplacedOnes)
{
    // Only the arguments are parsed; this folder is the base for relative paths and is never
    // created.
    const juce::File here("/tmp/render-here");
    auto parse = [&](const juce::String& line) {
        return parseRenderArguments(arguments(line), here);
    };
    auto analyse = parse("--analyse --rate 48000 --preset \"Vocal Plate\" --plot p.png");
    ASSERT_EQ(analyse.error, "");
    EXPECT_TRUE(analyse.options.analyse);
    // analysisRate is optional, so it is dereferenced only after the error check above has passed.
    EXPECT_EQ(*analyse.options.analysisRate, 48000.0);
    EXPECT_EQ(analyse.options.presetArgument, "Vocal Plate");
    EXPECT_TRUE(parse("--list-presets").options.listPresets);

    // Each pair is a command line and a fragment its error must contain: a rate too low to be a
    // sample rate, --rate together with an input file, and --rate without --analyse.
    const char* refused[][2] = {
        { "--analyse --rate 100", "--rate needs hertz" },
        { "--analyse ir.wav --rate 48000", "only with --analyse and no input" },
        { "-o x.wav --rate 48000", "only with --analyse" },
    };
    for (const auto& [line, message] : refused)
        EXPECT_TRUE(parse(line).error.contains(message)) << line << ": " << parse(line).error;
}

// With the Dry/Wet lock on (the user's preference in Settings.txt), --preset still renders every
// value the preset holds: the renderer restores a sound as a host restores a project.
TEST_F(RenderAnalyse, PresetRendersEveryValueItHoldsWhateverTheLock)
{
    reverbFolder().createDirectory();
    // The settings file is written before any processor is made, so every processor in the loop
    // starts with the lock on.
    ASSERT_TRUE(tz5test::reverbSettingsFile().replaceWithText("<Settings DryWetLock=\"1\"/>"));
    for (const auto& preset : TZ5FactoryPresets::all())
    {
        SCOPED_TRACE(preset.name);
        VantrelAlgorithmicReverbAudioProcessor processor;
        ASSERT_TRUE(DryWetLock::isOn(processor.state));
        // Mix is moved away from every preset's value first, so a lock that kept the current mix
        // would show up as a mismatch.
        findParameterById(processor, "mix")->setValue(0.3f);
        RenderOptions options;
        // The path does not exist, so the preset can only be found by the name given in
        // presetArgument.
        options.preset = folder.getChildFile(preset.name); // no such file: found by name
        options.presetArgument = preset.name;
        juce::String error;
        ASSERT_EQ(applyPresetAndSettings(processor, options, error), 0) << error;

        // The preset's attributes are parameter IDs with the values that getValue is expected to
        // return; only the parameters the preset names are compared.
        const auto tree = juce::parseXML(juce::String::fromUTF8(preset.data, preset.size));
        ASSERT_NE(tree, nullptr);
        for (auto* parameter : processor.getParameters())
        {
            // The cast assumes every parameter of the processor carries an ID.
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID;
            if (tree->hasAttribute(id))
            {
                EXPECT_EQ(parameter->getValue(), (float) tree->getDoubleAttribute(id)) << id;
            }
        }
    }
}

// --analyse reads IDs as --set does (MIX is mix), refuses with exit 2 what it would otherwise
// pass over, and gives the whole result as JSON for scripts.
TEST_F(RenderAnalyse, ReadsIdsAsSetDoesRefusesWhatItCannotHonourAndWritesJson)
{
    // Upper-case IDs are accepted, and MIX=50/50 is read as Dry/Wet text.
    ASSERT_EQ(run("--analyse --set MIX=50/50 --set SIZE=0.2"), 0) << err.str();
    EXPECT_TRUE(printed().contains("Dry/Wet      50/50")) << printed();

    // 4410 samples is 0.1 s holding a single impulse and nothing after it, so there is no decay to
    // measure.
    juce::AudioBuffer<float> response(1, 4410);
    response.clear();
    response.setSample(0, 0, 1.0f);
    juce::String error;
    ASSERT_TRUE(writeFloatWav(folder.getChildFile("ir.wav"), response, 44100.0, error));
    for (const auto* refused : { "--analyse ir.wav -o copy.wav", "--analyse ir.wav --block 64",
                                 "--analyse ir.wav --set mix=0.5", "--analyse --automate 1:mix=0.5",
                                 "--analyse --tail 5", "-o x.wav --json" })
    {
        // Each refused line exits with 2, prints its reason on standard error and nothing on
        // standard output.
        EXPECT_EQ(run(refused), 2) << refused;
        EXPECT_TRUE(juce::String(err.str()).startsWith("tz5-render: ")) << refused << ": " << err.str();
        EXPECT_EQ(printed(), "") << refused;
    }
    // The refusal comes before anything is written, so -o never created copy.wav.
    EXPECT_FALSE(folder.getChildFile("copy.wav").exists());

    // mix=0.7 is read as Dry/Wet 30/70, as the settings object shows.
    ASSERT_EQ(run("--analyse --json --set size=30% --set mix=0.7"), 0) << err.str();
    const auto json = juce::JSON::parse(printed());
    ASSERT_TRUE(json.isObject()) << "nothing but JSON on standard output:\n" << printed();
    EXPECT_EQ(json["settings"]["Dry/Wet"].toString(), "30/70");
    EXPECT_EQ((double) json["sampleRate"], 44100.0);
    const auto* bands = json["bands"].getArray();
    ASSERT_NE(bands, nullptr);
    // Eight rows, broadband first.
    ASSERT_EQ(bands->size(), 8);
    const auto broadband = bands->getReference(0);
    EXPECT_EQ(broadband["band"].toString(), "broadband");
    ASSERT_EQ(broadband["channels"].size(), 2);
    for (const auto& channel : *broadband["channels"].getArray())
    {
        const double t20 = channel["t20"], t30 = channel["t30"];
        EXPECT_GT(t30, 0.5);
        // Curvature is the percentage by which T30 exceeds T20: T20 2.0 s and T30 2.3 s give 15%,
        // which is over 10 and so marked curved.
        EXPECT_NEAR((double) channel["curvaturePercent"], 100.0 * (t30 / t20 - 1.0), 1e-9);
        EXPECT_EQ((bool) channel["curved"], (double) channel["curvaturePercent"] > 10.0);
    }
    EXPECT_EQ(run("--analyse ir.wav --json"), 0) << err.str();
    const auto given = juce::JSON::parse(printed());
    // A figure that cannot be measured is written as JSON null, which parses to a void var.
    EXPECT_TRUE(given["bands"][0]["channels"][0]["t30"].isVoid()) << "n/m is null:\n" << printed();
}

// The editor's T30 readout measures the very response --analyse writes, through the same analysis.
TEST_F(RenderAnalyse, EditorsDecayReadoutEqualsAnalyseForTheSameSettings)
{
    // The empty entry checks the default settings.
    const char* settings[] = { "", "--set size=20% --set damp=3000hz", "--set size=95% --set band=5khz --set earlySize=80%" };
    for (const auto* set : settings)
    {
        SCOPED_TRACE(set);
        // trim drops the trailing space left when the settings entry is empty.
        ASSERT_EQ(run((juce::String("--analyse -o ir.wav ") + set).trim()), 0) << err.str();
        LoadedAudio analysed;
        juce::String error;
        ASSERT_TRUE(readInputAudio(folder.getChildFile("ir.wav"), analysed, error)) << error;

        // The same settings in a processor, as the editor reads them.
        VantrelAlgorithmicReverbAudioProcessor processor;
        // Each --set word is applied through the parameter's own text parsing, so "3000hz" and
        // "80%" mean here what they mean to --set.
        for (const auto& word : juce::StringArray::fromTokens(set, " ", ""))
            if (word.contains("="))
            {
                auto* p = processor.state.findParameter(word.upToFirstOccurrenceOf("=", false, false));
                p->setValue(p->getValueForText(word.fromFirstOccurrenceOf("=", false, false)));
            }
        const auto readoutSettings = DecayReadout::settingsOf(processor.state);
        const auto response = DecayMeasurement::impulseResponse(readoutSettings, DecayReadout::analysisRate);
        // A sample-for-sample match shows that the editor and --analyse compute the very same
        // response.
        ASSERT_EQ(response.getNumSamples(), analysed.samples.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < response.getNumSamples(); ++i)
                ASSERT_EQ(response.getSample(channel, i), analysed.samples.getSample(channel, i)) << channel << " " << i;

        const auto figure = DecayReadout::measure(readoutSettings);
        ASSERT_TRUE(figure.has_value());
        // this-> is needed because the local figure hides the fixture's figure(); the printed
        // value is the mean of the left and right T30 columns.
        const double printedMean = 0.5 * (this->figure("broadband", 4) + this->figure("broadband", 5));
        // Each printed figure is rounded to two decimals, an error of up to 0.005, so their mean
        // can also differ from the readout by up to 0.005.
        EXPECT_NEAR(*figure, printedMean, 0.0051) << "the printed figures have two decimals";
    }
}

// Asked while a knob moves, the readout measures only where the settings come to rest, off the
// message thread, and keeps each figure.
TEST(DecayReadout, DebouncedMeasuredInTheBackgroundAndKept)
{
    int arrived = 0;
    // The callback counts how many measurements have arrived.
    DecayReadout readout([&] { ++arrived; });
    VantrelAlgorithmicReverbAudioProcessor processor;
    auto settings = DecayReadout::settingsOf(processor.state);
    EXPECT_EQ(settings[TZ5EngineParameters::indexOf(TZ5ParameterIDs::mix)], 1.0f) << "fully wet, as --analyse";

    // Each new size is asked for at once and has no figure yet, since measuring happens later and
    // in the background.
    for (float size = 0.3f; size < 0.6f; size += 0.05f)
    {
        settings[TZ5EngineParameters::indexOf(TZ5ParameterIDs::size)] = size;
        EXPECT_FALSE(readout.figureFor(settings).has_value());
    }
    // An empty optional gives an empty suffix.
    EXPECT_EQ(DecayReadout::suffixFor(readout.figureFor(settings)), "") << "nothing shown while it is measured";
    // Messages are pumped for up to 60 seconds until the callback fires.
    ASSERT_TRUE(tz5test::pumpMessagesUntil([&] { return arrived > 0; }, 60000));
    // Several settings were asked for, but only the last one is measured.
    EXPECT_EQ(arrived, 1) << "only the settings at rest are measured";
    const auto figure = readout.figureFor(settings);
    // The outer optional says a result is there; the inner one says the decay was measurable.
    ASSERT_TRUE(figure.has_value() && figure->has_value());
    // The suffix is a separator, the figure to one decimal, then " s".
    EXPECT_EQ(DecayReadout::suffixFor(figure), juce::String::fromUTF8(" \xc2\xb7 ") + juce::String(**figure, 1) + " s");
    // The background figure equals a direct measurement of the same settings.
    EXPECT_EQ(*figure, DecayReadout::measure(settings));
}

