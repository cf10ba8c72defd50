#pragma once

#include "framework/state/PluginState.h"
#include "framework/ui/ImageToggleButton.h"
#include "framework/ui/Knob.h"
#include "product/PanelLayout.h"

/**
    The reverb's whole face, laid out by PanelLayout: nine film-strip knobs bound to the
    parameters, input and output meters, the bypass button and the preset bar on the background
    picture. The editor scales it. Message thread only.
*/
class MainUI : public juce::Component,
               private juce::Button::Listener,
               private vantrel::PluginState::PresetListener
{
public:
    explicit MainUI(vantrel::PluginState& state);
    /** Unbinds every control from its parameter before the controls go. */
    ~MainUI() override;

    void paint(juce::Graphics&) override;

    vantrel::ImageToggleButton bypassButton;
    vantrel::Knob preDelayKnob, sizeKnob, bandwidthKnob, widthKnob, dampingKnob, mixKnob, modulationKnob,
        earlySizeKnob, earlyLevelKnob;
    vantrel::ImageToggleButton previousButton, nextButton, presetNameButton, saveButton, initButton;
    /** The Dry/Wet lock beside the Dry/Wet knob: on, presets and Init keep the Dry/Wet value. */
    vantrel::ImageToggleButton mixLockButton;
    /** Level displays in dB over PanelLayout's meter range; bound to no parameter. */
    vantrel::Knob inputMeter, outputMeter;

private:
    void buttonClicked(juce::Button*) override;
    void presetShownChanged() override;
    void resetAllParameters();
    void showPresetName();
    /** Marks the preset name while the sound differs from the loaded preset. */
    void showPresetModified();

    vantrel::PluginState& state;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainUI)
};
