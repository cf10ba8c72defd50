#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vantrel
{

/**
    What an instance keeps by name besides its parameters: string properties, which the state
    tree carries as attributes (the editor's size), and named values, which it does not (the
    editor's current scale).

    Threads: the string properties (values and list) are read and written under the lock given
    to the constructor (the state's lock: a host saves and restores on its own threads while the
    message thread loads presets). Named values belong to the message thread.
*/
class StateProperties
{
public:
    /** A named text saved as an attribute of the tree. */
    struct StringProperty
    {
        class Listener
        {
        public:
            virtual ~Listener() = default;
            /** Called on the loading thread when a load sets the property. */
            virtual void stringPropertyChanged(const juce::String& name, const juce::String& newValue) = 0;
        };

        StringProperty(const juce::String& propertyName, const juce::String& initialValue);

        juce::Array<Listener*> listeners;
        const juce::String name;
        juce::String value;
        /** The value it was created with; a tree without the attribute restores it. */
        const juce::String defaultValue;
        const juce::Identifier id;
    };

    explicit StateProperties(juce::CriticalSection& lock);

    /** Appends a property whose value and default are `value`; an existing property of the same
        name is not looked for. */
    void addStringProperty(const juce::String& name, const juce::String& value);
    /** The first property of that name takes `value` (its default stays); creates one if none. */
    void setStringProperty(const juce::String& name, const juce::String& value);
    /** The first property of that name's value, or an empty string. */
    juce::String getStringProperty(const juce::String& name) const;
    /** The first property of that name, or null. */
    StringProperty* findStringProperty(const juce::String& name) const;

    /** Sets an attribute per property, in creation order: a later property of the same name
        overwrites the earlier one's attribute in place. */
    void writeTo(juce::XmlElement& tree) const;
    /** Each property takes its attribute from `tree`, or its default when the tree lacks it,
        and its listeners are told, from the last added to the first. No property is created. */
    void readFrom(const juce::XmlElement& tree);

    /** Stores or replaces a named value provider. Message thread. */
    void setNamedValue(const juce::String& name, std::function<double()> provider);
    /** A copy of the provider, empty when no provider has that name. Message thread. */
    std::function<double()> getNamedValue(const juce::String& name) const;

    /** Guarded by the lock wherever another thread may run. */
    juce::OwnedArray<StringProperty> stringProperties;

private:
    juce::CriticalSection& lock;
    juce::HashMap<juce::String, std::function<double()>> namedValues { 101 };

    JUCE_DECLARE_NON_COPYABLE(StateProperties)
};

} // namespace vantrel
