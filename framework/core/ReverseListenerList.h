#pragma once

#include <juce_core/juce_core.h>

namespace vantrel
{

/** Calls `call` with every listener of `listeners`, from the last added to the first. The index
    is brought back within the list before every call, so a listener may remove itself (or
    others) from inside its callback. The framework's listener lists are all walked this way. */
template <typename ListenerType, typename Call>
void callLastToFirst(const juce::Array<ListenerType*>& listeners, Call&& call)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        i = juce::jmin(i, listeners.size() - 1);
        if (i < 0)
            break;
        call(*listeners.getUnchecked(i));
    }
}

/** The listener list of a state section: non-owning pointers, each added once, called with
    callLastToFirst. Not thread-safe: add, remove and call on the thread that owns the section. */
template <typename ListenerType>
class ReverseListenerList
{
public:
    void add(ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere(listener);
    }

    void remove(ListenerType* listener) { listeners.removeAllInstancesOf(listener); }

    int size() const noexcept { return listeners.size(); }

    template <typename Call>
    void call(Call&& call)
    {
        callLastToFirst(listeners, std::forward<Call>(call));
    }

private:
    juce::Array<ListenerType*> listeners;
};

} // namespace vantrel
