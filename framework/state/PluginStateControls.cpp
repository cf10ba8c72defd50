#include "framework/state/PluginState.h"
#include "framework/ui/Knob.h"

namespace vantrel
{
// Kept apart from PluginState.cpp: the one file of the state that sees an editor control.
void PluginState::attachControl(const juce::String& id, Knob& knob)
{
    findParameter(id)->attachSlider(&knob);
}
} // namespace vantrel
