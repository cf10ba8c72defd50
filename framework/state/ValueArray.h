#pragma once

#include "framework/core/ReverseListenerList.h"

#include <juce_core/juce_core.h>

namespace vantrel
{

/** A named, fixed-length array of values of an instrument product, kept in the state tree as
    one attribute (of the state element, or of its group's element): short floats, or in
    integer mode hundredths written as whole numbers ("25" for 0.25). The reverb has none.

    The values live in one 16-byte aligned block with room for four more than count, so vector
    code may read a whole last group of four. Reads and writes from several threads go through
    getLock(); listeners are called on the loading thread.
*/
class ValueArray final
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A load set the array's values. */
        virtual void valueArrayChanged(ValueArray& array) = 0;
    };

    /** count values (none when count is negative), all set to initialValue. */
    ValueArray(const juce::String& arrayName, int count, float initialValue, bool storesFloats = true);

    /** Value index under the lock, or 0 when out of range. */
    float getValue(int index) const;

    /** Sets value index under the lock; ignored when out of range. */
    void setValue(int index, float newValue);

    /** The aligned values, for a caller that holds getLock() or owns the array. */
    const float* getData() const noexcept { return values.get(); }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** The values joined by ",": short floats, or value x 100 truncated toward zero. */
    juce::String toText() const;

    /** Token i sets value i, for the first count tokens; empty text changes nothing and tells
        no one. */
    void readText(const juce::String& text);

    /** Sets the attribute named by the array on the state element. */
    void writeTo(juce::XmlElement& stateTree) const;
    void readFrom(const juce::XmlElement& stateTree);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    const juce::String name;
    const bool isFloat;

private:
    struct AlignedFree
    {
        void operator()(float* p) const noexcept;
    };

    juce::CriticalSection lock;
    const int count;
    std::unique_ptr<float[], AlignedFree> values; // count + 4 values, guarded by lock
    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(ValueArray)
};

} // namespace vantrel
