#pragma once

#include "framework/dsp/AudioComponent.h"
#include "framework/dsp/Float4.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vantrel
{

/** Circular delay line with a fractional, linearly interpolated read position.

    Use on one thread: setSampleRate(), setMaximumDelay(), setDelay() and reset() size and
    place it; processSample() then runs once per sample and never allocates.
*/
class InterpolatedDelay : public AudioComponent
{
public:
    InterpolatedDelay();
    ~InterpolatedDelay() override = default;

    /** Delays one sample by the current delay; with a delay of 0 samples the input passes
        through and nothing is recorded. */
    float processSample(float input) override
    {
        if (delaySamples <= 0.0)
            return input;

        const auto y = readInterpolated();
        write(input);
        return y;
    }

    /** Sizes the buffer for delays up to `milliseconds` (plus a 10-sample margin) at the current
        sample rate. Allocates, so call it while preparing, never on the audio path. An unchanged
        size keeps contents and positions. */
    void setMaximumDelay(double milliseconds);

    /** Sets the delay (ms) and moves the read position; the stored audio stays. Delays the buffer
        cannot hold are limited to its length. Cheap enough to call once per sample. */
    void setDelay(double milliseconds);

    /** Clears the buffer, restarts both positions and re-applies the last delay. */
    void reset();

    /** Same as numSamples calls of InterpolatedDelay::processSample(): input[i] in, output[i]
        out. The two arrays must not overlap each other or this line. A plain delay only:
        AllpassFilterDelay has its own. */
    void processBlock(const float* input, float* output, int numSamples) noexcept;

    /** The next numSamples outputs, without recording anything; writeBlock() then records the
        matching inputs. Together they equal processBlock() as long as numSamples does not exceed
        the whole-sample part of the delay, so the outputs can feed back into the inputs. The
        delay must be positive. */
    void peekBlock(float* output, int numSamples) const noexcept;
    void writeBlock(const float* input, int numSamples) noexcept;

    /** An output tap for sumTaps(): a place inside a line and its gain. */
    struct Tap
    {
        const InterpolatedDelay* line;
        int samplesBack;
        float fraction;
        float gain; // a negative gain subtracts the tap
    };

    /** For each of the last numSamples samples recorded in the taps' lines, the sum of the taps'
        values just after that sample was written: tapAt(samplesBack, fraction) × gain, added in
        the order given, into sums[i]. Exact only while the block has not overwritten what a tap
        reads (numSamples < bufferSize − samplesBack for each). Any number of taps: the owner's
        count is the template's. */
    template <size_t numTaps>
    static void sumTaps(const Tap (&taps)[numTaps], float* sums, int numSamples) noexcept;

    /** Taps made ready for sumTaps() once, for an owner that sums the same taps block after
        block: their weights in the forms the loops take, so a block pays only for its samples. */
    template <size_t numTaps>
    class PreparedTaps
    {
    public:
        void prepare(const Tap (&taps)[numTaps]) noexcept;

    private:
        friend class InterpolatedDelay;
        const InterpolatedDelay* line[numTaps] {};
        int samplesBack[numTaps] {};
        float fraction[numTaps] {}, rest[numTaps] {}, gain[numTaps] {};
        Float4 fraction4[numTaps] {}, rest4[numTaps] {}, gain4[numTaps] {};
    };

    /** sumTaps() of taps prepared beforehand. */
    template <size_t numTaps>
    static void sumTaps(const PreparedTaps<numTaps>& taps, float* sums, int numSamples) noexcept;

    /** The sums sumTaps() will give once the next numSamples samples are recorded, worked out
        before they are: exact while every tap reads only what is recorded already
        (numSamples < samplesBack for each). */
    template <size_t numTaps>
    static void sumTapsAhead(const PreparedTaps<numTaps>& taps, float* sums, int numSamples) noexcept;

    double getDelaySamples() const noexcept { return delaySamples; }
    int getBufferSize() const noexcept { return bufferSize; }

    /** Interpolated value `samplesBack` samples before the write position, blended with the one
        before it by `fraction` (an output tap inside the line). */
    float tapAt(int samplesBack, float fraction) const noexcept
    {
        auto pos = writeIndex - samplesBack;
        if (pos < 0)
            pos += bufferSize;
        const auto prev = pos == 0 ? bufferSize - 1 : pos - 1;
        return interpolate(buffer[(size_t) prev], buffer[(size_t) pos], fraction, 1.0f - fraction);
    }

protected:
    /** The sums for numSamples samples, the first of which is recorded `firstBack` samples
        before the write position (numSamples after a block, 0 ahead of it). */
    template <size_t numTaps>
    static void sumTapsFrom(const PreparedTaps<numTaps>& taps, float* sums, int numSamples, int firstBack) noexcept;

    /** A delay in samples limited to what the line was sized for (its capacity, never more than
        the buffer holds). */
    double limitedDelaySamples(double samples) const noexcept
    {
        if (! (samples >= 0.0))
            return 0.0;
        if (samples >= (double) capacity)
            return (double) (capacity > 0 ? capacity - 1 : 0);
        return samples;
    }

    /** The delay part of setDelay(): stores the delay and moves the read position. */
    void placeRead(double milliseconds, double samplesPerMs) noexcept
    {
        delayMs = milliseconds;
        delaySamples = limitedDelaySamples(samplesPerMs * milliseconds);

        readIndex = writeIndex - (int) delaySamples;
        if (readIndex < 0)
            readIndex += bufferSize;
    }

    /** The value at the read position, interpolated with the sample before it. */
    float readInterpolated() const noexcept
    {
        const auto whole = (int) delaySamples;
        const auto fraction = (float) (delaySamples - whole);
        const auto prev = readIndex == 0 ? bufferSize - 1 : readIndex - 1;
        return interpolate(buffer[(size_t) prev], buffer[(size_t) readIndex], fraction, 1.0f - fraction);
    }

    /** Stores one sample and advances both positions. */
    void write(float value) noexcept
    {
        buffer[(size_t) writeIndex] = value;
        if (++writeIndex >= bufferSize)
            writeIndex = 0;
        if (++readIndex >= bufferSize)
            readIndex = 0;
    }

    /** A position moved on by `by` (at most size) and wrapped once. */
    static int advance(int index, int by, int size) noexcept
    {
        index += by;
        return index >= size ? index - size : index;
    }

    /** A block processed as numSamples calls of `sample(x)` would: in runs in which neither
        position wraps and every slot read holds a sample from before the run, given to
        `run(read, write, input, output, length, fraction)` (read at the read position, write at
        the write position, at a fixed delay), and one sample at a time through `sample` where no
        run can start. Both positions end where the samples one by one leave them. */
    template <typename Run, typename Sample>
    void processInRuns(const float* input, float* output, int numSamples, Run&& run, Sample&& sample) noexcept
    {
        const auto whole = (int) delaySamples;
        const auto fraction = (float) (delaySamples - whole);
        auto* const data = buffer.data();

        while (numSamples > 0)
        {
            if (readIndex == 0 || whole == 0)
            {
                // The previous slot wraps to the end, or the slot read is the one written next.
                *output++ = sample(*input++);
                --numSamples;
                continue;
            }

            const auto length = std::min({ numSamples, whole, bufferSize - readIndex, bufferSize - writeIndex });
            run(data + readIndex, data + writeIndex, input, output, length, fraction);
            readIndex = advance(readIndex, length, bufferSize);
            writeIndex = advance(writeIndex, length, bufferSize);
            input += length;
            output += length;
            numSamples -= length;
        }
    }

    double delaySamples = 1.0;
    std::vector<float> buffer;
    int readIndex = 0;
    int writeIndex = 0;
    int bufferSize = 0;
    int capacity = 0; // slots setMaximumDelay() asked for; delays are limited to it
    // A block of samples is cut where a position wraps; a buffer at least this long wraps seldom.
    static constexpr int shortestBuffer = 1024;
    double delayMs = 0.0;
};

/** The output taps' interpolated values at sample i of a run, each times its gain, summed in
    order: earlier[k] and later[k] point at the two samples tap k blends for the run's first
    sample (InterpolatedDelay::sumTaps()). */
template <typename Sample, size_t numTaps>
Sample sumOfTapsAt(const float* const (&earlier)[numTaps], const float* const (&later)[numTaps],
                   const Sample (&fraction)[numTaps], const Sample (&rest)[numTaps], const Sample (&gain)[numTaps],
                   int i) noexcept
{
    auto sum = interpolate(loadSamples<Sample>(earlier[0] + i), loadSamples<Sample>(later[0] + i), fraction[0], rest[0])
               * gain[0];
    for (size_t k = 1; k < numTaps; ++k)
        sum = sum
              + interpolate(loadSamples<Sample>(earlier[k] + i), loadSamples<Sample>(later[k] + i), fraction[k], rest[k])
                    * gain[k];
    return sum;
}

template <size_t numTaps>
void InterpolatedDelay::PreparedTaps<numTaps>::prepare(const Tap (&taps)[numTaps]) noexcept
{
    for (size_t k = 0; k < numTaps; ++k)
    {
        line[k] = taps[k].line;
        samplesBack[k] = taps[k].samplesBack;
        fraction[k] = taps[k].fraction;
        rest[k] = 1.0f - taps[k].fraction;
        gain[k] = taps[k].gain;
        fraction4[k] = Float4::fill(fraction[k]);
        rest4[k] = Float4::fill(rest[k]);
        gain4[k] = Float4::fill(gain[k]);
    }
}

template <size_t numTaps>
void InterpolatedDelay::sumTaps(const Tap (&taps)[numTaps], float* sums, int numSamples) noexcept
{
    PreparedTaps<numTaps> prepared;
    prepared.prepare(taps);
    sumTaps(prepared, sums, numSamples);
}

template <size_t numTaps>
void InterpolatedDelay::sumTaps(const PreparedTaps<numTaps>& taps, float* sums, int numSamples) noexcept
{
    sumTapsFrom(taps, sums, numSamples, numSamples);
}

template <size_t numTaps>
void InterpolatedDelay::sumTapsAhead(const PreparedTaps<numTaps>& taps, float* sums, int numSamples) noexcept
{
    sumTapsFrom(taps, sums, numSamples, 0);
}

template <size_t numTaps>
void InterpolatedDelay::sumTapsFrom(const PreparedTaps<numTaps>& taps, float* sums, int numSamples,
                                    int firstBack) noexcept
{
    // Position each tap reads for the first sample of the block: one past that sample, samplesBack back.
    int pos[numTaps];
    for (size_t k = 0; k < numTaps; ++k)
    {
        const auto& line = *taps.line[k];
        pos[k] = line.writeIndex - firstBack + 1 - taps.samplesBack[k];
        while (pos[k] < 0)
            pos[k] += line.bufferSize;
    }

    while (numSamples > 0)
    {
        // The longest run in which no tap reads across the end of its buffer; a tap at the start
        // of its buffer blends with the buffer's last slot, for one sample.
        auto length = numSamples;
        const float* earlier[numTaps];
        const float* later[numTaps];
        for (size_t k = 0; k < numTaps; ++k)
        {
            const auto& line = *taps.line[k];
            length = std::min(length, pos[k] == 0 ? 1 : line.bufferSize - pos[k]);
            later[k] = line.buffer.data() + pos[k];
            earlier[k] = pos[k] == 0 ? line.buffer.data() + line.bufferSize - 1 : later[k] - 1;
        }

        // Four samples at a time, each lane doing what the plain loop after it does.
        int i = 0;
        for (; i + 4 <= length; i += 4)
            sumOfTapsAt(earlier, later, taps.fraction4, taps.rest4, taps.gain4, i).store(sums + i);
        for (; i < length; ++i)
            sums[i] = sumOfTapsAt(earlier, later, taps.fraction, taps.rest, taps.gain, i);

        for (size_t k = 0; k < numTaps; ++k)
            pos[k] = advance(pos[k], length, taps.line[k]->bufferSize);
        sums += length;
        numSamples -= length;
    }
}

} // namespace vantrel
