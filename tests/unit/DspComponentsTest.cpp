/*
 * Unit tests for the delay line, all-pass delay, sine LFO, reverb-base parameter ramps and silence
 * gate, written with GoogleTest. Small helpers feed an impulse, silence or seeded noise through a
 * component and compare the output exactly, often against a sparse map of the expected non-zero
 * samples. Many tests prepare two instances the same way. One runs sample by sample as the
 * reference, and the other goes through a block, skip or tap path that must give bit-identical
 * results. ProbeReverb re-exposes the reverb base's protected ramps and gains so tests can read
 * their state directly.
 */
#include "framework/dsp/AllpassFilterDelay.h"
#include "framework/dsp/InterpolatedDelay.h"
#include "framework/dsp/ReverbBase.h"
#include "framework/dsp/SilenceGate.h"
#include "framework/dsp/SineLFO.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
using vantrel::AllpassFilterDelay;
using vantrel::InterpolatedDelay;

/** Runs `numSamples` samples of an impulse through a component. */
std::vector<float> impulseResponse(vantrel::AudioComponent& component, int numSamples)
{
    // Only index 0 gets 1.0, so out[i] is the response i samples after the impulse.
    std::vector<float> out;
    for (int i = 0; i < numSamples; ++i)
        out.push_back(component.processSample(i == 0 ? 1.0f : 0.0f));
    return out;
}

/** Runs `numSamples` samples of silence through a component. */
std::vector<float> silenceResponse(vantrel::AudioComponent& component, int numSamples)
{
    std::vector<float> out;
    for (int i = 0; i < numSamples; ++i)
        out.push_back(component.processSample(0.0f));
    return out;
}

/** Expects exactly the given non-zero samples and zeros everywhere else. */
void expectSparse(const std::vector<float>& signal, const std::map<int, float>& nonZero)
{
    // Comparison is exact, so an expected 0.5 must come out as exactly 0.5; keys beyond the
    // signal's length are never checked.
    for (int i = 0; i < (int) signal.size(); ++i)
    {
        const auto found = nonZero.find(i);
        EXPECT_EQ(signal[(size_t) i], found == nonZero.end() ? 0.0f : found->second) << "sample " << i;
    }
}

void prepareLine(InterpolatedDelay& line, double sampleRate, double maximumMs, double delayMs)
{
    line.setSampleRate(sampleRate);
    line.setMaximumDelay(maximumMs);
    line.setDelay(delayMs);
    line.reset();
}
} // namespace

// With no delay set, a line returns each input unchanged.
TEST(DspDelay, FreshLinePassesThroughAndRecordsNothing)
{
    InterpolatedDelay line;
    line.setSampleRate(44100.0);
    line.setMaximumDelay(10.0);
    for (auto x : { 0.25f, -1.0f, 3.0f })
        EXPECT_EQ(line.processSample(x), x);

    // Raised from 0, it first replays what its buffer held before: silence, not the samples
    // that passed through.
    line.setDelay(2.0 / 44.1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(line.processSample(0.0f), 0.0f);
}

TEST(DspDelay, FractionalDelayInterpolatesLinearly)
{
    // The impulse splits between the two neighbouring samples, with the earlier one weighted by
    // one minus the fraction: 7.25 gives 0.75 at sample 7 and 0.25 at sample 8.
    struct Case { double delaySamples; std::map<int, float> response; };
    const Case cases[] = {
        { 3.5, { { 3, 0.5f }, { 4, 0.5f } } },
        { 3.0, { { 3, 1.0f } } },
        { 7.25, { { 7, 0.75f }, { 8, 0.25f } } },
        { 0.5, { { 0, 0.0f }, { 1, 0.5f } } }, // below one sample: reads the previous sample
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delaySamples);
        InterpolatedDelay line;
        prepareLine(line, 44100.0, 10.0, c.delaySamples / 44.1);
        expectSparse(impulseResponse(line, 40), c.response);
    }
}

TEST(DspDelay, WrapsAroundTheBufferForManyPasses)
{
    InterpolatedDelay line;
    prepareLine(line, 1000.0, 5.0, 3.0); // 15-sample buffer, 3-sample delay
    // A hundred samples go around the buffer many times; output i is input i - 3, and the first
    // three outputs are zero.
    for (int i = 0; i < 100; ++i)
    {
        const auto y = line.processSample((float) i);
        EXPECT_EQ(y, i >= 3 ? (float) (i - 3) : 0.0f) << i;
    }
}

TEST(DspDelay, SameMaximumKeepsContentsAndPositions)
{
    InterpolatedDelay line;
    prepareLine(line, 44100.0, 10.0, 3.0 / 44.1);
    line.processSample(1.0f);
    // With the same maximum, the impulse written one sample earlier comes out at silence index 2,
    // which is three samples after it entered.
    line.setMaximumDelay(10.0); // same size: nothing changes
    expectSparse(silenceResponse(line, 6), { { 2, 1.0f } });

    line.processSample(1.0f);
    // With a new maximum, the impulse written just before never reappears in the six silent
    // samples.
    line.setMaximumDelay(20.0); // new size: cleared, positions restart
    // The delay is set again after resizing, before any reading.
    line.setDelay(3.0 / 44.1);
    expectSparse(silenceResponse(line, 6), {});
}

TEST(DspDelay, DelaysBeyondTheBufferAreLimitedToIt)
{
    InterpolatedDelay line;
    prepareLine(line, 1000.0, 5.0, 3.0);
    // The test requires a huge delay, a negative delay and NaN all to end up in [0, buffer size),
    // and then forty writes must run without leaving the buffer.
    for (auto ms : { 1.0e9, -5.0, std::numeric_limits<double>::quiet_NaN() })
    {
        line.setDelay(ms);
        EXPECT_GE(line.getDelaySamples(), 0.0);
        EXPECT_LT(line.getDelaySamples(), line.getBufferSize());
        for (int i = 0; i < 40; ++i)
            line.processSample(1.0f); // must stay inside the buffer
    }
}

TEST(DspAllpass, ImpulseTrainHalvesEveryPeriod)
{
    for (int period : { 1, 5, 32 })
    {
        SCOPED_TRACE(period);
        AllpassFilterDelay allpass;
        // With g = 0.5 the test expects -g at sample 0 and 1 - g² = 0.75 after one period, then a
        // halving every period: 0.375, 0.1875 and so on.
        allpass.coefficient = 0.5f;
        prepareLine(allpass, 44100.0, 10.0, period / 44.1);

        std::map<int, float> expected { { 0, -0.5f }, { period, 0.75f } };
        auto value = 0.75f;
        // Fills every multiple of the period that falls inside the 200-sample response.
        for (int k = 2; k * period < 200; ++k)
            expected[k * period] = value *= 0.5f;
        expectSparse(impulseResponse(allpass, 200), expected);
    }
}

TEST(DspSineLFO, QuarterCyclesAtOneHertzAndFourHertzRate)
{
    vantrel::SineLFO lfo;
    lfo.setSampleRate(4.0);
    lfo.setFrequency(1.0);
    lfo.resetPhase();
    // Four samples per second at 1 Hz gives a phase step of 0.25 cycle, so the expected values
    // repeat every four samples, starting at -1.
    EXPECT_EQ(lfo.getPhaseIncrement(), 0.25f);
    const float expected[] = { -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f };
    for (auto e : expected)
        EXPECT_NEAR(lfo.getNextSample(), e, 1.0e-3);
    // processSample ignores its input and returns 0.
    EXPECT_EQ(lfo.processSample(0.5f), 0.0f); // a source, not a processor
}

// At 0.8 Hz and 48 kHz, 200000 samples are about 3.3 cycles, so the range and phase checks cross
// several wraps.
TEST(DspSineLFO, StartsAtZeroSwingsNegativeAndStaysInRange)
{
    vantrel::SineLFO lfo;
    lfo.setSampleRate(48000.0);
    lfo.setFrequency(0.8);
    lfo.resetPhase();
    EXPECT_LT(lfo.getNextSample(), 0.0f);
    for (int i = 0; i < 200000; ++i)
    {
        const auto y = lfo.getNextSample();
        ASSERT_LE(std::abs(y), 1.0f);
        ASSERT_LT(lfo.getPhase(), 1.0f);
    }
}

namespace
{
/** Exposes the base's smoothers and levels. */
struct ProbeReverb final : vantrel::ReverbBase
{
    // ReverbBase makes reset overridable; the probe needs no state of its own, and the using
    // declarations make the protected members public.
    void reset() override {}
    using ReverbBase::dryGain;
    using ReverbBase::sizeSmoother;
    using ReverbBase::skipRamps;
    using ReverbBase::wetGain1;
    using ReverbBase::wetGain2;
};
} // namespace

TEST(DspReverbBase, RampLastsThirtyMilliseconds)
{
    ProbeReverb reverb;
    reverb.setSampleRate(48000.0);
    reverb.setSize(0.8f);
    float last = 0.0f;
    for (int i = 1; i <= 1440; ++i)
    {
        const auto value = reverb.sizeSmoother.getNextValue();
        ASSERT_GT(value, last) << i;
        last = value;
    }
    EXPECT_NEAR(last, 0.8f, 1.0e-5f); // 1440 float additions
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reverb.sizeSmoother.getNextValue(), 0.8f);
}

// Setting the target the ramp already heads to must not restart it: countdown and step stay as
// they were after ten of the thirty steps.
TEST(DspReverbBase, SameTargetLeavesRunningRampAlone)
{
    ProbeReverb reverb;
    reverb.setSampleRate(1000.0); // 30-sample ramps
    reverb.setSize(0.3f);
    for (int i = 0; i < 10; ++i)
        reverb.sizeSmoother.getNextValue();
    // A copy taken so the ramp state before the repeated setSize can be compared.
    const auto before = reverb.sizeSmoother;
    reverb.setSize(0.3f);
    EXPECT_EQ(reverb.sizeSmoother.countdown, before.countdown);
    EXPECT_EQ(reverb.sizeSmoother.step, before.step);

    reverb.setSampleRate(1000.0); // a new rate ends the ramp at its target
    EXPECT_EQ(reverb.sizeSmoother.getNextValue(), 0.3f);
}

// A host prepares the plug-in (a new rate ends the ramps started at construction) and then
// automates: every later ramp must start where the output is, or the first change after
// prepareToPlay jumps (a click on a Dry/Wet sweep).
TEST(DspReverbBase, RampAfterANewRateStartsFromTheValueInUse)
{
    ProbeReverb reverb;
    reverb.setSampleRate(1000.0);
    // setMix(0.5) sets a dry-gain target of 1 (see MixAndWidthTargets), so after the new rate the
    // dry gain reads exactly 1.
    reverb.setMix(0.5f); // ramps started, never run
    reverb.setSize(0.9f);
    reverb.setSampleRate(1000.0);
    ASSERT_EQ(reverb.dryGain.getNextValue(), 1.0f);
    ASSERT_EQ(reverb.sizeSmoother.getNextValue(), 0.9f);

    reverb.setMix(0.6f); // dry gain 1 -> 0.8 over 30 samples
    reverb.setSize(0.8f);
    // First step from 1 toward 0.8 over 30 samples: 1 - 0.2/30.
    EXPECT_NEAR(reverb.dryGain.getNextValue(), 1.0f - 0.2f / 30.0f, 1.0e-6f);
    EXPECT_NEAR(reverb.sizeSmoother.getNextValue(), 0.9f - 0.1f / 30.0f, 1.0e-6f);
}

// A new target after ten of thirty steps toward 0.3 starts a full 30-sample ramp from the value
// reached, not from the old start or target.
TEST(DspReverbBase, TargetChangedMidRampContinuesFromWhereTheRampIs)
{
    ProbeReverb reverb;
    reverb.setSampleRate(1000.0); // 30-sample ramps
    reverb.setSize(0.3f);
    float reached = 0.0f;
    for (int i = 0; i < 10; ++i)
        reached = reverb.sizeSmoother.getNextValue();

    reverb.setSize(0.9f);
    const auto first = reverb.sizeSmoother.getNextValue();
    EXPECT_NEAR(first - reached, (0.9f - reached) / 30.0f, 1.0e-6f); // not (0.9 - 0.3) / 30
    float last = first;
    // Together with first, these are 30 steps, which is the whole new ramp; the next value must be
    // the exact target.
    for (int i = 2; i <= 30; ++i)
        last = reverb.sizeSmoother.getNextValue();
    EXPECT_NEAR(last, 0.9f, 1.0e-5f);
    EXPECT_EQ(reverb.sizeSmoother.getNextValue(), 0.9f);
}

TEST(DspReverbBase, MixAndWidthTargets)
{
    struct Case { float mix, width, dry, wet1, wet2; };
    const Case cases[] = {
        { 0.3f, 1.0f, 1.0f, 0.6f, 0.0f },
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 0.5f, 1.0f, 1.0f, 1.0f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 2.0f, 1.0f, 0.0f, 1.0f, 0.0f },  // clamped for the gains
        { -1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f, 0.5f, 0.5f },  // both outputs carry (yL + yR) / 2
        { 1.0f, 0.5f, 0.0f, 0.75f, 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mix " << c.mix << " width " << c.width);
        // Only targets are compared, so no sample rate is set.
        ProbeReverb reverb;
        reverb.setWidth(c.width);
        reverb.setMix(c.mix);
        EXPECT_FLOAT_EQ(reverb.dryGain.target, c.dry);
        EXPECT_FLOAT_EQ(reverb.wetGain1.target, c.wet1);
        EXPECT_FLOAT_EQ(reverb.wetGain2.target, c.wet2);
    }
}

namespace
{
// The seed fixes the sequence, so paired instances see identical input in [-1, 1).
std::vector<float> noiseSamples(int numSamples, int seed)
{
    juce::Random random(seed);
    std::vector<float> out((size_t) numSamples);
    for (auto& x : out)
        x = 2.0f * random.nextFloat() - 1.0f;
    return out;
}

/** Runs `input` through `blockwise` in blocks of the given sizes. */
template <typename Process>
std::vector<float> inBlocks(const std::vector<float>& input, const std::vector<int>& sizes, Process&& blockwise)
{
    std::vector<float> out(input.size());
    size_t start = 0;
    // Sizes are used in turn, cycling by k, and the last block is cut to what remains. With 500
    // samples and sizes {1, 5, 17, 64, 3}, one cycle covers 90 samples. start is passed so callers
    // can index data that runs alongside the input.
    for (size_t k = 0; start < input.size(); ++k)
    {
        const auto length = std::min((size_t) sizes[k % sizes.size()], input.size() - start);
        blockwise(input.data() + start, out.data() + start, (int) length, start);
        start += length;
    }
    return out;
}

// Delays in samples at 1 kHz (ms = samples), across wraps of a 40-sample buffer; 45 is limited to
// the buffer (39 samples), so the write position meets the oldest slot read.
const double blockDelays[] = { 0.0, 0.4, 1.0, 1.5, 3.0, 7.25, 16.0, 29.9, 45.0 };
// Block sizes both shorter and longer than many of the delays, including single samples.
const std::vector<int> blockSizes { 1, 5, 17, 64, 3 };

/** Readies a line for the block tests: an all-pass needs a coefficient to be more than a delay. */
void configure(InterpolatedDelay&) {}
void configure(AllpassFilterDelay& allpass) { allpass.coefficient = 0.6f; }

template <typename Line>
struct DspLineBlocks : ::testing::Test
{
};

using BlockLines = ::testing::Types<InterpolatedDelay, AllpassFilterDelay>;
// Each typed test below runs once for the plain delay and once for the all-pass.
TYPED_TEST_SUITE(DspLineBlocks, BlockLines);
} // namespace

TYPED_TEST(DspLineBlocks, BlocksEqualSampleBySample)
{
    for (auto delay : blockDelays)
    {
        SCOPED_TRACE(delay);
        const auto input = noiseSamples(500, 1);
        TypeParam plain, blocks;
        // Both lines get the same coefficient and settings, so any difference comes from the block
        // path alone.
        for (auto* line : { &plain, &blocks })
        {
            configure(*line);
            prepareLine(*line, 1000.0, 30.0, delay);
        }
        std::vector<float> expected;
        for (auto x : input)
            expected.push_back(plain.processSample(x));
        const auto actual = inBlocks(input, blockSizes, [&](const float* in, float* out, int n, size_t) {
            blocks.processBlock(in, out, n);
        });
        // Whole-vector equality, so every output sample must match bit for bit.
        EXPECT_EQ(actual, expected);
    }
}

// Reading n outputs with peekBlock and then writing n inputs with writeBlock must match per-sample
// processing when no block is longer than the whole-sample part of the delay.
TEST(DspBlock, PeekThenWriteEqualsProcessing)
{
    for (auto delay : { 1.0, 1.5, 16.0, 29.9 })
    {
        SCOPED_TRACE(delay);
        const auto input = noiseSamples(500, 2);
        InterpolatedDelay plain, blocks;
        prepareLine(plain, 1000.0, 30.0, delay);
        prepareLine(blocks, 1000.0, 30.0, delay);
        std::vector<float> expected;
        for (auto x : input)
            expected.push_back(plain.processSample(x));
        const auto whole = (int) delay; // the longest block peek and write may span
        // For delays 1.0 and 1.5 every block is one sample long; for 16.0 the blocks cycle through
        // 16, 1 and 3.
        const auto actual = inBlocks(input, { whole, 1, std::min(3, whole) }, [&](const float* in, float* out, int n, size_t) {
            blocks.peekBlock(out, n);
            blocks.writeBlock(in, n);
        });
        EXPECT_EQ(actual, expected);
    }
}

TEST(DspBlock, ModulatedAllpassEqualsSetDelayEverySample)
{
    const auto input = noiseSamples(600, 4);
    std::vector<float> extra;
    for (int i = 0; i < 600; ++i)
        extra.push_back(std::max(0.0f, 9.0f * std::sin((float) i * 0.05f)));
    AllpassFilterDelay plain, blocks;
    plain.coefficient = blocks.coefficient = 0.7f;
    prepareLine(plain, 1000.0, 30.0, 10.0);
    prepareLine(blocks, 1000.0, 30.0, 10.0);
    std::vector<float> expected;
    for (size_t i = 0; i < input.size(); ++i)
    {
        plain.setDelay(10.0 + extra[i]);
        expected.push_back(plain.processSample(input[i]));
    }
    const auto actual = inBlocks(input, blockSizes, [&](const float* in, float* out, int n, size_t start) {
        // The block call gets the base delay and the slice of extra delay for its own samples,
        // where plain sets the summed delay before each sample.
        blocks.processModulatedBlock(in, out, extra.data() + start, 10.0, n);
    });
    EXPECT_EQ(actual, expected);
    // After the last block the stored delay must equal the last one plain set.
    EXPECT_EQ(blocks.getDelaySamples(), plain.getDelaySamples());
}

TEST(DspBlock, TapSumsOverABlockEqualTapsAfterEachSample)
{
    // Seven taps on two lines of different lengths, so their reads wrap at different places;
    // negative gains subtract.
    const auto input = noiseSamples(300, 5);
    InterpolatedDelay plain[2], blocks[2];
    for (auto* lines : { plain, blocks })
    {
        prepareLine(lines[0], 1000.0, 30.0, 25.0);
        prepareLine(lines[1], 1000.0, 17.0, 12.0);
    }
    // Where a tap reads: line index, whole samples back, fraction and gain.
    struct Place { int line, back; float fraction, gain; };
    const Place places[7] = { { 0, 1, 0.3f, 0.8f }, { 1, 2, 0.7f, 0.8f }, { 0, 9, 0.0f, -0.8f }, { 1, 5, 0.5f, 0.6f },
                              { 0, 20, 0.25f, -0.6f }, { 1, 1, 0.9f, -1.0f }, { 0, 3, 0.1f, -0.8f } };

    std::vector<float> expected, scratch(input.size());
    for (auto x : input)
    {
        plain[0].processSample(x);
        // The second line carries the negated input, so its taps carry the opposite sign.
        plain[1].processSample(-x);
        auto sum = 0.0f;
        for (int k = 0; k < 7; ++k)
        {
            const auto value = plain[places[k].line].tapAt(places[k].back, places[k].fraction) * std::abs(places[k].gain);
            // The first tap seeds the sum. Each later tap is scaled by the magnitude of its gain
            // and then added or subtracted by its sign. Because the comparison is exact, sumTaps
            // must round the same way as this order of operations.
            sum = k == 0 ? value : places[k].gain < 0.0f ? sum - value : sum + value;
        }
        expected.push_back(sum);
    }

    InterpolatedDelay::Tap taps[7];
    auto maxBlock = input.size();
    for (int k = 0; k < 7; ++k)
    {
        const auto& line = blocks[places[k].line];
        taps[k] = { &line, places[k].back, places[k].fraction, places[k].gain };
        // Limits blocks to buffer size - back - 1 for every tap, so taps read after a whole block
        // has been written still find each sample's data and never a slot overwritten later in
        // that block.
        maxBlock = std::min(maxBlock, (size_t) (line.getBufferSize() - places[k].back - 1));
    }
    std::vector<float> negated(input.size());
    const auto actual = inBlocks(input, { (int) maxBlock, 1, 7, 4 }, [&](const float* in, float* out, int n, size_t) {
        for (int i = 0; i < n; ++i)
            negated[(size_t) i] = -in[i];
        blocks[0].processBlock(in, scratch.data(), n);
        // The delayed outputs go to scratch and are discarded; only the tap sums are compared.
        blocks[1].processBlock(negated.data(), scratch.data(), n);
        InterpolatedDelay::sumTaps(taps, out, n);
    });
    EXPECT_EQ(actual, expected);
}

TEST(DspBlock, LfoBlocksEqualSampleBySample)
{
    vantrel::SineLFO plain, blocks;
    for (auto* lfo : { &plain, &blocks })
    {
        lfo->setSampleRate(1000.0);
        lfo->setFrequency(7.3);
        lfo->resetPhase();
    }
    std::vector<float> expected, actual(1000);
    for (int i = 0; i < 1000; ++i)
        expected.push_back(plain.getNextSample());
    // Filling in two uneven blocks must continue the phase exactly where the first block stopped.
    blocks.fillBlock(actual.data(), 333);
    blocks.fillBlock(actual.data() + 333, 667);
    EXPECT_EQ(actual, expected);

    // Skipped samples move the phase exactly as much, across wraps.
    for (int n : { 1, 250, 4000 })
    {
        for (int i = 0; i < n; ++i)
            plain.getNextSample();
        blocks.skip(n);
        ASSERT_EQ(blocks.getPhase(), plain.getPhase()) << n;
    }
}

// skip() works out runs of additions at once; each must land where one by one lands, at the
// engine's rates and at increments whose rounding ties, across every power of two and wrap.
TEST(DspBlock, LfoSkipLandsOnThePhaseOfEverySample)
{
    struct Case { double rate, hertz; };
    const Case cases[] = { { 48000.0, 0.8 }, { 44100.0, 0.1 }, { 96000.0, 0.5 }, { 22050.0, 0.8 },
                           { 1000.0, 7.3 }, { 1.0, 0.375 },
                           { 1.0, 0x1.00001p-10 } }; // half a step between 2^-6 and 2^-5: ties
    for (const auto& c : cases)
    {
        vantrel::SineLFO plain, skipping;
        for (auto* lfo : { &plain, &skipping })
        {
            lfo->setSampleRate(c.rate);
            lfo->setFrequency(c.hertz);
            lfo->resetPhase();
        }
        juce::Random random(17);
        for (int stretch = 0; stretch < 300; ++stretch)
        {
            // Every third stretch is short (0 to 4 samples) and the others run up to 19999, so
            // both small and large skips are checked against stepping one sample at a time.
            const auto n = stretch % 3 == 0 ? random.nextInt(5) : random.nextInt(20000);
            for (int i = 0; i < n; ++i)
                plain.getNextSample();
            skipping.skip(n);
            ASSERT_EQ(skipping.getPhase(), plain.getPhase()) << c.rate << " Hz, " << c.hertz << " Hz, stretch " << stretch;
        }
    }
}

// A skipped stretch leaves a ramp where as many samples would: the next ramp starts from there.
TEST(DspReverbBase, SkippedRampsEndWhereSamplesWouldHaveLeftThem)
{
    ProbeReverb plain, skipping;
    for (auto* reverb : { &plain, &skipping })
    {
        reverb->setSampleRate(1000.0); // 30-sample ramps
        reverb->setSize(0.3f);
        reverb->setMix(0.8f);
    }
    // A zero-length skip is included, and 40 outlasts the 30-sample ramps, so both unfinished and
    // finished ramps are carried into the next target change.
    for (int n : { 7, 1, 40, 0 })
    {
        for (int i = 0; i < n; ++i)
            for (auto* smoother : { &plain.sizeSmoother, &plain.dryGain, &plain.wetGain1, &plain.wetGain2 })
                smoother->getNextValue();
        skipping.skipRamps(n);
        for (auto* reverb : { &plain, &skipping })
        {
            reverb->setSize(0.9f - 0.1f * (float) n);
            // Changing width after each stretch retargets the wet gains as well.
            reverb->setWidth(0.1f * (float) n);
        }
    }
    // Thirty-one values cover a full 30-sample ramp and one held value.
    for (int i = 0; i < 31; ++i)
    {
        ASSERT_EQ(skipping.sizeSmoother.getNextValue(), plain.sizeSmoother.getNextValue()) << i;
        ASSERT_EQ(skipping.wetGain1.getNextValue(), plain.wetGain1.getNextValue()) << i;
        ASSERT_EQ(skipping.wetGain2.getNextValue(), plain.wetGain2.getNextValue()) << i;
        ASSERT_EQ(skipping.dryGain.getNextValue(), plain.dryGain.getNextValue()) << i;
    }
}

TEST(DspSilenceGate, AudibleMeansAboveMinus120DecibelsAtAnySample)
{
    using vantrel::SilenceGate;
    EXPECT_NEAR(SilenceGate::floor, std::pow(10.0f, SilenceGate::floorDb / 20.0f), 1.0e-12f);
    // The smallest float above the floor; cases show that the floor itself, of either sign, is
    // silent and anything above it in magnitude is audible.
    const auto above = std::nextafter(SilenceGate::floor, 1.0f);
    struct Case { float value; int at, length; bool audible; };
    const Case cases[] = {
        { SilenceGate::floor, 5, 40, false }, { -SilenceGate::floor, 39, 40, false },
        { above, 0, 40, true },              { -above, 39, 40, true },
        { above, 17, 18, true },             { 1.0f, 3, 4, true },
        { 0.0f, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        // Background samples at half the floor are silent. The extra final 1.0 would make a
        // too-long read report audible, and length 0 must report silence.
        std::vector<float> samples((size_t) c.length + 1, 0.5f * SilenceGate::floor);
        samples.back() = 1.0f; // past the end: never looked at
        if (c.length > 0)
            samples[(size_t) c.at] = c.value;
        EXPECT_EQ(SilenceGate::isAudible(samples.data(), c.length), c.audible) << c.value << " at " << c.at;
    }
}

TEST(DspBlock, LfoSkipsOnlyBlocksBelowZero)
{
    vantrel::SineLFO lfo;
    // Every float phase in the range the skip trusts, one by one.
    for (auto p = vantrel::SineLFO::belowZeroFrom; p <= vantrel::SineLFO::belowZeroTo; p = std::nextafter(p, 1.0f))
        if (! (lfo.valueAt(p) < 0.0f))
            FAIL() << "phase " << p << " gives " << lfo.valueAt(p);

    // Blocks that skip hold only samples below zero; the others and the phase stay in step.
    vantrel::SineLFO plain, blocks;
    for (auto* l : { &plain, &blocks })
    {
        l->setSampleRate(1000.0);
        l->setFrequency(3.1);
        l->resetPhase();
    }
    int skipped = 0, filled = 0;
    std::vector<float> block(64);
    for (int b = 0; b < 200; ++b)
    {
        // Block lengths run from 1 to 64.
        const auto n = 1 + (b * 37) % 64;
        // When it returns false the block is left unfilled, yet plain keeps stepping, so the phase
        // must advance by n either way for later blocks to match.
        const auto anyAbove = blocks.fillBlockIfAnyAboveZero(block.data(), n);
        (anyAbove ? filled : skipped)++;
        for (int i = 0; i < n; ++i)
        {
            const auto expected = plain.getNextSample();
            if (anyAbove)
                ASSERT_EQ(block[(size_t) i], expected) << "block " << b << ", sample " << i;
            else
                ASSERT_LT(expected, 0.0f) << "block " << b << ", sample " << i;
        }
    }
    // Both outcomes must occur often enough that each path is really exercised.
    EXPECT_GT(skipped, 50);
    EXPECT_GT(filled, 50);
}
