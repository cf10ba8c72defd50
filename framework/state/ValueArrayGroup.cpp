/*
 * Keeps a named set of value arrays of one length and stores them as one XML element: createXml
 * writes a "size" attribute and has each array write itself into the element, while readXml
 * deletes the arrays and builds "size" new ones that read themselves back. The group listens to
 * each array it owns and reports any array's change, and each load, to its own listeners.
 */
#include "framework/state/ValueArrayGroup.h"

#include "framework/state/SectionText.h"

namespace vantrel
{

namespace
{
    const juce::Identifier sizeAttribute("size");
}

// A negative valuesPerArray is clamped to 0.
ValueArrayGroup::ValueArrayGroup(const juce::String& groupName, int valuesPerArray)
    : name(groupName), elementCount(juce::jmax(0, valuesPerArray))
{
}

ValueArrayGroup::~ValueArrayGroup()
{
    for (auto* a : arrays)
        a->removeListener(this);
}

ValueArray& ValueArrayGroup::addArray(const juce::String& arrayName, float initialValue, bool storesFloats)
{
    auto* array = arrays.add(new ValueArray(arrayName, elementCount, initialValue, storesFloats));
    array->addListener(this);
    return *array;
}

std::unique_ptr<juce::XmlElement> ValueArrayGroup::createXml() const
{
    auto element = std::make_unique<juce::XmlElement>(name);
    element->setAttribute(sizeAttribute, arrays.size());

    for (auto* a : arrays)
        a->writeTo(*element);

    return element;
}

void ValueArrayGroup::readXml(const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // Arrays without an attribute would only be zeros, so the attributes really present bound
    // how many a hostile "size" can make.
    const auto size = juce::jlimit(0, juce::jmin(element->getNumAttributes(), maxArrays),
                                    SectionText::readIntAttribute(*element, sizeAttribute, 0));

    arrays.clear();

    for (int i = 0; i < size; ++i)
    {
        // Names are the group's name plus the index, e.g. "mix0", "mix1". The listener is attached
        // only after readFrom, so the load reaches listeners once, through tellListeners below.
        auto* array = arrays.add(new ValueArray(name + juce::String(i), elementCount, 0.0f));
        array->readFrom(*element);
        array->addListener(this);
    }

    tellListeners();
}

void ValueArrayGroup::valueArrayChanged(ValueArray&)
{
    tellListeners();
}

void ValueArrayGroup::tellListeners()
{
    listeners.call([this](Listener& l) { l.valueArrayGroupChanged(*this); });
}

} // namespace vantrel
