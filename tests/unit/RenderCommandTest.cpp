// tz5-render end to end, on files in a temporary folder: what a producer running it sees.

#include "product/TZ5FactoryPresets.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/DemoSignal.h"
#include "tools/render/RenderCommand.h"
#include "tools/render/Rendering.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Each test renders in a fresh temporary folder that is removed afterwards, and run() splits the
// command line as a shell would before calling runRenderCommand.
class RenderCommand : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    int run(const juce::String& commandLine)
    {
        out.str({});
        err.str({});
        // The words as a shell passes them: "a b" is one word, without its quotes.
        auto words = juce::StringArray::fromTokens(commandLine, " ", "\"");
        for (auto& word : words)
            word = word.unquoted();
        return runRenderCommand(words, folder, out, err);
    }

    // The buffer is silent except for one 0.5 click per channel at sample 10 + channel, so the
    // channels differ; it is written as a float WAV at the given rate.
    juce::File writeInput(const juce::String& name, int channels, int length, double rate)
    {
        juce::AudioBuffer<float> audio(channels, length);
        audio.clear();
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample(ch, 10 + ch, 0.5f);
        juce::String error;
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(writeFloatWav(file, audio, rate, error)) << error;
        return file;
    }

    LoadedAudio read(const juce::String& name)
    {
        LoadedAudio loaded;
        juce::String error;
        EXPECT_TRUE(readAudioFile(folder.getChildFile(name), loaded, error)) << error;
        return loaded;
    }

    juce::String errorText() const { return juce::String(err.str()); }

    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("tz5-render-test", "", false);
    std::ostringstream out, err;
};

bool isFloatWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader is given ownership of the stream (the true argument); the file counts only if it
    // holds 32-bit floating-point samples.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    return reader != nullptr && reader->bitsPerSample == 32 && reader->usesFloatingPointData;
}
} // namespace

TEST_F(RenderCommand, RendersTheDemoWithoutAnInput)
{
    // With no input file the built-in demo is rendered, and with --tail 0 nothing is added after
    // it.
    ASSERT_EQ(run("-o demo.wav --tail 0"), 0) << errorText();
    const auto demo = read("demo.wav");
    EXPECT_EQ(demo.sampleRate, demoSampleRate);
    EXPECT_EQ(demo.samples.getNumChannels(), 2);
    EXPECT_EQ(demo.samples.getNumSamples(), makeDemoSignal(demoSampleRate).getNumSamples());
    EXPECT_TRUE(isFloatWav(folder.getChildFile("demo.wav")));
    EXPECT_TRUE(juce::String(out.str()).contains("built-in demo"));
    EXPECT_EQ(errorText(), "");
}

TEST_F(RenderCommand, KeepsTheInputsRateAndChannelsAndAddsTheTail)
{
    writeInput("mono.wav", 1, 4800, 48000.0);
    // 4800 samples at 48 kHz is 0.1 s, and a 0.5 s tail adds 24000 samples: the output is 28800
    // samples long, still mono and at 48 kHz.
    ASSERT_EQ(run("mono.wav -o wet.wav --tail 0.5 --block 100"), 0) << errorText();
    const auto wet = read("wet.wav");
    EXPECT_EQ(wet.sampleRate, 48000.0);
    EXPECT_EQ(wet.samples.getNumChannels(), 1);
    EXPECT_EQ(wet.samples.getNumSamples(), 4800 + 24000);
}

TEST_F(RenderCommand, PrintsTheTenParameterTextsItUsed)
{
    // A bare number is a normalised value: predelay=0.5 prints as 75.0 ms. Size is not set, so
    // 55.6% is its default.
    ASSERT_EQ(run("-o x.wav --tail 0 --set mix=50/50 --set damp=8000hz --set predelay=0.5"), 0) << errorText();
    const auto printed = juce::String(out.str());
    for (const auto* text : { "Bypass       Off", "PreDelay     75.0 ms", "Size         55.6%", "Damping      8000.00 hz",
                              "Dry/Wet      50/50", "Modulation   0.0%" })
        EXPECT_TRUE(printed.contains(text)) << text << " missing in:\n" << printed;
}

TEST_F(RenderCommand, WritesThePlot)
{
    folder.getChildFile("pictures").createDirectory();
    // The plot goes into a subfolder that already exists.
    ASSERT_EQ(run("-o demo.wav --tail 0.2 --plot pictures/demo.png"), 0) << errorText();
    const auto image = juce::ImageFileFormat::loadFrom(folder.getChildFile("pictures/demo.png"));
    EXPECT_TRUE(image.isValid());
    EXPECT_GT(image.getWidth(), 600);
}

TEST_F(RenderCommand, NeverOverwritesItsInput)
{
    const auto input = writeInput("keep.wav", 2, 1000, 44100.0);
    auto contents = [](const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData(data);
        return data;
    };
    const auto before = contents(input);

    // The same file under another name, and through a link.
    ASSERT_TRUE(input.createSymbolicLink(folder.getChildFile("link.wav"), true));
    ASSERT_TRUE(input.createSymbolicLink(folder.getChildFile("link.png"), true));
    // Each line would write onto the input: through ./, through a link as output, through a link
    // as input, and through the plot's link.
    for (const auto* commandLine : { "keep.wav -o ./keep.wav", "keep.wav -o link.wav", "link.wav -o keep.wav",
                                     "keep.wav -o out.wav --plot link.png" })
    {
        // Each is an argument error (2) naming the overwrite, and the input's bytes stay
        // unchanged.
        EXPECT_EQ(run(commandLine), 2) << commandLine;
        EXPECT_TRUE(errorText().contains("overwrite")) << commandLine << ": " << errorText();
        EXPECT_EQ(contents(input), before) << commandLine;
    }
}

TEST_F(RenderCommand, ProblemsGiveOneLineAndExit1ForFilesAnd2ForArguments)
{
    // The file has a .wav name but holds text, and six.wav has more channels than the renderer
    // takes.
    folder.getChildFile("noise.wav").replaceWithText("this is no audio");
    writeInput("six.wav", 6, 100, 44100.0);
    folder.getChildFile("renders").createDirectory();
    // A folder with a picture's name, so --plot finds a folder where a file should be.
    folder.getChildFile("renders.png").createDirectory();
    struct Case { const char* commandLine; int exitCode; const char* message; };
    // Exit code 1 is for files that cannot be read or written, such as /dev/zero as a preset or a
    // path under /proc; 2 is for arguments that cannot be read, and an out-of-range --set echoes
    // the argument as given.
    const Case cases[] = {
        { "missing.wav -o out.wav", 1, "cannot read" },
        { "noise.wav -o out.wav", 1, "cannot read" },
        { "six.wav -o out.wav", 1, "mono or stereo" },
        { "-o out.wav --preset missing.tz5", 1, "--preset" },
        { "-o out.wav --preset noise.wav", 1, "not a preset file" },
        { "-o out.wav --preset /dev/zero", 1, "not a regular file" },
        { "-o renders", 1, "it is a folder" },
        { "-o out.wav --plot renders.png", 1, "it is a folder" },
        { "-o noise.wav/out.wav", 1, "is not a folder" },
        { "-o out.wav --plot noise.wav/new/out.png", 1, "is not a folder" },
        { "-o missing/out.wav", 1, "the folder " },
        { "-o out.wav --plot missing/out.png", 1, "does not exist" },
        { "-o /proc/tz5-render-test.wav", 1, "is not writable" },
        { "-o out.wav --set nosuch=0.5", 2, "unknown parameter" },
        { "-o out.wav --block many", 2, "--block" },
        { "-o out.wav -o other.wav", 2, "only one output file" },
        { "-o out.wav --set size=150%", 2, "--set size=150%" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(run(c.commandLine), c.exitCode) << c.commandLine;
        const auto text = errorText();
        EXPECT_TRUE(text.startsWith("tz5-render: ")) << c.commandLine << ": " << text;
        EXPECT_TRUE(text.contains(c.message)) << c.commandLine << ": " << text;
        // The only newline is the last character, so the message is exactly one line.
        EXPECT_EQ(text.indexOfChar('\n'), text.length() - 1) << "exactly one line: " << text;
        EXPECT_EQ(out.str(), "") << c.commandLine << ": refused before rendering";
        // No case may leave out.wav behind.
        EXPECT_FALSE(folder.getChildFile("out.wav").exists()) << c.commandLine;
    }
    // The refused outputs left the existing folder and the text file as they were.
    EXPECT_TRUE(folder.getChildFile("renders").isDirectory());
    EXPECT_EQ(folder.getChildFile("noise.wav").loadFileAsString(), "this is no audio");
}

// -o onto what is no regular file: a link is written through to its target and stays a link, a
// pipe and a device are written into as streams and stay what they are, and a device that takes
// nothing (/dev/full) is a failure in one line.
TEST_F(RenderCommand, WritesThroughLinksAndIntoPipesAndDevicesWithoutReplacingThem)
{
    const auto wavBytesOf = [](const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    };
    // A plain file rendered with the same arguments gives the bytes that every later target must
    // receive.
    ASSERT_EQ(run("-o plain.wav --tail 0.1"), 0) << errorText();
    const auto expected = wavBytesOf(folder.getChildFile("plain.wav"));

    folder.getChildFile("renders").createDirectory();
    // link.wav points at target.wav, which does not exist yet, so the render creates it through
    // the link.
    ASSERT_TRUE(folder.getChildFile("renders/target.wav").createSymbolicLink(folder.getChildFile("link.wav"), true));
    ASSERT_EQ(run("-o link.wav --tail 0.1"), 0) << errorText();
    EXPECT_TRUE(folder.getChildFile("link.wav").isSymbolicLink());
    EXPECT_EQ(wavBytesOf(folder.getChildFile("renders/target.wav")), expected);

    const auto pipe = folder.getChildFile("pipe.wav");
    // Opening a FIFO for reading blocks until a writer opens it, so the reader runs on its own
    // thread.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock piped;
    std::thread reader([&] { juce::FileInputStream(pipe).readIntoMemoryBlock(piped); });
    const auto code = run("-o pipe.wav --tail 0.1");
    // Whatever happened, a writer comes and goes, so the reader never waits for ever.
    if (const int fd = open(pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
        close(fd);
    reader.join();
    ASSERT_EQ(code, 0) << errorText();
    EXPECT_EQ(piped, expected);
    struct stat status {};
    ASSERT_EQ(stat(pipe.getFullPathName().toRawUTF8(), &status), 0);
    // Writing through the pipe left it a FIFO and did not replace it with a file.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    ASSERT_EQ(run("-o /dev/null --tail 0.1"), 0) << errorText();
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    // Every write to /dev/full fails, so the render exits with 1, and the device stays a character
    // device.
    ASSERT_EQ(run("-o /dev/full --tail 0.1"), 1);
    EXPECT_TRUE(errorText().contains("refused the data")) << errorText();
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(RenderCommand, AWavCutShortRendersWhatItHoldsAndWarnsOnOneLine)
{
    // A render stopped half way, and a recorder's header that never got its final size.
    struct Case { const char* name; int bytesCut; juce::uint32 promisedBytes; int framesHeld; };
    const Case cases[] = {
        { "cut.wav", 2401 * 8 - 3, 0, 2399 },        // half a frame at the end
        { "open-ended.wav", 0, 0xffffffffu, 4800 },
    };
    for (const auto& c : cases)
    {
        const auto file = writeInput(c.name, 2, 4800, 48000.0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        const auto* begin = static_cast<const char*>(bytes.getData());
        // The data tag must lie within the first 200 bytes, so the match is the header and not
        // sample bytes.
        const auto dataTag = std::search(begin, begin + bytes.getSize(), "data", "data" + 4) - begin;
        ASSERT_LT(dataTag, 200);
        if (c.promisedBytes != 0) // the size field follows the tag, little-endian
        {
            // swapIfBigEndian yields the little-endian bytes that the WAV size field uses,
            // whatever the host's byte order.
            const auto size = juce::ByteOrder::swapIfBigEndian(c.promisedBytes);
            std::memcpy(static_cast<char*>(bytes.getData()) + dataTag + 4, &size, sizeof(size));
        }
        bytes.setSize(bytes.getSize() - (size_t) c.bytesCut);
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

        // --tail 0 makes the output exactly as long as the frames the input yields.
        ASSERT_EQ(run(juce::String(c.name) + " -o out.wav --tail 0"), 0) << errorText();
        EXPECT_EQ(read("out.wav").samples.getNumSamples(), c.framesHeld) << c.name;
        const auto text = errorText();
        EXPECT_TRUE(text.startsWith("tz5-render: warning: ")) << text;
        EXPECT_TRUE(text.contains("holds " + juce::String(c.framesHeld))) << text;
        EXPECT_EQ(text.indexOfChar('\n'), text.length() - 1) << "exactly one line: " << text;
    }
}

TEST_F(RenderCommand, NonFiniteInputSamplesAreCountedAndRenderedAsSilence)
{
    juce::AudioBuffer<float> audio(2, 4800);
    audio.clear();
    // A 0.5 click at sample 10, followed by three non-finite samples: NaN on the left, and plus
    // and minus infinity on the right.
    audio.setSample(0, 10, 0.5f);
    audio.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample(1, 200, std::numeric_limits<float>::infinity());
    audio.setSample(1, 300, -std::numeric_limits<float>::infinity());
    juce::String error;
    ASSERT_TRUE(writeFloatWav(folder.getChildFile("bad.wav"), audio, 48000.0, error)) << error;

    ASSERT_EQ(run("bad.wav -o out.wav --tail 0.5"), 0) << errorText();
    const auto text = errorText();
    // All three are counted in one warning line.
    EXPECT_TRUE(text.startsWith("tz5-render: warning: 3 input samples are not finite")) << text;
    EXPECT_EQ(text.indexOfChar('\n'), text.length() - 1) << "exactly one line: " << text;
    const auto output = read("out.wav").samples;
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            ASSERT_TRUE(std::isfinite(output.getSample(ch, i))) << ch << " " << i;
            peak = std::max(peak, std::abs(output.getSample(ch, i)));
        }
    // The click still comes through the reverb even though non-finite samples surround it.
    EXPECT_GT(peak, 0.0f) << "the click is still heard";
}

namespace
{
/** Largest sample of each window of `length` samples starting at start, start + 1, ... end − 1. */
std::vector<float> slidingPeaks(const float* samples, int start, int end, int length)
{
    // findMaximum gives the largest signed value, not the largest magnitude; window i covers
    // samples i to i + length - 1, so the caller must leave length samples past end - 1.
    std::vector<float> peaks;
    for (int i = start; i < end; ++i)
        peaks.push_back(juce::FloatVectorOperations::findMaximum(samples + i, length));
    return peaks;
}
} // namespace

TEST_F(RenderCommand, AutomationTakesEffectAtTheFirstBlockStartingAtOrAfterItsTime)
{
    // One second of input: the change at 0.5 s is due at sample 24000.
    writeInput("clicks.wav", 2, 48000, 48000.0);
    ASSERT_EQ(run("clicks.wav -o out.wav --tail 0 --block 512 --set mix=50/50 --automate 0.5:bypass=on"), 0)
        << errorText();
    const auto input = read("clicks.wav").samples;
    const auto output = read("out.wav").samples;
    const int firstBypassed = 47 * 512; // 24064: the first block start at or after 24000

    bool reverbBefore = false;
    // The block just before 24064 (from 23552 on) must differ from the input somewhere, so the
    // reverb is still on there.
    for (int i = firstBypassed - 512; i < firstBypassed; ++i)
        reverbBefore = reverbBefore || output.getSample(0, i) != input.getSample(0, i);
    EXPECT_TRUE(reverbBefore);
    // From 24064 on, every sample equals the input exactly.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = firstBypassed; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << ch << " " << i;
}

TEST_F(RenderCommand, FirstMoveAfterStartRampsFromTheLevelHeard)
{
    // A 220 Hz tone, Dry/Wet moved from 50/50 to 40/60 one second in: the dry gain ramps from
    // 1.0 to 0.8 over 30 ms, so the tone's level moves between its two steady levels and never
    // dips below them.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> tone(2, (int) (2 * rate));
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample(0, i, 0.3f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    tone.copyFrom(1, 0, tone, 0, 0, tone.getNumSamples());
    juce::String error;
    ASSERT_TRUE(writeFloatWav(folder.getChildFile("tone.wav"), tone, rate, error)) << error;

    ASSERT_EQ(run("tone.wav -o out.wav --tail 0 --set mix=50/50 --automate 1:mix=40/60"), 0) << errorText();
    const auto output = read("out.wav").samples;
    // One cycle at 220 Hz is 48000 / 220 ≈ 218.2 samples, so every 219-sample window holds at
    // least one crest.
    const int period = 219; // a little more than one cycle: each window holds a peak
    const int change = (int) rate;
    auto lowest = [&](double from, double to)
    {
        const auto peaks = slidingPeaks(output.getReadPointer(0), (int) (from * rate), (int) (to * rate), period);
        return *std::min_element(peaks.begin(), peaks.end());
    };
    // The steady level before the move (0.8–1.0 s) and after the 30 ms ramp has ended (1.05–1.25
    // s).
    const auto before = lowest(0.8, 1.0);
    const auto after = lowest(1.05, 1.25);
    EXPECT_GT(before, after); // less dry, the same wet
    // The windows run from one window before the change to 50 ms after it; a 3% margin is allowed
    // below the lower steady level.
    const auto during = slidingPeaks(output.getReadPointer(0), change - period, change + (int) (0.05 * rate), period);
    for (size_t i = 0; i < during.size(); ++i)
        ASSERT_GE(during[i], 0.97f * std::min(before, after)) << "window " << i << " of the change";
}

TEST_F(RenderCommand, AutomationThatCannotBeReadIsRefusedBeforeRendering)
{
    // In order: no value, no time, a time that is not a number, a negative time, an unknown
    // parameter and an out-of-range value.
    for (const auto* commandLine : { "-o out.wav --automate 1:mix", "-o out.wav --automate mix=0.5",
                                     "-o out.wav --automate x:mix=0.5", "-o out.wav --automate -1:mix=0.5",
                                     "-o out.wav --automate 1:nosuch=0.5", "-o out.wav --automate 1:size=150%" })
    {
        EXPECT_EQ(run(commandLine), 2) << commandLine;
        const auto text = errorText();
        EXPECT_TRUE(text.startsWith("tz5-render: ") && text.contains("--automate")) << commandLine << ": " << text;
        EXPECT_FALSE(folder.getChildFile("out.wav").exists()) << commandLine;
    }
}

namespace
{
juce::AudioBuffer<float> noise(int channels, int length, int seed)
{
    // The same seed gives the same noise, within ±0.125.
    juce::Random random(seed);
    juce::AudioBuffer<float> audio(channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < length; ++n)
            audio.setSample(ch, n, 0.25f * (random.nextFloat() - 0.5f));
    return audio;
}

bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length)
{
    // Samples are compared exactly over a's channels; b must have at least as many channels and
    // samples.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = start; n < start + length; ++n)
            if (a.getSample(ch, n) != b.getSample(ch, n))
                return false;
    return true;
}
} // namespace

// A change due exactly at a block's first sample, time 0 included, is made before that block:
// from there on the bypassed output is the input itself, and the block before still has reverb.
TEST_F(RenderCommand, AChangeDueAtABlocksFirstSampleLandsInThatBlock)
{
    juce::String error;
    const auto input = noise(2, 9000, 3);
    ASSERT_TRUE(writeFloatWav(folder.getChildFile("noise.wav"), input, 48000.0, error)) << error;
    for (const int block : { 64, 512, 1000 })
        for (const int blocksBefore : { 0, 2000 / block + 1, 6000 / block }) // the wet part starts after 480
        {
            const int due = block * blocksBefore;
            SCOPED_TRACE(juce::String(block) + "-sample blocks, due at " + juce::String(due));
            // The time is written with 15 decimals, so due / 48000 reaches the command without the
            // rounding a short decimal would add.
            const auto seconds = juce::String(due / 48000.0, 15);
            ASSERT_EQ(run("noise.wav -o out.wav --tail 0 --set mix=50/50 --block " + juce::String(block)
                          + " --automate " + seconds + ":bypass=on"), 0) << errorText();
            const auto output = read("out.wav").samples;
            EXPECT_TRUE(sameSamples(output, input, due, input.getNumSamples() - due)) << "bypassed from the change on";
            if (due > 0)
            {
                // With reverb on, the block ending at the change differs from the input.
                EXPECT_FALSE(sameSamples(output, input, due - block, block)) << "the block before has reverb";
            }
        }
}

// On/off: 0 is Off, any other number from 0 to 1 is On, both as the render hears it (bypassed:
// the output is the input) and as the text shows it.
TEST_F(RenderCommand, AnyNumberOtherThanZeroReadsAsOnForAnOnOffControl)
{
    juce::String error;
    const auto input = noise(2, 4000, 5);
    ASSERT_TRUE(writeFloatWav(folder.getChildFile("noise.wav"), input, 48000.0, error)) << error;
    // Small values, values below 0.5 and scientific notation ("1e-3") all count as On; only "0" is
    // Off.
    for (const auto* value : { "0.001", "0.25", "0.49", "0.5", "0.75", "1", "1e-3", "0" })
    {
        SCOPED_TRACE(value);
        const bool on = juce::String(value) != "0";
        ASSERT_EQ(run(juce::String("noise.wav -o out.wav --tail 0 --set mix=50/50 --set bypass=") + value), 0) << errorText();
        EXPECT_TRUE(juce::String(out.str()).contains(on ? "Bypass       On" : "Bypass       Off")) << out.str();
        EXPECT_EQ(sameSamples(read("out.wav").samples, input, 0, input.getNumSamples()), on);
    }
}

// A short input through every factory preset, Cinematic Swell's 250 ms pre-delay included: the
// automatic length keeps the whole tail, that is everything a 20 s render holds above -90 dBFS.
TEST_F(RenderCommand, AShortInputThroughEveryFactoryPresetKeepsItsWholeTail)
{
    // The click is one full-scale sample in 0.1 s of stereo.
    juce::AudioBuffer<float> click(2, 4410); // 0.1 s, one full-scale sample
    click.clear();
    click.setSample(0, 0, 1.0f);
    click.setSample(1, 0, 1.0f);
    juce::String error;
    ASSERT_TRUE(writeFloatWav(folder.getChildFile("click.wav"), click, 44100.0, error)) << error;
    const auto presets = TZ5FactoryPresets::all();
    ASSERT_FALSE(presets.isEmpty());
    // The silence threshold of TailRule, converted from dB to gain.
    const float silence = juce::Decibels::decibelsToGain(TailRule::silenceThresholdDb);
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.name);
        ASSERT_EQ(run("click.wav -o auto.wav --preset \"" + preset.name + "\""), 0) << errorText();
        // Without --tail the length is chosen automatically; the 20 s render is the reference for
        // the whole tail.
        ASSERT_EQ(run("click.wav -o long.wav --tail 20 --preset \"" + preset.name + "\""), 0) << errorText();
        const auto automatic = read("auto.wav").samples;
        const auto whole = read("long.wav").samples;
        const int length = automatic.getNumSamples();
        ASSERT_GT(length, click.getNumSamples());
        // The part after the input is louder than the threshold, so a tail was kept.
        EXPECT_GT(automatic.getMagnitude(click.getNumSamples(), length - click.getNumSamples()), silence)
            << "the reverb is in the tail";
        // The automatic render matches the start of the 20 s one sample for sample.
        EXPECT_TRUE(sameSamples(automatic, whole, 0, length));
        // Everything the automatic length leaves out stays below the threshold.
        EXPECT_LT(whole.getMagnitude(length, whole.getNumSamples() - length), silence) << "nothing audible is cut";
    }
}
