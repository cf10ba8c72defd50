/*
 * setTempo stores the tempo and signature and sets `changed`; a timer tick that finds it set tells
 * the listeners, last to first, and then clears it.
 */
#include "framework/processor/BPMAndTimeSignature.h"

namespace vantrel
{

BPMAndTimeSignature::~BPMAndTimeSignature()
{
    stopTimer();
}

void BPMAndTimeSignature::setTempo(double newBpm, int numerator, int denominator)
{
    bpm = newBpm;
    inverseBpm = newBpm != 0.0 ? 1.0 / newBpm : 0.0;
    timeSigNumerator = numerator;
    timeSigDenominator = denominator;
    changed = true;
}

void BPMAndTimeSignature::timerCallback()
{
    if (! changed)
        return;

    for (int i = listeners.size(); --i >= 0;)
    {
        // Clamped anew on each pass, since a listener's call may remove listeners and shrink the
        // array.
        i = juce::jmin(i, listeners.size() - 1);
        if (i < 0)
            break;
        listeners.getUnchecked(i)->tempoChanged(bpm, timeSigNumerator, timeSigDenominator);
    }
    changed = false;
}

} // namespace vantrel
