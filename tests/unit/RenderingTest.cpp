/*
 * Drives renderThroughProcessor with a test processor whose output can be worked out by hand. The
 * tests check the block sizes, the channel layout, the fixed and automatic tail lengths and the
 * progress callbacks. They also cover RenderProgressBar, meaning its fixed-width text, when it is
 * shown and how often it redraws. Finally, they check decay-time measurement, the envelope in
 * decibels, and drawing the decay picture.
 */
#include "tools/render/DecayPlot.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/Rendering.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <sstream>

namespace
{
// A stand-in processor whose sound is known exactly: a one-pole feedback y = x + g*y[n-1] per
// channel, recording what the host calls it with.
class DecayProcessor final : public juce::AudioProcessor
{
public:
    /** y = x delayed by `delaySamples`, plus feedbackGain times the previous y. */
    explicit DecayProcessor(float feedbackGain, int delaySamples = 0)
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          feedback(feedbackGain)
    {
        // Each channel gets a ring of delaySamples + 1 slots. With a delay of 0 the single slot is
        // written and then read at once, which gives y = x + g*y.
        for (auto& line : delayLines)
            line.assign((size_t) delaySamples + 1, 0.0f);
    }

    const juce::String getName() const override { return "decay"; }
    void prepareToPlay(double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
        // Only the feedback memory is reset here; blockSizes and the other records build up across
        // calls.
        state[0] = state[1] = 0.0f;
    }
    void releaseResources() override { ++releases; }
    using juce::AudioProcessor::processBlock;
    // Records the size and channel count of every block it is given, then filters each channel
    // with its own ring position and feedback memory.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        blockSizes.push_back(buffer.getNumSamples());
        channelsSeen = buffer.getNumChannels();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                auto& line = delayLines[(size_t) ch];
                line[delayPosition[ch]] = buffer.getSample(ch, i);
                // Advancing before the read means the slot read was written delaySamples writes
                // earlier: with a delay of 1, input x0 comes out one sample later.
                delayPosition[ch] = (delayPosition[ch] + 1) % line.size();
                state[ch] = line[delayPosition[ch]] + feedback * state[ch];
                buffer.setSample(ch, i, state[ch]);
            }
    }
    // Only matching mono or stereo input and output are supported, so other channel counts cannot
    // find a layout.
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        const auto out = layouts.getMainOutputChannelSet();
        return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
               && layouts.getMainInputChannelSet() == out;
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    std::vector<int> blockSizes;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    int channelsSeen = 0;
    int releases = 0;

private:
    float feedback;
    float state[2] {};
    std::array<std::vector<float>, 2> delayLines;
    size_t delayPosition[2] {};
};

// A unit sample at index 0 on every channel, followed by silence.
juce::AudioBuffer<float> impulse(int channels, int length)
{
    juce::AudioBuffer<float> audio(channels, length);
    audio.clear();
    for (int ch = 0; ch < channels; ++ch)
        audio.setSample(ch, 0, 1.0f);
    return audio;
}

// A tail rule with only fixedSeconds set; every other field keeps its default.
TailRule fixedTail(double seconds)
{
    TailRule rule;
    rule.fixedSeconds = seconds;
    return rule;
}
} // namespace

TEST(Rendering, PlaysTheInputInBlocksOfTheChosenSizeAfterPreparing)
{
    DecayProcessor processor(0.0f);
    ASSERT_TRUE(prepareLayoutForChannels(processor, 2));
    // 1000 samples in blocks of 300 give three full blocks and a last block of 100, with resources
    // released once at the end.
    const auto output = renderThroughProcessor(processor, impulse(2, 1000), 48000.0, 300, fixedTail(0.0));

    EXPECT_EQ(output.getNumSamples(), 1000) << "--tail 0 keeps the input's length";
    EXPECT_EQ(processor.preparedRate, 48000.0);
    EXPECT_EQ(processor.preparedBlock, 300);
    EXPECT_EQ(processor.blockSizes, (std::vector<int> { 300, 300, 300, 100 }));
    EXPECT_EQ(processor.releases, 1);
    // With a gain of 0 the output equals the input, so the impulse comes through unchanged.
    EXPECT_EQ(output.getSample(1, 0), 1.0f);
}

TEST(Rendering, MonoInputRunsTheMonoLayoutAndOtherCountsAreRefused)
{
    DecayProcessor processor(0.5f);
    ASSERT_TRUE(prepareLayoutForChannels(processor, 1));
    // 10 ms at 10 kHz is 100 tail samples after the 100 input samples.
    const auto output = renderThroughProcessor(processor, impulse(1, 100), 10000.0, 64, fixedTail(0.01));
    EXPECT_EQ(processor.channelsSeen, 1);
    EXPECT_EQ(output.getNumChannels(), 1);
    EXPECT_EQ(output.getNumSamples(), 200) << "100 samples of input and 10 ms of tail at 10 kHz";
    // Sample 3 of the impulse response with g = 0.5 is 0.5^3 = 0.125.
    EXPECT_FLOAT_EQ(output.getSample(0, 3), 0.125f);

    EXPECT_FALSE(prepareLayoutForChannels(processor, 0));
    EXPECT_FALSE(prepareLayoutForChannels(processor, 3));
    EXPECT_FALSE(prepareLayoutForChannels(processor, 6));
}

TEST(Rendering, AutomaticTailStopsOnceTheLast100MsStayWellBelowMinus90Db)
{
    const double rate = 44100.0;
    const float g = 0.999f; // the impulse falls below -96 dBFS after ln(10^-4.8)/ln(g) samples
    // stopBelowDb of -96 dB as an amplitude, which is 10^-4.8.
    const double stopGain = std::pow(10.0, TailRule::stopBelowDb / 20.0);
    ASSERT_EQ(TailRule::stopBelowDb, -96.0f);
    DecayProcessor processor(g);
    ASSERT_TRUE(prepareLayoutForChannels(processor, 2));
    const auto output = renderThroughProcessor(processor, impulse(2, 1000), rate, 512, TailRule {});

    // ln(10^-4.8) / ln(0.999) is about 11047 samples until the decay goes below the threshold.
    // Adding 4410 samples, which is 100 ms at 44.1 kHz, of quiet window gives the earliest
    // possible end.
    const int belowThreshold = (int) std::ceil(std::log(stopGain) / std::log((double) g));
    const int earliestEnd = belowThreshold + 4410;
    EXPECT_GE(output.getNumSamples(), earliestEnd);
    // The tail is checked once per 512-sample block, so the end falls within one block after the
    // earliest end.
    EXPECT_LT(output.getNumSamples(), earliestEnd + 512);
    EXPECT_LT(peakOfWindowEndingAt(output, output.getNumSamples(), 4410), (float) stopGain);
    EXPECT_GE(peakOfWindowEndingAt(output, output.getNumSamples() - 512, 4410), (float) stopGain)
        << "one block earlier it was still ringing";
}

// A processor that answers only after a pre-delay: the tail runs past the latest onset the rule
// is given, so an input that ends long before the answer still gets it.
TEST(Rendering, AutomaticTailWaitsForTheLatestOnset)
{
    const double rate = 44100.0;
    // A delay of 11025 samples is 250 ms at 44.1 kHz, so the answer comes long after the
    // 100-sample input has ended.
    DecayProcessor processor(0.99f, 11025); // answers 250 ms after the input
    ASSERT_TRUE(prepareLayoutForChannels(processor, 2));
    TailRule rule;
    rule.latestOnsetSeconds = 0.3;
    const auto output = renderThroughProcessor(processor, impulse(2, 100), rate, 64, rule);
    EXPECT_GT(output.getMagnitude(11025, output.getNumSamples() - 11025), 0.5f) << "the answer is in the output";
    // At least the input, plus the 0.3 s onset (13230 samples), plus the 4410-sample quiet window:
    // 17740 samples.
    EXPECT_GE(output.getNumSamples(), 100 + (int) (0.3 * rate) + 4410);
}

TEST(Rendering, AutomaticTailEndsAfter20SecondsWhenTheSoundNeverDies)
{
    DecayProcessor processor(1.0f); // an integrator: the impulse becomes a constant
    ASSERT_TRUE(prepareLayoutForChannels(processor, 1));
    const auto output = renderThroughProcessor(processor, impulse(1, 50), 1000.0, 64, TailRule {});
    // At 1 kHz, 20 s is 20000 samples. The exact count shows the cap is not rounded up to a whole
    // block.
    EXPECT_EQ(output.getNumSamples(), 50 + 20000);
}

TEST(Rendering, ProgressReachesTheEnd)
{
    DecayProcessor processor(0.0f);
    ASSERT_TRUE(prepareLayoutForChannels(processor, 2));
    const auto tail = fixedTail(1.0);
    juce::int64 lastDone = 0, lastTotal = 0;
    int calls = 0;
    // 1000 input samples plus a 1 s tail at 1 kHz make 2000 samples in blocks of 100: 20 calls,
    // with `done` strictly rising to 2000.
    renderThroughProcessor(processor, impulse(2, 1000), 1000.0, 100, tail, [&](juce::int64 done, juce::int64 total)
    {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        lastTotal = total;
        ++calls;
    });
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(lastDone, 2000);
    EXPECT_EQ(lastTotal, 2000);
}

TEST(RenderProgressBar, DrawsAFixedWidthBarAndOnlyForLongRenders)
{
    // Ten cells: 0.42 fills 4 of them, and 1.5 is clamped to a full bar at 100%.
    EXPECT_EQ(RenderProgressBar::text(0.0, 10), "[..........]   0%");
    EXPECT_EQ(RenderProgressBar::text(0.42, 10), "[####......]  42%");
    EXPECT_EQ(RenderProgressBar::text(1.5, 10), "[##########] 100%");
    // Five seconds of audio is too short to show a bar, while sixty seconds is long enough.
    EXPECT_FALSE(RenderProgressBar::isWorthShowing(44100 * 5, 44100.0));
    EXPECT_TRUE(RenderProgressBar::isWorthShowing(44100 * 60, 44100.0));

    std::ostringstream out;
    RenderProgressBar bar(out);
    for (int i = 0; i <= 1000; ++i)
        bar.update(i, 1000);
    bar.finish();
    const auto text = juce::String(out.str());
    // 1001 updates must redraw once for each percent from 0 to 100, and once more for finish: 102
    // carriage returns.
    EXPECT_EQ(juce::StringArray::fromTokens(text, "\r", "").size() - 1, 102) << "one redraw per percent, plus the end";
    EXPECT_TRUE(text.endsWith("100%\n"));
}

TEST(DecayPlot, MeasuresTheDecayOfAnExponentialTail)
{
    // A tone that decays by 60 dB in exactly 1.5 s, starting at sample 1000.
    const double rate = 20000.0;
    // Four seconds of one channel. The tone starts at sample 1000, 0.05 s in, with amplitude 0.5 *
    // 10^(-3t/1.5), which is -60 dB at t = 1.5 s.
    juce::AudioBuffer<float> audio(1, (int) (rate * 4));
    audio.clear();
    for (int i = 1000; i < audio.getNumSamples(); ++i)
    {
        const double t = (i - 1000) / rate;
        audio.setSample(0, i, (float) (0.5 * std::pow(10.0, -3.0 * t / 1.5) * std::sin(2.0 * 3.14159 * 440.0 * t)));
    }
    EXPECT_NEAR(decayTimeTo60Db(audio, rate, 1000), 1.5, 0.02);

    // 0.5 s windows over 4 s give 8 values. The first peaks near 0.5, which is about -6 dB.
    const auto envelope = decayEnvelopeDb(audio, rate, 0.5);
    ASSERT_EQ(envelope.size(), 8u);
    EXPECT_NEAR(envelope[0], -6.0f, 0.1f);
    EXPECT_NEAR(envelope[1] - envelope[2], 20.0f, 0.5f) << "-60 dB per 1.5 s is -20 dB per 0.5 s";

    juce::AudioBuffer<float> silence(2, 1000);
    silence.clear();
    // A negative decay time means the silence has no decay to measure. The envelope of silence
    // sits at the -120 dB floor passed in.
    EXPECT_LT(decayTimeTo60Db(silence, rate, 0), 0.0);
    EXPECT_EQ(decayEnvelopeDb(silence, rate, 0.01, -120.0f).front(), -120.0f);
}

TEST(DecayPlot, DrawsAPictureOfTheRequestedSize)
{
    juce::AudioBuffer<float> audio(2, 44100);
    audio.clear();
    audio.setSample(0, 10, 1.0f);
    const auto image = drawDecayPlot(audio, 44100.0, 100, "test", 640, 400);
    EXPECT_EQ(image.getWidth(), 640);
    EXPECT_EQ(image.getHeight(), 400);
    std::set<juce::uint32> colours;
    // Samples every third pixel in both directions and counts the distinct ARGB colours.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert(image.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 4u) << "background, grid, waveform, envelope and marks";
}
