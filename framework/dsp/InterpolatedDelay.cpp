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
    delayMs = milliseconds;
    delaySamples = sampleRate / 1000.0 * milliseconds;

    // The read position must land inside the buffer after one wrap.
    if (! (delaySamples >= 0.0))
        delaySamples = 0.0;
    else if (delaySamples >= (double) bufferSize)
        delaySamples = (double) std::max(bufferSize - 1, 0);

    readIndex = writeIndex - (int) delaySamples;
    if (readIndex < 0)
        readIndex += bufferSize;
}

void InterpolatedDelay::reset()
{
    readIndex = writeIndex = 0;
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    setDelay(delayMs);
}

} // namespace vantrel
