#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>

namespace vantrel
{

/**
    Carries levels from the audio thread to the screen. The audio thread hands over blocks of
    `blockSize` samples per channel with pushSamples(); a message-thread timer (41 ms) turns each
    published block into smoothed peak levels (and optionally RMS) and tells the listeners.
    The meter is no component; other controls show the levels. The timer runs only while the
    meter has listeners (an open editor), so a processor without one starts no timer.

    Hand-off: the audio thread owns `collectBuffer` and `writeIndex` and fills `publishedBuffer`
    only while `ready` is clear, then sets it (release); the timer reads `publishedBuffer` only
    after seeing `ready` set (acquire) and clears it (release) when done. A block that completes
    while the previous one is unread is dropped. No lock, no allocation on the audio side.
*/
class LevelMeter : public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Message thread; smoothed peak levels, linear. */
        virtual void levelsChanged(float channel0, float channel1) = 0;
        /** Message thread; RMS of the last block, unsmoothed (only with sendRms). */
        virtual void rmsLevelsChanged(float channel0, float channel1) = 0;
    };

    /** The level in decibels shown for silence (a linear level of 0 or less). */
    static constexpr double silenceDb = -96.0;
    /** 20 log10 of a linear level above 0, else silenceDb. */
    static double toDecibels(double level) noexcept
    {
        return level > 0.0 ? 20.0 * std::log10(level) : silenceDb;
    }

    /** Peak smoothing with separate attack and release coefficients per update. */
    struct LevelFollower
    {
        /** Coefficient for a time in ms at `rate` updates per second (0 ms gives 0). */
        double coefficientFor(double milliseconds) const;
        void setTimes(double attackMs, double releaseMs);
        /** Takes |x|; a rise uses the attack, a fall the release coefficient. */
        double process(float x);

        /** Updates per second that the times refer to. */
        double rate = refreshRate;
        double attackCoefficient = 0.0;
        double releaseCoefficient = 0.0;
        double level = 0.0;
        bool useTimeConstant = true;
        bool outputDecibels = false;
    };

    explicit LevelMeter(const juce::String& name);
    ~LevelMeter() override;

    /** Audio thread: stores the magnitude of each sample of both channels and publishes every
        full block of `blockSize` samples if the previous one has been read. */
    void pushSamples(const float* channel0, const float* channel1, int numSamples) noexcept;

    /** Message thread: turns a published block into levels for the listeners. */
    void timerCallback() override;

    /** Message thread. Adds unless present and starts the timer. */
    void addListener(Listener* listener);
    /** Message thread. The timer stops with the last listener. */
    void removeListener(Listener* listener);

    const juce::String name;
    /** Listener updates per second: the timer period is 1000 / refreshRate ms (41). */
    static constexpr int refreshRate = 24;
    static_assert(refreshRate >= 1, "the timer needs a period");
    bool sendPeaks = true;
    bool sendRms = false;
    static constexpr int blockSize = 256;

    juce::Array<Listener*> listeners;
    LevelFollower followers[2];

    /** Timer side; filled by the audio thread only while `ready` is clear. */
    juce::AudioBuffer<float> publishedBuffer { 2, blockSize };
    /** Audio thread only. */
    juce::AudioBuffer<float> collectBuffer { 2, blockSize };
    /** Audio thread only: next position in collectBuffer. */
    int writeIndex = 0;
    /** Set by the audio thread after publishing, cleared by the timer after reading. */
    std::atomic<bool> ready { false };

private:
    // Raw channel pointers taken once, so neither side touches the buffers' bookkeeping.
    float* collect[2];
    float* published[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeter)
};

} // namespace vantrel
