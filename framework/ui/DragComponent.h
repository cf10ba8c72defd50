#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel
{
/** Mixin for controls that take part in drag-and-drop between the maker's editors (modulation
    sources dragged onto knobs in the instrument products). It only records the owning component
    and what it may do; the reverb's editor does not use drag-and-drop. Message thread only. */
class DragComponent
{
public:
    DragComponent(juce::Component& owner, bool canBeDragged, bool acceptsDrops) noexcept
        : owningComponent(&owner), dragSource(canBeDragged), dropTarget(acceptsDrops)
    {
    }

    juce::Component* getOwningComponent() const noexcept { return owningComponent; }
    bool canBeDragged() const noexcept { return dragSource; }
    bool acceptsDrops() const noexcept { return dropTarget; }

private:
    juce::Component* owningComponent;
    bool dragSource;
    bool dropTarget;
};
} // namespace vantrel
