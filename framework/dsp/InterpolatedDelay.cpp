#include "framework/dsp/InterpolatedDelay.h"

#include "framework/dsp/Float4.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
// Far above any delay this product sets (500 ms at 768 kHz is 384000 samples); only keeps a
// nonsensical request from overflowing the conversion to int.
constexpr double largestBufferSize = 1 << 26;
} // namespace

InterpolatedDelay::InterpolatedDelay()
{
    reset();
}

void InterpolatedDelay::setMaximumDelay(double milliseconds)
{
    const auto wholeSamples = std::trunc(sampleRate / 1000.0 * milliseconds);
    const auto newSize = 10 + (int) std::clamp(wholeSamples, 0.0, largestBufferSize);
    if (newSize == bufferSize)
        return;

    buffer.assign((size_t) newSize, 0.0f);
    buffer.shrink_to_fit();
    readIndex = writeIndex = 0;
    bufferSize = newSize;
}

void InterpolatedDelay::setDelay(double milliseconds)
{
    placeRead(milliseconds, sampleRate / 1000.0);
}

void InterpolatedDelay::reset()
{
    readIndex = writeIndex = 0;
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    setDelay(delayMs);
}

} // namespace vantrel

namespace vantrel
{

namespace
{
// Runs of samples in which neither the read nor the write position wraps and every slot read
// holds a sample from before the run. The slots written may still be slots read earlier in the
// run (the write position trails the read position by the buffer's margin), so each run reads
// everything first and writes afterwards; each loop then touches the buffer one way only and
// vectorises. The arithmetic is exactly processSample()'s.

void readRun(const float* __restrict read, float* __restrict output, int length, float fraction) noexcept
{
    const auto rest = 1.0f - fraction;
    for (int i = 0; i < length; ++i)
        output[i] = fraction * read[i - 1] + rest * read[i];
}

inline int advance(int index, int by, int size) noexcept
{
    index += by;
    return index >= size ? index - size : index;
}
} // namespace

void InterpolatedDelay::processBlock(const float* input, float* output, int numSamples) noexcept
{
    if (delaySamples <= 0.0)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = input[i];
        return;
    }

    const auto whole = (int) delaySamples;
    const auto fraction = (float) (delaySamples - whole);
    auto* const data = buffer.data();

    while (numSamples > 0)
    {
        if (readIndex == 0 || whole == 0)
        {
            // The previous slot wraps to the end, or the slot read is the one written next:
            // one sample the plain way.
            *output++ = InterpolatedDelay::processSample(*input++);
            --numSamples;
            continue;
        }

        const auto length = std::min({ numSamples, whole, bufferSize - readIndex, bufferSize - writeIndex });
        readRun(data + readIndex, output, length, fraction);
        std::copy(input, input + length, data + writeIndex);
        readIndex = advance(readIndex, length, bufferSize);
        writeIndex = advance(writeIndex, length, bufferSize);
        input += length;
        output += length;
        numSamples -= length;
    }
}

void InterpolatedDelay::peekBlock(float* output, int numSamples) const noexcept
{
    if (delaySamples <= 0.0)
        return; // a pass-through line has nothing to give ahead of its input

    const auto whole = (int) delaySamples;
    const auto fraction = (float) (delaySamples - whole);
    const auto* const data = buffer.data();
    auto read = readIndex;

    while (numSamples > 0)
    {
        if (read == 0)
        {
            *output++ = fraction * data[bufferSize - 1] + (1.0f - fraction) * data[0];
            read = advance(read, 1, bufferSize);
            --numSamples;
            continue;
        }
        const auto length = std::min(numSamples, bufferSize - read);
        readRun(data + read, output, length, fraction);
        read = advance(read, length, bufferSize);
        output += length;
        numSamples -= length;
    }
}

void InterpolatedDelay::writeBlock(const float* input, int numSamples) noexcept
{
    if (delaySamples <= 0.0)
        return;

    while (numSamples > 0)
    {
        const auto length = std::min(numSamples, bufferSize - writeIndex);
        std::copy(input, input + length, buffer.data() + writeIndex);
        writeIndex = advance(writeIndex, length, bufferSize);
        readIndex = advance(readIndex, length, bufferSize);
        input += length;
        numSamples -= length;
    }
}

template <size_t numTaps>
void InterpolatedDelay::sumTaps(const Tap (&taps)[numTaps], float* sums, int numSamples) noexcept
{
    // Position each tap reads for the first sample of the block: one past that sample, samplesBack back.
    int pos[numTaps];
    for (size_t k = 0; k < numTaps; ++k)
    {
        const auto& line = *taps[k].line;
        pos[k] = line.writeIndex - numSamples + 1 - taps[k].samplesBack;
        while (pos[k] < 0)
            pos[k] += line.bufferSize;
    }

    while (numSamples > 0)
    {
        // The longest run in which no tap reads across the end of its buffer.
        auto length = numSamples;
        for (size_t k = 0; k < numTaps; ++k)
            length = std::min(length, pos[k] == 0 ? 1 : taps[k].line->bufferSize - pos[k]);

        if (length == 1)
        {
            auto sum = 0.0f;
            for (size_t k = 0; k < numTaps; ++k)
            {
                const auto* data = taps[k].line->buffer.data();
                const auto previous = pos[k] == 0 ? taps[k].line->bufferSize - 1 : pos[k] - 1;
                const auto value = (taps[k].fraction * data[previous] + (1.0f - taps[k].fraction) * data[pos[k]]) * taps[k].gain;
                sum = k == 0 ? value : sum + value;
            }
            *sums = sum;
        }
        else
        {
            const float* read[numTaps];
            float fraction[numTaps], rest[numTaps], gain[numTaps];
            Float4 fraction4[numTaps], rest4[numTaps], gain4[numTaps];
            for (size_t k = 0; k < numTaps; ++k)
            {
                read[k] = taps[k].line->buffer.data() + pos[k];
                fraction[k] = taps[k].fraction;
                rest[k] = 1.0f - taps[k].fraction;
                gain[k] = taps[k].gain;
                fraction4[k] = Float4::fill(fraction[k]);
                rest4[k] = Float4::fill(rest[k]);
                gain4[k] = Float4::fill(gain[k]);
            }
            // Four samples at a time, each lane doing what the plain loop below does.
            int i = 0;
            for (; i + 4 <= length; i += 4)
            {
                auto sum = (fraction4[0] * Float4::load(read[0] + i - 1) + rest4[0] * Float4::load(read[0] + i)) * gain4[0];
                for (size_t k = 1; k < numTaps; ++k)
                    sum = sum + (fraction4[k] * Float4::load(read[k] + i - 1) + rest4[k] * Float4::load(read[k] + i)) * gain4[k];
                sum.store(sums + i);
            }
            for (; i < length; ++i)
            {
                auto sum = (fraction[0] * read[0][i - 1] + rest[0] * read[0][i]) * gain[0];
                for (size_t k = 1; k < numTaps; ++k)
                    sum = sum + (fraction[k] * read[k][i - 1] + rest[k] * read[k][i]) * gain[k];
                sums[i] = sum;
            }
        }

        for (size_t k = 0; k < numTaps; ++k)
            pos[k] = advance(pos[k], length, taps[k].line->bufferSize);
        sums += length;
        numSamples -= length;
    }
}

template void InterpolatedDelay::sumTaps<7>(const Tap (&)[7], float*, int) noexcept;

} // namespace vantrel
