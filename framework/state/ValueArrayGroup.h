#pragma once

#include "framework/core/ReverseListenerList.h"

#include "framework/state/ValueArray.h"

namespace vantrel
{

/** A named set of value arrays of one length, kept in the state tree as a child element whose
    tag is the group's name: "size" (the number of arrays) and one attribute per array. A load
    rebuilds the arrays, named the group's name followed by their index. The reverb has none.

    Used on the thread that saves or loads the state; a load deletes the arrays it replaces, so
    listeners must drop pointers to them when told.
*/
class ValueArrayGroup final : private ValueArray::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A load rebuilt the group's arrays, or one of its arrays was loaded. */
        virtual void valueArrayGroupChanged(ValueArrayGroup& group) = 0;
    };

    ValueArrayGroup(const juce::String& groupName, int valuesPerArray);
    ~ValueArrayGroup() override;

    /** Adds an array of elementCount values, all initialValue, and listens to it. */
    ValueArray& addArray(const juce::String& arrayName, float initialValue = 0.0f, bool storesFloats = true);

    int getNumArrays() const noexcept         { return arrays.size(); }
    ValueArray* getArray(int index) const    { return arrays[index]; }

    /** The group's child element. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Loads from the child found for this group; null leaves it alone. Makes at most as many
        arrays as the element has attributes, and no more than maxArrays. */
    void readXml(const juce::XmlElement* element);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    /** Most arrays a load makes. */
    static constexpr int maxArrays = 1024;

    const juce::String name;
    const int elementCount;

private:
    void valueArrayChanged(ValueArray&) override;
    void tellListeners();

    juce::OwnedArray<ValueArray> arrays;
    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(ValueArrayGroup)
};

} // namespace vantrel
