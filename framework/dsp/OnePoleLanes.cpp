#include "framework/dsp/OnePoleLanes.h"

#include "framework/dsp/Float4.h"

#include <algorithm>

namespace vantrel
{

namespace
{
constexpr int pieceLength = 256;

/** Runs `stage` over the paths in pieces where every lane has samples, four lanes at a time; a
    lane without a path (or whose path has ended) works on scratch samples that are thrown away.
    stage(lanes, active, numSamples) gets four sample pointers and, for each, whether it is a
    path's (else scratch). */
template <typename Stage>
void runInLanes(float* const* samples, const int* lengths, int numLanes, Stage&& stage) noexcept
{
    alignas(16) float scratch[pieceLength] = {};
    int done[OnePoleLanes::maxLanes] = {};
    for (;;)
    {
        int piece = pieceLength;
        bool any = false;
        for (int k = 0; k < numLanes; ++k)
            if (done[k] < lengths[k])
            {
                piece = std::min(piece, lengths[k] - done[k]);
                any = true;
            }
        if (! any)
            return;

        float* lanes[OnePoleLanes::maxLanes];
        bool active[OnePoleLanes::maxLanes] = {};
        for (int k = 0; k < OnePoleLanes::maxLanes; ++k)
        {
            active[k] = k < numLanes && done[k] < lengths[k];
            lanes[k] = active[k] ? samples[k] + done[k] : scratch;
        }
        stage(lanes, active, piece);
        for (int k = 0; k < numLanes; ++k)
            if (active[k])
                done[k] += piece;
    }
}

/** Coefficients and states of four lanes' filters; inactive lanes get a harmless filter. */
struct FilterLanes
{
    FilterLanes(OnePole* const* filters, const bool* active) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            coefficient[k] = active[k] ? filters[k]->coefficient : 0.0f;
            state[k] = active[k] ? filters[k]->state : 0.0f;
        }
    }

    void storeStates(OnePole* const* filters, const bool* active, Float4 s) noexcept
    {
        s.store(state);
        for (int k = 0; k < 4; ++k)
            if (active[k])
                filters[k]->state = state[k];
    }

    alignas(16) float coefficient[4];
    alignas(16) float state[4];
};

inline Float4 gather(float* const* lanes, int i) noexcept
{
    return Float4::of(lanes[0][i], lanes[1][i], lanes[2][i], lanes[3][i]);
}

inline void scatter(float* const* lanes, int i, Float4 value) noexcept
{
    alignas(16) float v[4];
    value.store(v);
    lanes[0][i] = v[0];
    lanes[1][i] = v[1];
    lanes[2][i] = v[2];
    lanes[3][i] = v[3];
}

/** y = step(x) for every sample i of the four lanes, in order, writing y over x. */
template <typename Step>
inline void forEachSample(float* const* lanes, int numSamples, Step&& step) noexcept
{
    int i = 0;
#if VANTREL_FLOAT4_SSE2
    // Four samples of the four lanes at once, turned so that each vector holds one sample of
    // every lane.
    for (; i + 4 <= numSamples; i += 4)
    {
        Float4 r[4] = { Float4::load(lanes[0] + i), Float4::load(lanes[1] + i), Float4::load(lanes[2] + i),
                        Float4::load(lanes[3] + i) };
        _MM_TRANSPOSE4_PS(r[0].v, r[1].v, r[2].v, r[3].v);
        for (auto& x : r)
            x = step(x);
        _MM_TRANSPOSE4_PS(r[0].v, r[1].v, r[2].v, r[3].v);
        for (int k = 0; k < 4; ++k)
            r[k].store(lanes[k] + i);
    }
#endif
    for (; i < numSamples; ++i)
        scatter(lanes, i, step(gather(lanes, i)));
}
} // namespace

// A lone path is one recursion whatever the layout: the scalar loop gives the same samples for a
// quarter of the vector loop's instructions.
void OnePoleLanes::process(OnePole* const* filters, float* const* samples, const int* lengths, int numLanes) noexcept
{
    if (numLanes == 1)
    {
        auto filter = *filters[0]; // a local, so its state stays in a register
        auto* x = samples[0];
        for (int i = 0; i < lengths[0]; ++i)
            x[i] = filter.process(x[i]);
        *filters[0] = filter;
        return;
    }
    runInLanes(samples, lengths, numLanes, [filters](float* const* lanes, const bool* active, int n) {
        FilterLanes f(filters, active);
        const auto c = Float4::load(f.coefficient);
        const auto rest = Float4::fill(1.0f) - c;
        auto s = Float4::load(f.state);
        forEachSample(lanes, n, [&](Float4 x) { return s = rest * x + c * s; });
        f.storeStates(filters, active, s);
    });
}

void OnePoleLanes::processThenSubtract(OnePole* const* first, OnePole* const* second, float* const* samples,
                                       const int* lengths, int numLanes) noexcept
{
    if (numLanes == 1)
    {
        auto one = *first[0], two = *second[0];
        auto* x = samples[0];
        for (int i = 0; i < lengths[0]; ++i)
        {
            const auto low = one.process(x[i]);
            x[i] = low - two.process(low);
        }
        *first[0] = one;
        *second[0] = two;
        return;
    }
    runInLanes(samples, lengths, numLanes, [first, second](float* const* lanes, const bool* active, int n) {
        FilterLanes one(first, active), two(second, active);
        const auto c1 = Float4::load(one.coefficient), c2 = Float4::load(two.coefficient);
        const auto rest1 = Float4::fill(1.0f) - c1, rest2 = Float4::fill(1.0f) - c2;
        auto s1 = Float4::load(one.state), s2 = Float4::load(two.state);
        forEachSample(lanes, n, [&](Float4 x) {
            s1 = rest1 * x + c1 * s1;
            s2 = rest2 * s1 + c2 * s2;
            return s1 - s2;
        });
        one.storeStates(first, active, s1);
        two.storeStates(second, active, s2);
    });
}

} // namespace vantrel
