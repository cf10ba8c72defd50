/*
 * Keeps named string properties, which travel as attributes of the state tree, and named value
 * providers, which stay out of it. Every string-property method takes the lock given to the
 * constructor. Because a JUCE CriticalSection is re-entrant, setStringProperty can call
 * findStringProperty and addStringProperty while it already holds that lock. writeTo and readFrom
 * copy the properties to and from a tree in creation order.
 */
#include "framework/state/StateProperties.h"

#include "framework/core/ReverseListenerList.h"

namespace vantrel
{

StateProperties::StringProperty::StringProperty(const juce::String& propertyName, const juce::String& initialValue)
    : name(propertyName), value(initialValue), defaultValue(initialValue), id(propertyName)
{
}

StateProperties::StateProperties(juce::CriticalSection& stateLock) : lock(stateLock) {}

void StateProperties::addStringProperty(const juce::String& name, const juce::String& value)
{
    const juce::ScopedLock sl(lock);
    // The array owns the new property. Its name is not checked, so a duplicate name sits behind
    // the first one in every lookup.
    stringProperties.add(new StringProperty(name, value));
}

void StateProperties::setStringProperty(const juce::String& name, const juce::String& value)
{
    const juce::ScopedLock sl(lock);
    if (auto* property = findStringProperty(name))
        property->value = value;
    else
        addStringProperty(name, value);
}

juce::String StateProperties::getStringProperty(const juce::String& name) const
{
    const juce::ScopedLock sl(lock);
    if (auto* property = findStringProperty(name))
        return property->value;
    return {};
}

StateProperties::StringProperty* StateProperties::findStringProperty(const juce::String& name) const
{
    const juce::ScopedLock sl(lock);
    for (auto* property : stringProperties)
        if (property->name == name)
            return property;
    return nullptr;
}

void StateProperties::writeTo(juce::XmlElement& tree) const
{
    const juce::ScopedLock sl(lock);
    for (auto* property : stringProperties)
        tree.setAttribute(property->id, property->value);
}

void StateProperties::readFrom(const juce::XmlElement& tree)
{
    const juce::ScopedLock sl(lock);
    for (auto* property : stringProperties)
    {
        // A tree without the attribute restores the creation value, so a property cannot keep
        // whatever an earlier load gave it.
        property->value = tree.hasAttribute(property->name) ? tree.getStringAttribute(property->id)
                                                            : property->defaultValue;
        // Listeners are told while the lock is still held, once per property, even when the value
        // is unchanged.
        callLastToFirst(property->listeners, [property](StringProperty::Listener& l) {
            l.stringPropertyChanged(property->name, property->value);
        });
    }
}

void StateProperties::setNamedValue(const juce::String& name, std::function<double()> provider)
{
    namedValues.set(name, std::move(provider));
}

std::function<double()> StateProperties::getNamedValue(const juce::String& name) const
{
    // The provider is returned by value, so the caller keeps a working copy even if the entry is
    // later replaced.
    return namedValues.contains(name) ? namedValues[name] : std::function<double()>();
}

} // namespace vantrel
