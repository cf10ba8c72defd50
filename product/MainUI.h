#pragma once

#include "framework/state/PluginState.h"
#include "framework/ui/ImageToggleButton.h"
#include "framework/ui/Knob.h"
#include "framework/ui/KnobMenu.h"
#include "product/DecayReadout.h"
#include "product/PanelLayout.h"

namespace vantrel
{
class CompareSlots;
class EditHistory;
} // namespace vantrel

/**
    The reverb's whole face, laid out by PanelLayout: nine film-strip knobs bound to the
    parameters, input and output meters, the bypass button, the preset bar and the A/B compare
    on the background picture. The editor scales it.

    It also takes the user's workflows: Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y while it has the keyboard
    focus (the instance's EditHistory), a right-click menu on each knob with "Enter value…",
    and a tooltip on every control after a second's rest. Message thread only.
*/
class MainUI : public juce::Component,
               private juce::Button::Listener,
               private vantrel::PluginState::PresetListener
{
public:
    /** compare: the instance's A/B slots (the processor's). */
    MainUI(vantrel::PluginState& state, vantrel::CompareSlots& compare);
    /** Unbinds every control from its parameter before the controls go. */
    ~MainUI() override;

    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
    /** A right-click on a bound knob (the panel listens to its knobs' mouse) opens its menu. */
    void mouseDown(const juce::MouseEvent&) override;

    /** Each control and the one line its tooltip shows (the user guide's words). */
    std::vector<std::pair<juce::Component*, const char*>> controlTips();

    /** The menu a right-click on `knob` shows. */
    juce::PopupMenu createKnobMenu(vantrel::Knob& knob);
    /** The parameters whose bubble shows the decay time (Size, Early Size, Damping, Bandwidth). */
    static const juce::StringArray& decayParameterIDs();

    /** Opens the inline field of "Enter value…" over the knob; null when closed. */
    void openValueField(vantrel::Knob& knob);
    vantrel::ValueEntryField* getValueField() const noexcept { return valueField.get(); }

    vantrel::ImageToggleButton bypassButton;
    vantrel::Knob preDelayKnob, sizeKnob, bandwidthKnob, widthKnob, dampingKnob, mixKnob, modulationKnob,
        earlySizeKnob, earlyLevelKnob;
    vantrel::ImageToggleButton previousButton, nextButton, presetNameButton, saveButton, initButton;
    /** The Dry/Wet lock beside the Dry/Wet knob: on, presets and Init keep the Dry/Wet value. */
    vantrel::ImageToggleButton mixLockButton;
    /** A/B compare: switches between the two settings; copies the current one to the other. */
    vantrel::ImageToggleButton compareButton, copyButton;
    /** Level displays in dB over PanelLayout's meter range; bound to no parameter. */
    vantrel::Knob inputMeter, outputMeter;

private:
    void buttonClicked(juce::Button*) override;
    void presetShownChanged() override;
    void resetAllParameters();
    void showPresetName();
    /** Marks the preset name while the sound differs from the loaded preset. */
    void showPresetModified();
    void showCompareSlot();
    vantrel::ObloAudioParameter* parameterOf(const juce::Component* knob) const;

    vantrel::PluginState& state;
    vantrel::EditHistory& history;
    vantrel::CompareSlots& compare;
    juce::Image background;
    std::unique_ptr<vantrel::ValueEntryField> valueField;
    /** The T30 that the bubbles of the controls changing the decay add to their value. */
    DecayReadout decayReadout;
    /** A child of the panel, so tips scale with it and never need a window of their own; made
        after the controls, so it lies above them. */
    std::unique_ptr<juce::TooltipWindow> tooltips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainUI)
};
