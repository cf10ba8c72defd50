#include "framework/dsp/AllpassFilterDelay.h"

#include "framework/dsp/Float4.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
// A run in which no position wraps and every slot read holds a sample from before the run (see
// InterpolatedDelay.cpp). The modulated all-pass reads the delayed values first (in output), then
// writeRun() writes v and forms the output.
void writeRun(float* __restrict write, const float* __restrict input, float* __restrict output, int length,
              float g) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto delayed = output[i];
        const auto v = input[i] + g * delayed;
        write[i] = v;
        output[i] = delayed - g * v;
    }
}

// The fixed all-pass reads and writes in one pass, four samples at a time. Same samples as one by
// one: a slot that sample i reads is written, if at all in the run, by a later sample (the run is
// no longer than the whole delay), and each group of four reads before it writes.
void allpassRun(const float* read, float* write, const float* input, float* output, int length, float fraction,
                float g) noexcept
{
    const auto rest = 1.0f - fraction;
    int i = 0;
    const auto f4 = Float4::fill(fraction), rest4 = Float4::fill(rest), g4 = Float4::fill(g);
    for (; i + 4 <= length; i += 4)
    {
        const auto delayed = interpolate(Float4::load(read + i - 1), Float4::load(read + i), f4, rest4);
        const auto v = Float4::load(input + i) + g4 * delayed;
        v.store(write + i);
        (delayed - g4 * v).store(output + i);
    }
    for (; i < length; ++i)
    {
        const auto delayed = interpolate(read[i - 1], read[i], fraction, rest);
        const auto v = input[i] + g * delayed;
        write[i] = v;
        output[i] = delayed - g * v;
    }
}
} // namespace

void AllpassFilterDelay::processBlock(const float* input, float* output, int numSamples) noexcept
{
    processInRuns(
        input, output, numSamples,
        [g = coefficient](const float* read, float* write, const float* in, float* out, int length, float fraction) {
            allpassRun(read, write, in, out, length, fraction, g);
        },
        [this](float x) { return AllpassFilterDelay::processSample(x); });
}

void AllpassFilterDelay::processModulatedBlock(const float* input, float* output, const float* extraMs,
                                               double baseMs, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto samplesPerMs = sampleRate / 1000.0;

    // The modulation only lengthens the delay, so no sample of a run shorter than the base delay
    // reads a slot the same run writes: each run reads all its delayed values first, then writes.
    const auto shortest = std::max(1, (int) (samplesPerMs * baseMs));
    while (numSamples > 0)
    {
        const auto length = std::min({ numSamples, shortest, maxRunLength });
        processModulatedRun(input, output, extraMs, baseMs, samplesPerMs, length);
        input += length;
        output += length;
        extraMs += length;
        numSamples -= length;
    }
}

AllpassFilterDelay::ReadsPlaced AllpassFilterDelay::placeReads(const float* extraMs, double baseMs, double samplesPerMs,
                                                               int length, int* whole, float* fraction) const noexcept
{
    int i = 0;
    auto longest = 0.0;
#if VANTREL_FLOAT4_SSE2
    // Two samples at a time in double lanes: limitedDelaySamples() as max(·, 0) (a NaN gives 0)
    // and a select at the capacity, then the whole part and the fraction.
    const auto base = _mm_set1_pd(baseMs), scale = _mm_set1_pd(samplesPerMs), zero = _mm_setzero_pd();
    const auto size = _mm_set1_pd((double) capacity);
    const auto last = _mm_set1_pd((double) (capacity > 0 ? capacity - 1 : 0));
    auto longestPair = zero;
    for (; i + 2 <= length; i += 2)
    {
        // Two floats as one 64-bit load: _mm_loadl_epi64 and _mm_storel_epi64 allow any alignment.
        const auto extra = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(extraMs + i))));
        auto samples = _mm_max_pd(_mm_mul_pd(scale, _mm_add_pd(base, extra)), zero);
        const auto beyond = _mm_cmpge_pd(samples, size);
        samples = _mm_or_pd(_mm_and_pd(beyond, last), _mm_andnot_pd(beyond, samples));
        longestPair = _mm_max_pd(longestPair, samples);
        const auto wholeParts = _mm_cvttpd_epi32(samples);
        const auto fractions = _mm_cvtpd_ps(_mm_sub_pd(samples, _mm_cvtepi32_pd(wholeParts)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(whole + i), wholeParts);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(fraction + i), _mm_castps_si128(fractions));
    }
    longest = std::max(_mm_cvtsd_f64(longestPair), _mm_cvtsd_f64(_mm_unpackhi_pd(longestPair, longestPair)));
#endif
    for (; i < length; ++i)
    {
        const auto samples = limitedDelaySamples(samplesPerMs * (baseMs + extraMs[i]));
        longest = std::max(longest, samples);
        whole[i] = (int) samples;
        fraction[i] = (float) (samples - whole[i]);
    }
    return { limitedDelaySamples(samplesPerMs * (baseMs + extraMs[length - 1])), (int) longest };
}

void AllpassFilterDelay::processModulatedRun(const float* input, float* output, const float* extraMs, double baseMs,
                                             double samplesPerMs, int length) noexcept
{
    // Where each sample reads: placeRead() for every sample, kept as whole samples and fraction.
    alignas(16) int whole[maxRunLength];
    alignas(16) float fraction[maxRunLength];
    const auto placed = placeReads(extraMs, baseMs, samplesPerMs, length, whole, fraction);

    const auto* const data = buffer.data();
    const auto size = bufferSize;
    if (writeIndex + length <= size && writeIndex - placed.longestWhole >= 1)
    {
        // Neither the write position nor any read (or the slot before it) wraps in this run.
        const auto* const written = data + writeIndex;
        for (int i = 0; i < length; ++i)
        {
            const auto* const read = written + i - whole[i];
            output[i] = interpolate(read[-1], read[0], fraction[i], 1.0f - fraction[i]);
        }
    }
    else
    {
        auto write = writeIndex;
        for (int i = 0; i < length; ++i)
        {
            auto read = write - whole[i];
            if (read < 0)
                read += size;
            const auto prev = read == 0 ? size - 1 : read - 1;
            output[i] = interpolate(data[prev], data[read], fraction[i], 1.0f - fraction[i]);
            write = write + 1 >= size ? 0 : write + 1;
        }
    }

    // Then v = x + g·delayed into the line and y = delayed − g·v out, in runs that do not wrap.
    for (int done = 0; done < length;)
    {
        const auto run = std::min(length - done, bufferSize - writeIndex);
        writeRun(buffer.data() + writeIndex, input + done, output + done, run, coefficient);
        writeIndex = advance(writeIndex, run, bufferSize);
        done += run;
    }

    // The state placeRead() and write() leave after the last sample.
    delayMs = baseMs + extraMs[length - 1];
    delaySamples = placed.lastDelaySamples;
    readIndex = writeIndex - whole[length - 1];
    if (readIndex < 0)
        readIndex += bufferSize;
}

} // namespace vantrel
