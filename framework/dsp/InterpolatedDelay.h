#pragma once

#include "framework/dsp/AudioComponent.h"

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

    /** Same as numSamples calls of processSample(): input[i] in, output[i] out. The two arrays
        must not overlap each other or this line. */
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
        reads (numSamples < bufferSize − samplesBack for each). */
    template <size_t numTaps>
    static void sumTaps(const Tap (&taps)[numTaps], float* sums, int numSamples) noexcept;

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
        return fraction * buffer[(size_t) prev] + (1.0f - fraction) * buffer[(size_t) pos];
    }

protected:
    /** A delay in samples limited to what the buffer holds: the read position must land inside
        the buffer after one wrap. */
    double limitedDelaySamples(double samples) const noexcept
    {
        if (! (samples >= 0.0))
            return 0.0;
        if (samples >= (double) bufferSize)
            return (double) (bufferSize > 0 ? bufferSize - 1 : 0);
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
        return fraction * buffer[(size_t) prev] + (1.0f - fraction) * buffer[(size_t) readIndex];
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

    double delaySamples = 1.0;
    std::vector<float> buffer;
    int readIndex = 0;
    int writeIndex = 0;
    int bufferSize = 0;
    double delayMs = 0.0;
};

} // namespace vantrel
