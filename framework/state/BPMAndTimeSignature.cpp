/*
 * setTempo stores the tempo and signature and sets `changed`. The timer runs only while there are
 * listeners, and a tick that finds a change tells them last to first and then clears it.
 */
#include "framework/state/BPMAndTimeSignature.h"

#include "framework/core/ReverseListenerList.h"

namespace vantrel
{

BPMAndTimeSignature::~BPMAndTimeSignature()
{
    stopTimer();
}

void BPMAndTimeSignature::addListener(Listener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
    // The isTimerRunning check keeps a later listener from restarting the period.
    if (! isTimerRunning())
        startTimer(periodMs);
}

void BPMAndTimeSignature::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
    if (listeners.isEmpty())
        stopTimer();
}

void BPMAndTimeSignature::setTempo(double newBpm, int numerator, int denominator)
{
    bpm = newBpm;
    // A zero tempo gives inverseBpm 0, not a division by zero; 120 bpm gives 1/120.
    inverseBpm = newBpm != 0.0 ? 1.0 / newBpm : 0.0;
    timeSigNumerator = numerator;
    timeSigDenominator = denominator;
    changed = true;
}

void BPMAndTimeSignature::timerCallback()
{
    if (! changed)
        return;

    callLastToFirst(listeners, [this](Listener& l) { l.tempoChanged(bpm, timeSigNumerator, timeSigDenominator); });
    changed = false;
}

} // namespace vantrel
