#pragma once

// Runs JUCE's message loop from the test's own thread, which is the message thread (the test
// main sets it up): timers, asynchronous updates, menus and dialogs get their turn here.

#include "framework/ui/MessagePump.h"

#include <juce_events/juce_events.h>

namespace tz5test
{
/** Handles every message that is waiting now, and those they post, in a few rounds. */
inline void pumpMessages(int rounds = 4)
{
    for (int i = 0; i < rounds; ++i)
        vantrel::dispatchWaitingMessages();
}

/** Runs messages until `done` holds or the timeout has passed; returns `done()`. */
template <typename Condition>
bool pumpMessagesUntil(Condition done, int timeoutMs = 2000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        if (! vantrel::dispatchNextWaitingMessage())
            juce::Thread::sleep(1);
    return done();
}

/** Runs messages for about the given time, so timers get a chance to fire, then what is left. */
inline void pumpFor(int milliseconds)
{
    pumpMessagesUntil([] { return false; }, milliseconds);
    pumpMessages();
}
} // namespace tz5test
