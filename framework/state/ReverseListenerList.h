#pragma once

#include <juce_core/juce_core.h>

namespace vantrel
{

/** The listener list of a state section: non-owning pointers, each added once, called from the
    last added to the first. The index is brought back within the list before every call, so a
    listener may remove itself (or others) from inside its callback. Not thread-safe: add,
    remove and call on the thread that owns the section. */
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
        for (int i = listeners.size(); --i >= 0;)
        {
            i = juce::jmin(i, listeners.size() - 1);
            if (i < 0)
                break;
            call(*listeners.getUnchecked(i));
        }
    }

private:
    juce::Array<ListenerType*> listeners;
};

} // namespace vantrel
