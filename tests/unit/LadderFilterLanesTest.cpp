// The engine's own ladder filters stand in for juce::dsp::LadderFilter<float>: every lane must
// give exactly JUCE's samples, whatever the mode, cutoff, drive, rate, block size or reset.

#include "framework/dsp/LadderFilterLanes.h"
#include "reference/JuceLadder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Mode = vantrel::LadderFilterLanes::Mode;
using Settings = vantrel::LadderFilterLanes::Settings;

/** Noise loud enough to reach both ends of the saturation table, with a few silent stretches. */
std::vector<float> noise(int numSamples, int seed, float level)
{
    std::vector<float> x((size_t) numSamples);
    juce::Random random(seed);
    // Samples whose index divided by 1000 leaves remainder 3 mod 5 (3000–3999, 8000–8999, …) are
    // zero; the rest are uniform in ±level. The fixed seed gives both paths the same input.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 1000) % 5 == 3 ? 0.0f : level * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

// Uses exact float equality with no tolerance, so the lanes must match bit for bit. ASSERT leaves
// at the first mismatching sample, so one failure does not flood the log. expected must be at
// least as long as actual.
void expectSame(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_TRUE(actual[i] == expected[i]) << what << " sample " << i << ": " << actual[i] << " vs " << expected[i];
}

// Eight settings covering all six modes, with cutoffs from 40 Hz to 19 kHz. At the 8000 Hz rate
// several cutoffs lie above half the sample rate, so those cases are compared too.
const Settings settingsTable[] = {
    { Mode::HPF12, 100.0f, 0.0f, 2.0f },   { Mode::LPF12, 19000.0f, 0.0f, 3.0f }, { Mode::HPF12, 300.0f, 0.0f, 3.0f },
    { Mode::BPF12, 2000.0f, 0.5f, 1.0f },  { Mode::LPF24, 700.0f, 0.9f, 7.5f },   { Mode::HPF24, 5000.0f, 0.3f, 1.2f },
    { Mode::BPF24, 12000.0f, 1.0f, 4.0f }, { Mode::LPF12, 40.0f, 0.2f, 10.0f },
};
const double rates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
// Block sizes repeat in this order, 4506 samples per cycle. The mix of single samples, odd lengths
// and one 4096-sample block exercises state carried between calls.
const std::vector<int> blockPattern { 1, 64, 2, 333, 4096, 7, 3 };

using LanesRun = void (vantrel::LadderFilterLanes::*)(float*, float*, int) noexcept;

/** Noise through the lanes (by `run`) and through `chain`, JUCE's filters one after the other, in
    blocks of blockPattern with every filter reset before block `resetBefore`, in the middle of
    the stream: both must give the same samples. */
void expectSameAsJuce(vantrel::LadderFilterLanes& lanes, LanesRun run, std::initializer_list<reference::JuceLadder*> chain,
                      int numSamples, int resetBefore, int seed, float leftLevel, float rightLevel)
{
    // The right channel gets another seed and level, so a lane that read the wrong channel would
    // differ.
    auto left = noise(numSamples, seed, leftLevel), right = noise(numSamples, seed + 1, rightLevel);
    auto expectedLeft = left, expectedRight = right;
    // For example, with resetBefore 9, blocks 0–6 cover 4506 samples and blocks 7 and 8 add 1 and
    // 64. The reset therefore lands at sample 4571, before a 2-sample block.
    for (int start = 0, b = 0; start < numSamples; ++b)
    {
        if (b == resetBefore)
        {
            // Both sides reset at the same sample, so matching afterwards shows that lanes.reset()
            // leaves the same state as JUCE's reset.
            for (auto* filter : chain)
                filter->reset();
            lanes.reset();
        }
        // The last block is cut to what remains, so the final cycle may end early.
        const auto n = std::min(blockPattern[(size_t) b % blockPattern.size()], numSamples - start);
        // Each JUCE filter in turn processes the whole block in place, one filter's output feeding
        // the next.
        for (auto* filter : chain)
            filter->process(expectedLeft.data() + start, expectedRight.data() + start, n);
        (lanes.*run)(left.data() + start, right.data() + start, n);
        start += n;
    }
    expectSame(left, expectedLeft, "left");
    expectSame(right, expectedRight, "right");
}
} // namespace

TEST(LadderFilterLanes, PairEqualsJuceSampleForSample)
{
    for (double rate : rates)
        for (const auto& s : settingsTable)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << (int) s.mode << ", cutoff " << s.cutoffHz
                                            << ", drive " << s.drive);
            // One JUCE filter is the reference for both channels because the two lanes get
            // identical settings.
            reference::JuceLadder juce;
            juce.prepare(s, rate);
            vantrel::LadderFilterLanes lanes;
            lanes.setLane(0, s, rate);
            lanes.setLane(1, s, rate);

            // 12000 samples, reset before block 9, seed 1, left driven at 2.0 and right at 0.3.
            expectSameAsJuce(lanes, &vantrel::LadderFilterLanes::processPair, { &juce }, 12000, 9, 1, 2.0f, 0.3f);
        }
}

TEST(LadderFilterLanes, SeriesPairEqualsTwoJuceFiltersOneAfterTheOther)
{
    for (double rate : rates)
        for (size_t first = 0; first < std::size(settingsTable); first += 3)
            for (size_t second = 1; second < std::size(settingsTable); second += 3)
            {
                const auto& a = settingsTable[first];
                const auto& b = settingsTable[second];
                SCOPED_TRACE(testing::Message() << rate << " Hz, filters " << first << " then " << second);
                reference::JuceLadder juceFirst, juceSecond;
                juceFirst.prepare(a, rate);
                juceSecond.prepare(b, rate);
                vantrel::LadderFilterLanes lanes;
                // Lanes 0 and 1 hold the first filter for left and right, and lanes 2 and 3 the
                // second, in the order the JUCE chain applies them.
                lanes.setLane(0, a, rate);
                lanes.setLane(1, a, rate);
                lanes.setLane(2, b, rate);
                lanes.setLane(3, b, rate);

                // The reset comes before block 6, after 4503 samples and before the 3-sample
                // block. The right channel is driven at level 4.0.
                expectSameAsJuce(lanes, &vantrel::LadderFilterLanes::processPairInSeries, { &juceFirst, &juceSecond },
                                 9000, 6, 3, 1.0f, 4.0f);
            }
}

TEST(LadderFilterLanes, SeriesBesidePairGiveWhatEachGivesAlone)
{
    const Settings first = settingsTable[0], second = settingsTable[1], output = settingsTable[2];
    // Series objects get the first filter on lanes 0 and 1 and the second on lanes 2 and 3; pair
    // objects use lanes 0 and 1 only. Both sets are prepared identically, so the lone ones give
    // the expected output.
    auto prepare = [&](vantrel::LadderFilterLanes& series, vantrel::LadderFilterLanes& pair) {
        for (int ch = 0; ch < 2; ++ch)
        {
            series.setLane(ch, first, 48000.0);
            series.setLane(2 + ch, second, 48000.0);
            pair.setLane(ch, output, 48000.0);
        }
    };
    vantrel::LadderFilterLanes aloneSeries, alonePair, series, pair;
    prepare(aloneSeries, alonePair);
    prepare(series, pair);

    auto inLeft = noise(6000, 5, 1.5f), inRight = noise(6000, 6, 0.5f);
    auto outLeft = noise(6000, 7, 3.0f), outRight = noise(6000, 8, 0.2f);
    auto expectedInLeft = inLeft, expectedInRight = inRight, expectedOutLeft = outLeft, expectedOutRight = outRight;

    // Lengths of each call for the series and the pair: longer, shorter, equal, or none.
    const std::pair<int, int> lengths[] = { { 128, 128 }, { 100, 37 }, { 5, 128 }, { 0, 64 }, { 64, 0 }, { 1, 1 }, { 1, 0 }, { 2, 3 }, { 3, 2 }, { 300, 299 } };
    // Per round the series consumes 604 samples and the pair 662, so six rounds use 3624 and 3972
    // of the 6000. The rest stays untouched in both copies. Each side advances by its own lengths
    // because the two streams are independent.
    int seriesStart = 0, pairStart = 0;
    for (int round = 0; round < 6; ++round)
        for (const auto& [n, m] : lengths)
        {
            aloneSeries.processPairInSeries(expectedInLeft.data() + seriesStart, expectedInRight.data() + seriesStart, n);
            alonePair.processPair(expectedOutLeft.data() + pairStart, expectedOutRight.data() + pairStart, m);
            // Both objects run in one call with different lengths, including zero for either side,
            // and the result must equal running each alone.
            vantrel::LadderFilterLanes::processSeriesBesidePair(series, inLeft.data() + seriesStart, inRight.data() + seriesStart, n,
                                                                pair, outLeft.data() + pairStart, outRight.data() + pairStart, m);
            seriesStart += n;
            pairStart += m;
        }
    expectSame(inLeft, expectedInLeft, "series left");
    expectSame(inRight, expectedInRight, "series right");
    expectSame(outLeft, expectedOutLeft, "pair left");
    expectSame(outRight, expectedOutRight, "pair right");
}
