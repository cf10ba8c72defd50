#include "framework/ui/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
/** JUCE's own step of the Linux message loop (not in its public headers): handles one waiting
    message and returns true, or returns false at once when none is waiting. */
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace vantrel
{
bool dispatchNextWaitingMessage()
{
    return juce::dispatchNextMessageOnSystemQueue(true);
}

int dispatchWaitingMessages()
{
    int handled = 0;
    while (dispatchNextWaitingMessage())
        ++handled;
    return handled;
}
} // namespace vantrel
