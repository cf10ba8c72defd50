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

// Runs of samples in which neither the read nor the write position wraps and every slot read
// holds a sample from before the run. The slots written may still be slots read earlier in the
// run (the write position trails the read position by the buffer's margin), so each run reads
// everything first and writes afterwards; each loop then touches the buffer one way only and
// vectorises. The arithmetic is exactly processSample()'s.
void readRun(const float* __restrict read, float* __restrict output, int length, float fraction) noexcept
{
    const auto rest = 1.0f - fraction;
    for (int i = 0; i < length; ++i)
        output[i] = interpolate(read[i - 1], read[i], fraction, rest);
}
} // namespace

InterpolatedDelay::InterpolatedDelay()
{
    reset();
}

void InterpolatedDelay::setMaximumDelay(double milliseconds)
{
    const auto wholeSamples = std::trunc(sampleRate / 1000.0 * milliseconds);
    const auto newCapacity = 10 + (int) std::clamp(wholeSamples, 0.0, largestBufferSize);
    if (newCapacity == capacity)
        return;

    // The slots beyond the capacity change no sample; they make the block loops' wraps rare.
    const auto newSize = std::max(newCapacity, shortestBuffer);
    buffer.assign((size_t) newSize, 0.0f);
    buffer.shrink_to_fit();
    readIndex = writeIndex = 0;
    bufferSize = newSize;
    capacity = newCapacity;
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

void InterpolatedDelay::processBlock(const float* input, float* output, int numSamples) noexcept
{
    if (delaySamples <= 0.0)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = input[i];
        return;
    }

    processInRuns(
        input, output, numSamples,
        [](const float* read, float* write, const float* in, float* out, int length, float fraction) {
            readRun(read, out, length, fraction);
            std::copy(in, in + length, write);
        },
        [this](float x) { return InterpolatedDelay::processSample(x); });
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
            *output++ = interpolate(data[bufferSize - 1], data[0], fraction, 1.0f - fraction);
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

} // namespace vantrel
