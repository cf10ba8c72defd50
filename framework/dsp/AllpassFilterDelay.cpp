#include "framework/dsp/AllpassFilterDelay.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
// A run in which no position wraps and every slot read holds a sample from before the run (see
// InterpolatedDelay.cpp): the delayed values are read first, then v is written and the output
// formed, so each loop touches the buffer one way only and vectorises.
void readRun(const float* __restrict read, float* __restrict delayed, int length, float fraction) noexcept
{
    const auto rest = 1.0f - fraction;
    for (int i = 0; i < length; ++i)
        delayed[i] = fraction * read[i - 1] + rest * read[i];
}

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

inline int advance(int index, int by, int size) noexcept
{
    index += by;
    return index >= size ? index - size : index;
}
} // namespace

void AllpassFilterDelay::processBlock(const float* input, float* output, int numSamples) noexcept
{
    const auto whole = (int) delaySamples;
    const auto fraction = (float) (delaySamples - whole);
    auto* const data = buffer.data();

    while (numSamples > 0)
    {
        if (readIndex == 0 || whole == 0)
        {
            *output++ = AllpassFilterDelay::processSample(*input++);
            --numSamples;
            continue;
        }

        const auto length = std::min({ numSamples, whole, bufferSize - readIndex, bufferSize - writeIndex });
        readRun(data + readIndex, output, length, fraction);
        writeRun(data + writeIndex, input, output, length, coefficient);
        readIndex = advance(readIndex, length, bufferSize);
        writeIndex = advance(writeIndex, length, bufferSize);
        input += length;
        output += length;
        numSamples -= length;
    }
}

void AllpassFilterDelay::processModulatedBlock(const float* input, float* output, const float* extraMs,
                                               double baseMs, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    gain = std::pow(10.0f, gainDb / 20.0f); // what every setDelay() would store
    const auto samplesPerMs = sampleRate / 1000.0;
    const auto g = coefficient;
    auto* const data = buffer.data();
    const auto size = bufferSize;
    auto write = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        writeIndex = write;
        placeRead(baseMs + extraMs[i], samplesPerMs);
        const auto whole = (int) delaySamples;
        const auto fraction = (float) (delaySamples - whole);
        const auto read = readIndex;
        const auto prev = read == 0 ? size - 1 : read - 1;
        const auto delayed = fraction * data[prev] + (1.0f - fraction) * data[read];
        const auto v = input[i] + g * delayed;
        data[write] = v;
        write = write + 1 >= size ? 0 : write + 1;
        output[i] = delayed - g * v;
    }

    writeIndex = write;
    readIndex = readIndex + 1 >= size ? 0 : readIndex + 1;
}

} // namespace vantrel
