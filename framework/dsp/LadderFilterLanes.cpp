#include "framework/dsp/LadderFilterLanes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel
{

namespace
{
// juce::dsp::LadderFilter<float>'s constants (juce_LadderFilter.h/.cpp in JUCE 7.0.5), each the
// float JUCE rounds it to; step() shows where they enter.
constexpr float inputWeight = 0.76923076923f; // b0 = g × 10/13
constexpr float stateWeight = 0.23076923076f; // b1 = g × 3/13
constexpr float gainExponent = -2.642f, gainScale = 0.6103f, gainOffset = 0.3903f;
constexpr float drive2Scale = 0.04f, drive2Offset = 0.96f;
constexpr float lowestScaledResonance = 0.1f, resonanceFeedback = -4.0f;
constexpr float outputGain = 1.2f;

// JUCE's saturation: tanh tabulated at 128 points over [-5, 5], read with linear interpolation
// (x0 + f × (x1 − x0)) after limiting the input to the range.
constexpr int tablePoints = 128;
constexpr float tableLow = -5.0f, tableHigh = 5.0f;
const float tableScaler = float(tablePoints - 1) / (tableHigh - tableLow);
const float tableOffset = -tableLow * tableScaler;

/** Pairs of the table value and the step to the next one (x0, x1 − x0). */
std::array<float, 2 * tablePoints> makeSaturationTable()
{
    std::array<float, tablePoints + 1> values {};
    for (int i = 0; i < tablePoints; ++i)
    {
        const auto x = tableLow + ((tableHigh - tableLow) * ((float) i - 0.0f)) / (float(tablePoints - 1) - 0.0f);
        values[(size_t) i] = std::tanh(juce::jlimit(tableLow, tableHigh, x));
    }
    values[tablePoints] = values[tablePoints - 1]; // guard point
    std::array<float, 2 * tablePoints> pairs {};
    for (size_t i = 0; i < tablePoints; ++i)
    {
        pairs[2 * i] = values[i];
        pairs[2 * i + 1] = values[i + 1] - values[i];
    }
    return pairs;
}

const std::array<float, 2 * tablePoints> saturationTable = makeSaturationTable();

void setLaneOf(Float4& vector, int lane, float value) noexcept
{
    alignas(16) float lanes[4];
    vector.store(lanes);
    lanes[lane] = value;
    vector = Float4::load(lanes);
}
} // namespace

LadderFilterLanes::LadderFilterLanes()
{
    for (int lane = 0; lane < 4; ++lane)
        setLane(lane, { Mode::LPF12, 200.0f, 0.0f, 1.2f }, 1000.0);
}

void LadderFilterLanes::setLane(int lane, const Settings& settings, double sampleRate) noexcept
{
    // The coefficients of step(), and their float arithmetic, as JUCE's LadderFilter computes them.
    const auto rate = (float) sampleRate;
    const auto cutoffScaler = float(-2.0 * juce::MathConstants<double>::pi) / rate;
    const auto a1 = std::exp(settings.cutoffHz * cutoffScaler);
    const auto g = a1 * -1.0f + 1.0f;
    // jmap(r, low, 1) = low + r × (1 − low)
    const auto scaledResonance = juce::jmap(settings.resonance, lowestScaledResonance, 1.0f);
    const auto drive = settings.drive;
    const auto drive2 = drive * drive2Scale + drive2Offset;

    std::array<float, 5> out {};
    float comp = 0.0f;
    switch (settings.mode)
    {
        case Mode::LPF12: out = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }; comp = 0.5f; break;
        case Mode::HPF12: out = { 1.0f, -2.0f, 1.0f, 0.0f, 0.0f }; comp = 0.0f; break;
        case Mode::BPF12: out = { 0.0f, 0.0f, -1.0f, 1.0f, 0.0f }; comp = 0.5f; break;
        case Mode::LPF24: out = { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }; comp = 0.5f; break;
        case Mode::HPF24: out = { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f }; comp = 0.0f; break;
        case Mode::BPF24: out = { 0.0f, 0.0f, 1.0f, -2.0f, 1.0f }; comp = 0.5f; break;
    }

    auto& c = coefficients;
    setLaneOf(c.a1, lane, a1);
    setLaneOf(c.b0, lane, g * inputWeight);
    setLaneOf(c.b1, lane, g * stateWeight);
    setLaneOf(c.drive, lane, drive);
    setLaneOf(c.drive2, lane, drive2);
    setLaneOf(c.gain, lane, std::pow(drive, gainExponent) * gainScale + gainOffset);
    setLaneOf(c.gain2, lane, std::pow(drive2, gainExponent) * gainScale + gainOffset);
    setLaneOf(c.comp, lane, comp);
    setLaneOf(c.feedback, lane, scaledResonance * resonanceFeedback);
    for (size_t k = 0; k < 5; ++k)
        setLaneOf(c.out[k], lane, out[k] * outputGain);

    for (auto& s : state)
        s[lane] = 0.0f;
}

void LadderFilterLanes::reset() noexcept
{
    for (auto& s : state)
        for (auto& lane : s)
            lane = 0.0f;
}

template <bool mirrored>
forcedinline Float4 LadderFilterLanes::saturate(Float4 x) noexcept
{
    return lookUp<mirrored>(Float4::fill(tableScaler) * clamp(x, Float4::fill(tableLow), Float4::fill(tableHigh))
                            + Float4::fill(tableOffset));
}

// Where every lane is inside the table's range the limit changes nothing, so the chain from one
// sample to the next need not wait on it; the test beside it stays off that chain.
template <bool mirrored>
forcedinline Float4 LadderFilterLanes::saturateInChain(Float4 x) noexcept
{
    const auto low = Float4::fill(tableLow), high = Float4::fill(tableHigh);
    if (Float4::allWithin(x, low, high)) [[likely]]
        return lookUp<mirrored>(Float4::fill(tableScaler) * x + Float4::fill(tableOffset));
    return saturate<mirrored>(x);
}

template <bool mirrored>
forcedinline Float4 LadderFilterLanes::lookUp(Float4 index) noexcept
{
    Float4 x0, step;
    if constexpr (mirrored)
        Float4::gatherPairsMirrored(saturationTable.data(), index, x0, step);
    else
        Float4::gatherPairs(saturationTable.data(), index, x0, step);
    return x0 + index.fractionalPart() * step;
}

// One sample of juce::dsp::LadderFilter<float>::processSample in every lane, in its order of
// float operations. With x the input, s0 to s4 the state and sat() the tabulated tanh:
//   a1 = exp(−2π × cutoff / rate)                   the stages' pole
//   g = a1 × −1 + 1,  b0 = g × 0.76923076923,  b1 = g × 0.23076923076
//   drive2 = drive × 0.04 + 0.96
//   gain = drive^−2.642 × 0.6103 + 0.3903,  gain2 the same of drive2
//   feedback = jmap(resonance, 0.1, 1) × −4
//   dx = gain × sat(drive × x)
//   a = dx + feedback × (gain2 × sat(drive2 × s4) − dx × comp)
//   b = b1 × s0 + a1 × s1 + b0 × a,   c = b1 × s1 + a1 × s2 + b0 × b,
//   d = b1 × s2 + a1 × s3 + b0 × c,   e = b1 × s3 + a1 × s4 + b0 × d
//   s0..s4 = a, b, c, d, e;   y = a × out0 + b × out1 + c × out2 + d × out3 + e × out4
// where out is the mode's mix of the stages times 1.2 and comp 0.5 or 0 (setLane()).
template <bool mirrored>
forcedinline Float4 LadderFilterLanes::step(Float4 input, const Coefficients& c, State& state) noexcept
{
    auto& s = state.s;
    const auto dx = c.gain * saturate<mirrored>(c.drive * input);
    const auto a = dx + c.feedback * (c.gain2 * saturateInChain<mirrored>(c.drive2 * s[4]) - dx * c.comp);
    const auto b = c.b1 * s[0] + c.a1 * s[1] + c.b0 * a;
    const auto cc = c.b1 * s[1] + c.a1 * s[2] + c.b0 * b;
    const auto d = c.b1 * s[2] + c.a1 * s[3] + c.b0 * cc;
    const auto e = c.b1 * s[3] + c.a1 * s[4] + c.b0 * d;
    s[0] = a;
    s[1] = b;
    s[2] = cc;
    s[3] = d;
    s[4] = e;
    return a * c.out[0] + b * c.out[1] + cc * c.out[2] + d * c.out[3] + e * c.out[4];
}

LadderFilterLanes::State LadderFilterLanes::loadState() const noexcept
{
    State s;
    for (size_t k = 0; k < 5; ++k)
        s.s[k] = Float4::load(state[k]);
    return s;
}

void LadderFilterLanes::storeState(const State& s) noexcept
{
    for (size_t k = 0; k < 5; ++k)
        s.s[k].store(state[k]);
}

void LadderFilterLanes::storeLanes(const bool (&mask)[4], const State& s) noexcept
{
    const auto kept = loadState();
    State merged;
    for (size_t k = 0; k < 5; ++k)
        merged.s[k] = Float4::select(mask, s.s[k], kept.s[k]);
    storeState(merged);
}

namespace
{
constexpr bool lanes01[4] = { true, true, false, false };
} // namespace

/** A filter's coefficients and state, held in locals (so in registers) while it runs over a
    stereo pair in place. */
class LadderFilterLanes::Run
{
public:
    Run(const Coefficients& coefficients, const State& state, float* l, float* r) noexcept
        : s(state), c(coefficients), left(l), right(r)
    {
    }

    State s; // as the run leaves it; whoever runs the filter keeps it afterwards

protected:
    /** One step in every lane, keeping the new state only in the lanes of `mask`. */
    Float4 stepLanes(const bool (&mask)[4], Float4 input) noexcept
    {
        const auto kept = s;
        const auto y = step(input, c, s);
        for (size_t k = 0; k < 5; ++k)
            s.s[k] = Float4::select(mask, s.s[k], kept.s[k]);
        return y;
    }

    const Coefficients c;
    float* const left;
    float* const right;
};

/** processPair() one sample at a time: lanes 0 and 1 on left and right, lanes 2 and 3 repeating
    them (so the table is read for two lanes); only lanes 0 and 1 are kept. */
class LadderFilterLanes::PairRun : public Run
{
public:
    PairRun(const Coefficients& coefficients, const State& state, float* l, float* r) noexcept
        : Run(mirror(coefficients), mirror(state), l, r)
    {
    }

    forcedinline void sample(int i) noexcept
    {
        alignas(16) float y[4];
        step<true>(Float4::of(left[i], right[i], left[i], right[i]), c, s).store(y);
        left[i] = y[0];
        right[i] = y[1];
    }

private:
    static State mirror(State state) noexcept
    {
        for (auto& v : state.s)
            v = Float4::lowHalves(v, v);
        return state;
    }

    static Coefficients mirror(Coefficients c) noexcept
    {
        for (auto* v : { &c.a1, &c.b0, &c.b1, &c.drive, &c.drive2, &c.gain, &c.gain2, &c.comp, &c.feedback })
            *v = Float4::lowHalves(*v, *v);
        for (auto& v : c.out)
            v = Float4::lowHalves(v, v);
        return c;
    }
};

/** processPairInSeries() one step at a time, steps j = 0 to n + 1 for n samples: lanes 0 and 1
    filter sample j, lanes 2 and 3 what lanes 0 and 1 gave two steps before (sample j − 2). Two
    steps apart, the second filter's input is ready long before it is needed, so it does not
    lengthen the chain of dependent operations from one step to the next. */
class LadderFilterLanes::SeriesRun : public Run
{
public:
    SeriesRun(const Coefficients& coefficients, const State& state, float* l, float* r, int n) noexcept
        : Run(coefficients, state, l, r), numSamples(n)
    {
    }

    static constexpr int stepsFor(int n) noexcept { return n > 0 ? n + 2 : 0; }
    /** Steps where both filters take a sample: 2 to n − 1. */
    bool isFull(int j) const noexcept { return j >= 2 && j < numSamples; }

    forcedinline void fullStep(int j) noexcept
    {
        keep(step(Float4::lowHalves(Float4::of(left[j], right[j], 0.0f, 0.0f), beforePrevious), c, s));
        storeSecond(j - 2);
    }

    /** A step where one filter or neither takes a sample. */
    forcedinline void edgeStep(int j) noexcept
    {
        const bool first = j < numSamples, second = j >= 2 && j - 2 < numSamples;
        const bool mask[4] = { first, first, second, second };
        const auto input = first ? Float4::of(left[j], right[j], 0.0f, 0.0f) : Float4::fill(0.0f);
        keep(stepLanes(mask, Float4::lowHalves(input, beforePrevious)));
        if (second)
            storeSecond(j - 2);
    }

    void stepAt(int j) noexcept
    {
        if (isFull(j))
            fullStep(j);
        else
            edgeStep(j);
    }

private:
    forcedinline void keep(Float4 output) noexcept
    {
        beforePrevious = previous;
        previous = output;
    }

    forcedinline void storeSecond(int i) noexcept
    {
        alignas(16) float y[4];
        previous.store(y);
        left[i] = y[2];
        right[i] = y[3];
    }

    Float4 previous = Float4::fill(0.0f), beforePrevious = Float4::fill(0.0f); // the last two steps' outputs
    const int numSamples;
};

void LadderFilterLanes::processPair(float* left, float* right, int numSamples) noexcept
{
    PairRun run(coefficients, loadState(), left, right);
    for (int i = 0; i < numSamples; ++i)
        run.sample(i);
    storeLanes(lanes01, run.s);
}

void LadderFilterLanes::processPairInSeries(float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    SeriesRun run(coefficients, loadState(), left, right, numSamples);
    const auto steps = SeriesRun::stepsFor(numSamples);
    int j = 0;
    for (; j < std::min(2, steps); ++j)
        run.edgeStep(j);
    for (; j < numSamples; ++j)
        run.fullStep(j);
    for (; j < steps; ++j)
        run.edgeStep(j);
    storeState(run.s);
}

// Step j of the series is SeriesRun's step j; step j of the pair is its sample j.
void LadderFilterLanes::processSeriesBesidePair(LadderFilterLanes& series, float* seriesLeft, float* seriesRight,
                                                int seriesLength, LadderFilterLanes& pair, float* pairLeft,
                                                float* pairRight, int pairLength) noexcept
{
    seriesLength = std::max(seriesLength, 0);
    pairLength = std::max(pairLength, 0);
    const auto seriesSteps = SeriesRun::stepsFor(seriesLength);
    SeriesRun seriesRun(series.coefficients, series.loadState(), seriesLeft, seriesRight, seriesLength);
    PairRun pairRun(pair.coefficients, pair.loadState(), pairLeft, pairRight);

    const auto steps = std::max(seriesSteps, pairLength), bothFullEnd = std::min(seriesLength, pairLength);
    for (int j = 0; j < steps;)
    {
        if (seriesRun.isFull(j) && j < bothFullEnd)
        {
            for (; j < bothFullEnd; ++j)
            {
                seriesRun.fullStep(j);
                pairRun.sample(j);
            }
            continue;
        }
        if (j < seriesSteps)
            seriesRun.stepAt(j);
        if (j < pairLength)
            pairRun.sample(j);
        ++j;
    }

    if (seriesSteps > 0)
        series.storeState(seriesRun.s);
    pair.storeLanes(lanes01, pairRun.s);
}

} // namespace vantrel
