#include "framework/state/PluginState.h"
#include "framework/ui/Knob.h"

namespace vantrel
{
// Kept apart from PluginState.cpp so the state tree does not depend on the editor's controls.
void PluginState::attachControl(const juce::String& id, Knob& knob)
{
    findParameter(id)->attachSlider(&knob);
}
} // namespace vantrel
