#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    #include <emmintrin.h>
    #define VANTREL_FLOAT4_SSE2 1
#else
    #define VANTREL_FLOAT4_SSE2 0
#endif

namespace vantrel
{

/** Four independent floats, one per lane, each lane doing exactly the single-precision operation
    scalar code would do (no fused multiply-add, no reordering): four copies of a filter run side
    by side give the samples each would give alone. SSE2 registers on x86-64 (its baseline),
    a plain array elsewhere.
*/
struct Float4
{
#if VANTREL_FLOAT4_SSE2
    __m128 v;

    static Float4 load(const float* p) noexcept { return { _mm_loadu_ps(p) }; }
    static Float4 fill(float x) noexcept { return { _mm_set1_ps(x) }; }
    static Float4 of(float a, float b, float c, float d) noexcept { return { _mm_setr_ps(a, b, c, d) }; }
    void store(float* p) const noexcept { _mm_storeu_ps(p, v); }

    friend Float4 operator+(Float4 a, Float4 b) noexcept { return { _mm_add_ps(a.v, b.v) }; }
    friend Float4 operator-(Float4 a, Float4 b) noexcept { return { _mm_sub_ps(a.v, b.v) }; }
    friend Float4 operator*(Float4 a, Float4 b) noexcept { return { _mm_mul_ps(a.v, b.v) }; }

    /** x < low ? low : (high < x ? high : x), lane by lane (for numbers; a NaN lane gives low). */
    friend Float4 clamp(Float4 x, Float4 low, Float4 high) noexcept
    {
        return { _mm_min_ps(_mm_max_ps(x.v, low.v), high.v) };
    }

    /** Each lane minus its truncation towards zero: (x − (float) (int) x). */
    Float4 fractionalPart() const noexcept { return { _mm_sub_ps(v, _mm_cvtepi32_ps(_mm_cvttps_epi32(v))) }; }

    /** Whether low <= x <= high in every lane (false where x is not a number). */
    static bool allWithin(Float4 x, Float4 low, Float4 high) noexcept
    {
        return _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(x.v, low.v), _mm_cmple_ps(x.v, high.v))) == 15;
    }

    /** Lanes 0 and 1 of a, then lanes 0 and 1 of b. */
    static Float4 lowHalves(Float4 a, Float4 b) noexcept { return { _mm_movelh_ps(a.v, b.v) }; }

    /** Each lane kept bit for bit where it is a finite number, else +0. */
    Float4 finiteOrZero() const noexcept
    {
        const auto magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
        return { _mm_and_ps(v, _mm_cmple_ps(magnitude, _mm_set1_ps(3.40282347e+38f))) };
    }

    /** For lane i, with k = index[i] truncated towards zero: first = pairs[2k], second = pairs[2k + 1]. */
    static void gatherPairs(const float* pairs, Float4 index, Float4& first, Float4& second) noexcept
    {
        const auto i = _mm_cvttps_epi32(index.v);
        const auto low = pairsOfLanes<0, 1>(pairs, i);  // first0 first1 second0 second1
        const auto high = pairsOfLanes<2, 3>(pairs, i); // first2 first3 second2 second3
        first.v = _mm_movelh_ps(low, high);
        second.v = _mm_movehl_ps(high, low);
    }

    /** gatherPairs() for a vector whose lanes 2 and 3 repeat lanes 0 and 1: half the loads. */
    static void gatherPairsMirrored(const float* pairs, Float4 index, Float4& first, Float4& second) noexcept
    {
        const auto low = pairsOfLanes<0, 1>(pairs, _mm_cvttps_epi32(index.v));
        first.v = _mm_movelh_ps(low, low);
        second.v = _mm_movehl_ps(low, low);
    }

    /** The pairs at the indices in lanes a and b, as first_a first_b second_a second_b. One 64-bit
        load per pair; _mm_loadl_epi64 allows any alignment. The index taken as unsigned and
        widened needs no sign extension, and scales by 8 inside the address. */
    template <int a, int b>
    static __m128 pairsOfLanes(const float* pairs, __m128i indices) noexcept
    {
        auto pair = [pairs](int k) {
            const auto offset = (size_t) (unsigned) k;
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + 2 * offset)));
        };
        return _mm_unpacklo_ps(pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(indices, a))),
                               pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(indices, b))));
    }
#else
    float v[4];

    static Float4 load(const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static Float4 fill(float x) noexcept { return { { x, x, x, x } }; }
    static Float4 of(float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    void store(float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    template <typename Op>
    static Float4 each(Float4 a, Float4 b, Op op) noexcept
    {
        return { { op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3]) } };
    }
    friend Float4 operator+(Float4 a, Float4 b) noexcept { return each(a, b, [](float x, float y) { return x + y; }); }
    friend Float4 operator-(Float4 a, Float4 b) noexcept { return each(a, b, [](float x, float y) { return x - y; }); }
    friend Float4 operator*(Float4 a, Float4 b) noexcept { return each(a, b, [](float x, float y) { return x * y; }); }

    friend Float4 clamp(Float4 x, Float4 low, Float4 high) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = x.v[i] < low.v[i] ? low.v[i] : (high.v[i] < x.v[i] ? high.v[i] : x.v[i]);
        return r;
    }

    static bool allWithin(Float4 x, Float4 low, Float4 high) noexcept
    {
        for (int i = 0; i < 4; ++i)
            if (! (low.v[i] <= x.v[i] && x.v[i] <= high.v[i]))
                return false;
        return true;
    }

    Float4 fractionalPart() const noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = v[i] - (float) (int) v[i];
        return r;
    }

    static Float4 lowHalves(Float4 a, Float4 b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }

    Float4 finiteOrZero() const noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = v[i] - v[i] == 0.0f ? v[i] : 0.0f;
        return r;
    }

    static void gatherPairs(const float* pairs, Float4 index, Float4& first, Float4& second) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto i = (int) index.v[k];
            first.v[k] = pairs[2 * i];
            second.v[k] = pairs[2 * i + 1];
        }
    }

    static void gatherPairsMirrored(const float* pairs, Float4 index, Float4& first, Float4& second) noexcept
    {
        gatherPairs(pairs, index, first, second);
    }
#endif

    /** Lane i of the result is lane i of `ifSet` where mask[i], else of `otherwise`. */
    static Float4 select(const bool (&mask)[4], Float4 ifSet, Float4 otherwise) noexcept
    {
#if VANTREL_FLOAT4_SSE2
        const auto bits = _mm_castsi128_ps(_mm_setr_epi32(-(int) mask[0], -(int) mask[1], -(int) mask[2], -(int) mask[3]));
        return { _mm_or_ps(_mm_and_ps(bits, ifSet.v), _mm_andnot_ps(bits, otherwise.v)) };
#else
        alignas(16) float a[4], b[4];
        ifSet.store(a);
        otherwise.store(b);
        for (int i = 0; i < 4; ++i)
            a[i] = mask[i] ? a[i] : b[i];
        return load(a);
#endif
    }
};

/** One float at p, or the four at p as a Float4: lets one template serve both. */
template <typename Sample>
Sample loadSamples(const float* p) noexcept;
template <>
inline float loadSamples<float>(const float* p) noexcept
{
    return *p;
}
template <>
inline Float4 loadSamples<Float4>(const float* p) noexcept
{
    return Float4::load(p);
}

/** Two-point interpolation between neighbouring samples of a line: `fraction` of the earlier one
    plus `rest` (1 − fraction) of the later one, in this order. One function for float and for
    Float4 (lane by lane), so the vector code computes exactly what the scalar code does. */
template <typename Sample>
inline Sample interpolate(Sample earlier, Sample later, Sample fraction, Sample rest) noexcept
{
    return fraction * earlier + rest * later;
}

} // namespace vantrel
