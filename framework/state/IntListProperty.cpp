/*
 * Holds a named int list behind its own lock and stores it as one comma-joined attribute.
 * Accessors copy under the lock; readFrom parses outside it, swaps the result in, then tells
 * listeners outside the lock.
 */
#include "framework/state/IntListProperty.h"

#include "framework/state/SectionText.h"

namespace vantrel
{

IntListProperty::IntListProperty(const juce::String& listName, const juce::Array<int>& initialValues)
    : name(listName), values(initialValues)
{
}

juce::Array<int> IntListProperty::getValues() const
{
    const juce::ScopedLock sl(lock);
    return values;
}

void IntListProperty::setValues(const juce::Array<int>& newValues)
{
    const juce::ScopedLock sl(lock);
    values = newValues;
}

int IntListProperty::size() const
{
    const juce::ScopedLock sl(lock);
    return values.size();
}

int IntListProperty::get(int index) const
{
    const juce::ScopedLock sl(lock);
    // juce::Array's operator[] returns 0 for an index out of range, so no check is needed.
    return values[index];
}

void IntListProperty::writeTo(juce::XmlElement& stateTree) const
{
    stateTree.setAttribute(name, SectionText::joinInts(getValues()));
}

void IntListProperty::readFrom(const juce::XmlElement& stateTree)
{
    juce::Array<int> loaded;
    SectionText::forEachToken(stateTree.getStringAttribute(name), maxEntries,
                               [&](const juce::String& t) { loaded.add(SectionText::parseInt(t)); });

    {
        const juce::ScopedLock sl(lock);

        // Pads a short load with each entry's own index: with four values and the attribute "7,8",
        // the list becomes 7,8,2,3.
        for (int i = loaded.size(); i < values.size(); ++i)
            loaded.add(i);

        values.swapWith(loaded);
    }

    listeners.call([this](Listener& l) { l.intListChanged(*this); });
}

} // namespace vantrel
