/*
 * Collects per-channel sample magnitudes on the audio thread and hands each full block to a
 * message-thread timer through the `ready` flag. pushSamples() copies a finished block into the
 * published buffers only when the timer has cleared `ready`. timerCallback() then turns that block
 * into smoothed peaks (and optional RMS), calls the listeners last to first, and clears `ready`
 * for the next block. The timer runs only between the first addListener() and the removal of the
 * last listener.
 */
#include "framework/core/LevelMeter.h"

#include "framework/core/ReverseListenerList.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

double LevelMeter::LevelFollower::coefficientFor(double milliseconds) const
{
    if (milliseconds <= 0.0)
        return 0.0; // the limit of the law: an instant response
    // The level closes all but `point` of the gap to a new input within the given time.
    const auto point = useTimeConstant ? 0.368 : 0.1;
    // Worked example: rate 24 and 20 ms give 0.48 updates, ln(0.368)/0.48 ≈ -2.08, so the
    // coefficient is about 0.125 and the level keeps an eighth of the gap per update.
    return std::exp(std::log(point) / (rate * milliseconds * 0.001));
}

void LevelMeter::LevelFollower::setTimes(double attackMs, double releaseMs)
{
    attackCoefficient = coefficientFor(attackMs);
    releaseCoefficient = coefficientFor(releaseMs);
}

double LevelMeter::LevelFollower::process(float x)
{
    const auto a = (double) std::abs(x);
    const auto c = level < a ? attackCoefficient : releaseCoefficient;
    // One-pole step toward |x|, and a coefficient of 0 jumps straight to it. From 0.5 to 0 with c
    // ≈ 0.125, the level falls to about 0.062 in one update.
    level = (level - a) * c + a;

    if (! outputDecibels)
        return level;
    return toDecibels(level);
}

//==============================================================================
LevelMeter::LevelMeter(const juce::String& meterName) : name(meterName)
{
    // An instant attack (coefficient 0) and a 20 ms release.
    for (auto& follower : followers)
        follower.setTimes(0.0, 20.0);

    publishedBuffer.clear();
    collectBuffer.clear();
    // The channel pointers are taken once here, so pushSamples() and timerCallback() never ask the
    // buffers for them again.
    for (int channel = 0; channel < 2; ++channel)
    {
        collect[channel] = collectBuffer.getWritePointer(channel);
        published[channel] = publishedBuffer.getWritePointer(channel);
    }
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::addListener(Listener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
    if (! isTimerRunning())
        startTimer(1000 / refreshRate);
}

void LevelMeter::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
    if (listeners.isEmpty())
        stopTimer();
}

namespace
{
void storeMagnitudes(const float* __restrict from, float* __restrict to, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        to[i] = std::abs(from[i]);
}
} // namespace

// In runs up to the end of the block being collected, each one vector loop per channel.
void LevelMeter::pushSamples(const float* channel0, const float* channel1, int numSamples) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        // A full block is published only at the start of the next loop pass. A call that ends
        // exactly on a block boundary leaves that block waiting for the next call.
        if (writeIndex == blockSize)
        {
            // If the timer has not read the previous block, this block is dropped. writeIndex is
            // still reset, so collection goes on.
            if (! ready.load(std::memory_order_acquire))
            {
                juce::FloatVectorOperations::copy(published[0], collect[0], blockSize);
                juce::FloatVectorOperations::copy(published[1], collect[1], blockSize);
                ready.exchange(true, std::memory_order_release);
            }
            writeIndex = 0;
        }

        const auto run = std::min(numSamples - i, blockSize - writeIndex);
        storeMagnitudes(channel0 + i, collect[0] + writeIndex, run);
        storeMagnitudes(channel1 + i, collect[1] + writeIndex, run);
        writeIndex += run;
        i += run;
    }
}

namespace
{
float magnitude(const float* samples, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = juce::jmax(peak, std::abs(samples[i]));
    return peak;
}

float rootMeanSquare(const float* samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * (double) samples[i];
    return (float) std::sqrt(sum / count);
}
} // namespace

void LevelMeter::timerCallback()
{
    if (! ready.load(std::memory_order_acquire))
        return;

    if (sendPeaks)
    {
        // The published samples are already magnitudes, so magnitude() is their plain maximum.
        const auto smooth1 = (float) followers[1].process(magnitude(published[1], blockSize));
        const auto smooth0 = (float) followers[0].process(magnitude(published[0], blockSize));
        callLastToFirst(listeners, [=](Listener& l) { l.levelsChanged(smooth0, smooth1); });
    }

    if (sendRms)
    {
        const auto rms1 = rootMeanSquare(published[1], blockSize);
        const auto rms0 = rootMeanSquare(published[0], blockSize);
        callLastToFirst(listeners, [=](Listener& l) { l.rmsLevelsChanged(rms0, rms1); });
    }

    // A release store, so the timer's reads of `published` come before the audio thread's acquire
    // sees the flag clear and overwrites the buffers.
    ready.exchange(false, std::memory_order_release);
}

} // namespace vantrel
