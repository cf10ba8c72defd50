#include "framework/state/PluginState.h"
#include "framework/ui/Knob.h"

namespace vantrel
{
// The state's binding of an editor control, defined here beside the controls, so that the
// state's own files include no control of the ui layer above it.
void PluginState::attachControl(const juce::String& id, Knob& knob)
{
    findParameter(id)->attachSlider(&knob);
}
} // namespace vantrel
