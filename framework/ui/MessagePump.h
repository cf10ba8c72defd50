#pragma once

namespace vantrel
{
/** Handles one message waiting in JUCE's queue and returns true, or returns false at once when
    none is waiting. The calling thread must be JUCE's message thread. */
bool dispatchNextWaitingMessage();

/** Handles every message waiting in JUCE's queue now, and those they post, on the calling
    thread, and returns how many there were. For hosts that lend the plug-in their UI thread
    instead of a message loop (an LV2 UI's idle call), and for tests that run the loop
    themselves. The calling thread must be JUCE's message thread. */
int dispatchWaitingMessages();
} // namespace vantrel
