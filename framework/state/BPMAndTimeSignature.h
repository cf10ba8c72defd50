#pragma once

#include <juce_events/juce_events.h>

namespace vantrel
{

/**
    Holds the host tempo and time signature and tells listeners, on the message thread, when
    someone has changed them. The plugin state owns one. Its 250 ms timer runs only while it has
    listeners, so an instance nobody listens to starts no timer (and JUCE no timer thread); a
    change made meanwhile reaches the first listener at its first tick.
*/
class BPMAndTimeSignature : public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Message thread. bpm in beats per minute; numerator, denominator of the signature. */
        virtual void tempoChanged(double bpm, int numerator, int denominator) = 0;
    };

    BPMAndTimeSignature() = default;
    ~BPMAndTimeSignature() override;

    /** If `changed` is set, tells every listener (last to first) and clears it. */
    void timerCallback() override;

    /** Message thread. Adds unless present and starts the timer. */
    void addListener(Listener* listener);
    /** Message thread. The timer stops with the last listener. */
    void removeListener(Listener* listener);

    static constexpr int periodMs = 250;

    /** Stores a new tempo and signature and flags them for the listeners. Message thread. */
    void setTempo(double newBpm, int numerator, int denominator);

    juce::Array<Listener*> listeners;
    double bpm = 120.0;
    double inverseBpm = 1.0 / 120.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    bool changed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BPMAndTimeSignature)
};

} // namespace vantrel
