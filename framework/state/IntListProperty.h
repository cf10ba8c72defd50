#pragma once

#include "framework/core/ReverseListenerList.h"

#include <juce_core/juce_core.h>

namespace vantrel
{

/** A named list of integers of an instrument product, kept in the state tree as one attribute
    of the state element ("7,8,2,3"). The reverb has none.

    The values are guarded by their own lock: any thread may read them while a load replaces
    them. Listeners are called on the loading thread.
*/
class IntListProperty final
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A load set the list's values. */
        virtual void intListChanged(IntListProperty& list) = 0;
    };

    IntListProperty(const juce::String& listName, const juce::Array<int>& initialValues = {});

    juce::Array<int> getValues() const;
    void setValues(const juce::Array<int>& newValues);
    int size() const;

    /** Entry index, or 0 when out of range. */
    int get(int index) const;

    /** Sets the attribute named by the list on the state element. */
    void writeTo(juce::XmlElement& stateTree) const;

    /** Entry i takes token i of the attribute (growing the list, up to maxEntries); entries
        beyond the tokens present are set to their own index. A missing attribute counts as
        empty text. */
    void readFrom(const juce::XmlElement& stateTree);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    /** Most entries a load grows the list to. */
    static constexpr int maxEntries = 1 << 16;

    const juce::String name;

private:
    mutable juce::CriticalSection lock;
    juce::Array<int> values; // guarded by lock
    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(IntListProperty)
};

} // namespace vantrel
