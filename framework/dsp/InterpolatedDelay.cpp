#include "framework/dsp/InterpolatedDelay.h"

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
    gain = std::pow(10.0f, gainDb / 20.0f);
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

void readRun(const float* __restrict read, float* __restrict output, int length, float fraction, float gain) noexcept
{
    const auto rest = 1.0f - fraction;
    for (int i = 0; i < length; ++i)
        output[i] = (fraction * read[i - 1] + rest * read[i]) * gain;
}

template <InterpolatedDelay::TapMode mode>
void tapRun(const float* __restrict read, float* __restrict sums, int length, float fraction, float tapGain) noexcept
{
    const auto rest = 1.0f - fraction;
    for (int i = 0; i < length; ++i)
    {
        const auto value = (fraction * read[i - 1] + rest * read[i]) * tapGain;
        if constexpr (mode == InterpolatedDelay::TapMode::assign)
            sums[i] = value;
        else if constexpr (mode == InterpolatedDelay::TapMode::add)
            sums[i] = sums[i] + value;
        else
            sums[i] = sums[i] - value;
    }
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
            output[i] = input[i] * gain;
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
        readRun(data + readIndex, output, length, fraction, gain);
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
            *output++ = (fraction * data[bufferSize - 1] + (1.0f - fraction) * data[0]) * gain;
            read = advance(read, 1, bufferSize);
            --numSamples;
            continue;
        }
        const auto length = std::min(numSamples, bufferSize - read);
        readRun(data + read, output, length, fraction, gain);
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

void InterpolatedDelay::accumulateTap(int samplesBack, float fraction, float tapGain, TapMode mode, float* sums,
                                      int numSamples) const noexcept
{
    // Position read for the first sample of the block: one past that sample, samplesBack back.
    auto pos = writeIndex - numSamples + 1 - samplesBack;
    while (pos < 0)
        pos += bufferSize;

    const auto* const data = buffer.data();
    while (numSamples > 0)
    {
        int length;
        if (pos == 0)
        {
            const auto value = (fraction * data[bufferSize - 1] + (1.0f - fraction) * data[0]) * tapGain;
            *sums = mode == TapMode::assign ? value : mode == TapMode::add ? *sums + value : *sums - value;
            length = 1;
        }
        else
        {
            length = std::min(numSamples, bufferSize - pos);
            switch (mode)
            {
                case TapMode::assign: tapRun<TapMode::assign>(data + pos, sums, length, fraction, tapGain); break;
                case TapMode::add: tapRun<TapMode::add>(data + pos, sums, length, fraction, tapGain); break;
                case TapMode::subtract: tapRun<TapMode::subtract>(data + pos, sums, length, fraction, tapGain); break;
            }
        }
        pos = advance(pos, length, bufferSize);
        sums += length;
        numSamples -= length;
    }
}

} // namespace vantrel
