#pragma once

#include "framework/dsp/Float4.h"

#include <juce_dsp/juce_dsp.h>

namespace vantrel
{

/** Four Moog-style ladder filters side by side, one per lane, each giving exactly the samples of a
    juce::dsp::LadderFilter<float> channel whose settings stay as they were set: the same float
    operations in the same order, its tanh table included, without the per-sample smoothing and
    per-call work a filter with fixed settings does not need.

    Settings are made while preparing (not on the audio path); processing never allocates.
*/
class LadderFilterLanes
{
public:
    using Mode = juce::dsp::LadderFilterMode;

    struct Settings
    {
        Mode mode;
        float cutoffHz;
        float resonance; // 0 to 1
        float drive;     // 1 or more
    };

    LadderFilterLanes();

    /** Gives one lane (0 to 3) the settings of a juce::dsp::LadderFilter<float> prepared for
        `sampleRate` (Hz, which JUCE takes as a float), set to these settings and reset; clears
        that lane. */
    void setLane(int lane, const Settings& settings, double sampleRate) noexcept;

    /** Clears every lane's state. */
    void reset() noexcept;

    /** Lanes 0 and 1 filter left and right in place; lanes 2 and 3 are left alone. */
    void processPair(float* left, float* right, int numSamples) noexcept;

    /** Two filters in series on a stereo pair, in place: lanes 0 and 1 filter left and right,
        lanes 2 and 3 filter what lanes 0 and 1 give, two samples behind them. */
    void processPairInSeries(float* left, float* right, int numSamples) noexcept;

    /** series.processPairInSeries(seriesLeft, seriesRight, seriesLength) and
        pair.processPair(pairLeft, pairRight, pairLength) at once, on distinct samples: each gives
        exactly what it gives alone. A filter's samples form one chain of dependent operations;
        two chains taken in turn keep the processor busy while each waits on its own. */
    static void processSeriesBesidePair(LadderFilterLanes& series, float* seriesLeft, float* seriesRight,
                                        int seriesLength, LadderFilterLanes& pair, float* pairLeft,
                                        float* pairRight, int pairLength) noexcept;

private:
    class Run;
    class PairRun;
    class SeriesRun;

    struct Coefficients
    {
        Float4 a1, b0, b1, drive, drive2, gain, gain2, comp, feedback, out[5];
    };
    struct State
    {
        Float4 s[5];
    };

    /** One sample of juce::dsp::LadderFilter<float>::processSample in every lane; the equations
        and JUCE's constants stand beside its definition. `mirrored`: lanes 2 and 3 hold what
        lanes 0 and 1 hold (input and state), so the table is read for two lanes only. */
    template <bool mirrored = false>
    static Float4 step(Float4 input, const Coefficients& c, State& state) noexcept;
    template <bool mirrored>
    static Float4 saturate(Float4 x) noexcept;
    template <bool mirrored>
    static Float4 saturateInChain(Float4 x) noexcept;
    /** The table read with linear interpolation at an index within it. */
    template <bool mirrored>
    static Float4 lookUp(Float4 index) noexcept;
    State loadState() const noexcept;
    void storeState(const State& s) noexcept;
    /** Stores the lanes of `s` where mask is set, keeps the others as they are. */
    void storeLanes(const bool (&mask)[4], const State& s) noexcept;

    Coefficients coefficients;
    alignas(16) float state[5][4] {};
};

} // namespace vantrel
