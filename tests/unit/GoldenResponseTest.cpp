// The sound held to figures the code does not share. The plate's tuning, its network and the
// parameter mapping stand once, read by the product and the reference engine alike, so a wrong
// number there changes both and the reference tests stay equal. Two guards stand outside them:
// - the output taps, typed in here from the documented numbers (N stands for N / 2 samples at
//   44.1 kHz): where each tap reads, with which sign, and when the impulse first reaches it;
// - a stored fingerprint of the first second of the 44.1 kHz impulse response, at the default
//   settings and at a factory preset, which any change of the sound fails.
//
// The fingerprint lives in golden/impulse-responses.txt; with TZ5_WRITE_GOLDEN set the test
// writes it instead, a deliberate step reviewed with its diff (docs/DEVELOPING.md, "The golden
// response").

#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "product/VantrelPlateReverb.h"
#include "tools/render/PresetLookup.h"
#include "tools/render/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// ---- The output taps -------------------------------------------------------------------------

/** A plate whose lines can be read from outside, to record what each holds. */
class OpenPlate : public VantrelPlateReverb
{
public:
    using PlateNetwork::line;
};

using Line = plateTuning::Line;

struct DocumentedTap
{
    Line line;
    int number;  // place in the line: number / 2 samples at 44.1 kHz
    int sign;    // +1 added, -1 subtracted
    int arrival; // first output sample it gives for an impulse at sample 0 (see below)
};

// An impulse enters tankDelay1 at once (the input diffusers and the first modulated all-pass
// all answer at once); each tank line delays it by its length's whole samples: tankDelay1 6241
// (3120), tankDelay2 4641 (2320), tankDelay3 6590 (3295). So the lines first hold something at
// 0 (tankDelay1), 3120 (tankDiffuser1, tankDelay2), 5440 (tankDelay3) and 8735 (tankDiffuser2,
// tankDelay4). A tap of number T reads T / 2 − 1 samples behind the newest sample (at an odd T,
// half the one before): it first gives at the line's first sample + trunc(T / 2) − 1.
// clang-format off
const DocumentedTap documentedTaps[2][7] = {
    { // yL
        { Line::tankDelay1,    394,  +1,  196 },
        { Line::tankDelay1,    4401, +1, 2199 },
        { Line::tankDiffuser1, 2831, -1, 4534 },
        { Line::tankDelay2,    2954, +1, 4596 },
        { Line::tankDelay3,    2945, -1, 6911 },
        { Line::tankDiffuser2, 277,  -1, 8872 },
        { Line::tankDelay4,    1578, -1, 9523 },
    },
    { // yR
        { Line::tankDelay3,    522,  +1, 5700 },
        { Line::tankDelay3,    5368, +1, 8123 },
        { Line::tankDiffuser2, 1817, -1, 9642 },
        { Line::tankDelay4,    3956, +1, 10712 },
        { Line::tankDelay1,    3124, -1, 1561 },
        { Line::tankDiffuser1, 496,  -1, 3367 },
        { Line::tankDelay2,    179,  -1, 3208 },
    },
};
// clang-format on
constexpr Line tapLines[] = { Line::tankDelay1, Line::tankDelay2, Line::tankDelay3,
                              Line::tankDelay4, Line::tankDiffuser1, Line::tankDiffuser2 };

struct TapRecording
{
    std::vector<float> output[2];             // yL, yR
    std::map<Line, std::vector<float>> lines; // each tapped line's newest sample, sample by sample
};

/** An impulse through a plate that shows its raw yL and yR (fully wet, width 1, tap gain 1), with
    nothing in the way of the taps: no pre-delay, no input filtering or damping, no feedback, no
    modulation yet (the oscillator's first half-cycle lies below zero). */
TapRecording recordTaps(int numSamples)
{
    OpenPlate plate;
    plate.setMix(1.0f);
    plate.setWidth(1.0f);
    plate.setSize(0.0f);
    plate.setPreDelay(0.0f);
    plate.setBandwidth(0.0f);
    plate.setDamping(0.0f);
    plate.setTapGain(1.0f);
    plate.setSampleRate(44100.0);

    TapRecording r;
    for (auto& side : r.output)
        side.assign((size_t) numSamples, 0.0f);
    r.output[0][0] = r.output[1][0] = 1.0f;
    for (auto line : tapLines)
        r.lines[line].resize((size_t) numSamples);

    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        plate.processStereo(&r.output[0][i], &r.output[1][i], 1);
        for (auto line : tapLines)
            r.lines[line][i] = plate.line(line).tapAt(1, 0.0f);
    }
    return r;
}

/** What a documented tap gives at sample n: the line's sample n + 1 − trunc(T / 2), blended
    half and half with the one before at an odd T, signed. */
float tapValue(const std::vector<float>& line, const DocumentedTap& tap, int n)
{
    auto at = [&line](int i) { return i >= 0 ? line[(size_t) i] : 0.0f; };
    const auto newer = n + 1 - tap.number / 2;
    const auto value = tap.number % 2 == 0 ? at(newer) : 0.5f * at(newer - 1) + 0.5f * at(newer);
    return (float) tap.sign * value;
}

// ---- The stored fingerprint ------------------------------------------------------------------

constexpr double goldenRate = 44100.0;
constexpr int goldenLength = 44100; // the first second
constexpr int windowLength = 441;   // 10 ms
constexpr int projections = 2;

/** The settings the fingerprint is kept for: the parameters' defaults, and a factory preset that
    drives the early path hard (early level 1.5) and modulates. */
const char* const goldenSettings[] = { "defaults", "Wide Ambience" };

juce::File goldenFile()
{
    return juce::File(TZ5_SOURCE_DIR).getChildFile("tests/unit/golden/impulse-responses.txt");
}

/** The processor's response to an impulse of 1 in both channels, as a host plays it: blocks of
    512 at 44.1 kHz, the first second. */
juce::AudioBuffer<float> impulseResponse(const juce::String& settings)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    prepareLayoutForChannels(processor, 2);
    juce::String error;
    if (settings != "defaults" && ! applyPresetArgument(processor, {}, settings, error))
        ADD_FAILURE() << error;

    juce::AudioBuffer<float> impulse(2, goldenLength);
    impulse.clear();
    impulse.setSample(0, 0, 1.0f);
    impulse.setSample(1, 0, 1.0f);
    TailRule noTail;
    noTail.fixedSeconds = 0.0;
    return renderThroughProcessor(processor, impulse, goldenRate, 512, noTail);
}

/** ±1 for every sample of the second, a fixed pseudo-random sequence per projection (xorshift32),
    so that a window's projections move with any change of its samples, a shift by one included. */
std::vector<double> projectionSigns(std::uint32_t seed)
{
    std::vector<double> signs((size_t) goldenLength);
    auto x = seed;
    for (auto& s : signs)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = (x & 0x80000000u) != 0 ? -1.0 : 1.0;
    }
    return signs;
}

/** One 10 ms window of one channel: its level, and its projections on the sign sequences divided
    by its root of the sum of squares (so they are near ±1 whatever the level). */
struct WindowPrint
{
    double levelDb = silentDb;
    double projection[projections] {};
    static constexpr double silentDb = -999.0;
};

std::vector<WindowPrint> fingerprint(const juce::AudioBuffer<float>& audio, int channel)
{
    static const std::vector<double> signs[projections] = { projectionSigns(1), projectionSigns(2) };
    std::vector<WindowPrint> prints;
    for (int start = 0; start + windowLength <= goldenLength; start += windowLength)
    {
        double energy = 0.0, projected[projections] {};
        for (int i = start; i < start + windowLength; ++i)
        {
            const auto x = (double) audio.getSample(channel, i);
            energy += x * x;
            for (int p = 0; p < projections; ++p)
                projected[p] += signs[p][(size_t) i] * x;
        }
        WindowPrint print;
        if (energy > 0.0)
        {
            print.levelDb = 10.0 * std::log10(energy / windowLength);
            for (int p = 0; p < projections; ++p)
                print.projection[p] = projected[p] / std::sqrt(energy);
        }
        prints.push_back(print);
    }
    return prints;
}

/** One line per window: settings, channel, start in ms, level in dB, the projections. */
juce::String describe(const juce::String& settings, int channel, int window, const WindowPrint& print)
{
    auto line = settings + " | " + (channel == 0 ? "L" : "R") + " | " + juce::String(window * 10).paddedLeft(' ', 3)
                + " ms | " + juce::String(print.levelDb, 4).paddedLeft(' ', 9) + " dB";
    for (auto p : print.projection)
        line << " | " << juce::String(p, 6).paddedLeft(' ', 9);
    return line;
}

juce::StringArray currentFingerprint()
{
    juce::StringArray lines;
    for (auto* settings : goldenSettings)
    {
        const auto response = impulseResponse(settings);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto prints = fingerprint(response, channel);
            for (size_t w = 0; w < prints.size(); ++w)
                lines.add(describe(settings, channel, (int) w, prints[w]));
        }
    }
    return lines;
}

/** Whether two lines hold the same settings, channel and window, levels within 0.001 dB and
    projections within 10⁻⁴: far above what rounding in a maths library could move, far below
    what a sample moved or a sign turned does. */
bool sameWindow(const juce::String& actual, const juce::String& stored)
{
    auto a = juce::StringArray::fromTokens(actual, "|", ""), s = juce::StringArray::fromTokens(stored, "|", "");
    if (a.size() != s.size() || a.size() != 4 + projections)
        return false;
    for (int k = 0; k < 3; ++k)
        if (a[k].trim() != s[k].trim())
            return false;
    if (std::abs(a[3].getDoubleValue() - s[3].getDoubleValue()) > 1.0e-3)
        return false;
    for (int k = 4; k < a.size(); ++k)
        if (std::abs(a[k].getDoubleValue() - s[k].getDoubleValue()) > 1.0e-4)
            return false;
    return true;
}
} // namespace

TEST(GoldenResponse, EveryOutputTapReadsWhereTheTableSaysWithItsSign)
{
    constexpr int numSamples = 11000; // past the last tap's arrival, before the tank's end feeds back
    const auto r = recordTaps(numSamples);

    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side == 0 ? "yL" : "yR");
        for (const auto& tap : documentedTaps[side])
        {
            SCOPED_TRACE(testing::Message() << "tap " << tap.number);
            const auto& line = r.lines.at(tap.line);
            int first = 0;
            while (first < numSamples && tapValue(line, tap, first) == 0.0f)
                ++first;
            EXPECT_EQ(first, tap.arrival);
        }

        // The output is these seven taps and nothing else. The tolerance covers the float
        // rounding of where a tap reads (its place in ms times the rate, in float: some 10⁻⁴
        // samples off).
        float largest = 0.0f, worst = 0.0f;
        int worstAt = 0;
        for (int n = 0; n < numSamples; ++n)
        {
            float sum = 0.0f;
            for (const auto& tap : documentedTaps[side])
                sum += tapValue(r.lines.at(tap.line), tap, n);
            const auto y = r.output[side][(size_t) n];
            largest = std::max(largest, std::abs(y));
            if (std::abs(y - sum) > worst)
            {
                worst = std::abs(y - sum);
                worstAt = n;
            }
        }
        EXPECT_GT(largest, 0.1f);
        EXPECT_LT(worst, 1.0e-4f * largest) << "at sample " << worstAt;
    }
}

TEST(GoldenResponse, FirstSecondMatchesTheStoredFingerprint)
{
    const auto lines = currentFingerprint();
    if (std::getenv("TZ5_WRITE_GOLDEN") != nullptr)
    {
        const auto text = "# tests/unit/GoldenResponseTest.cpp: impulse response of the first second at 44.1 kHz,\n"
                          "# per 10 ms window: settings | channel | start | level | projections on two sign sequences\n"
                          + lines.joinIntoString("\n") + "\n";
        ASSERT_TRUE(goldenFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(goldenFile().replaceWithText(text));
        GTEST_SKIP() << "wrote " << goldenFile().getFullPathName() << ": review its diff before committing it";
    }

    juce::StringArray stored;
    for (const auto& line : juce::StringArray::fromLines(goldenFile().loadFileAsString()))
        if (line.isNotEmpty() && ! line.startsWith("#"))
            stored.add(line);
    ASSERT_EQ(stored.size(), lines.size()) << "missing or incomplete " << goldenFile().getFullPathName();

    int differing = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (! sameWindow(lines[i], stored[i]) && ++differing <= 10)
            ADD_FAILURE() << "now:    " << lines[i] << "\nstored: " << stored[i];
    EXPECT_EQ(differing, 0) << "windows that differ from the stored response";
}
