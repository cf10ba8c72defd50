#include "product/MainUI.h"

#include "framework/state/PluginState.h"
#include "product/CompiledAssets.h"
#include "product/DryWetLock.h"
#include "product/TZ5LookNFeel.h"

namespace
{
void setButtonImages(vantrel::ImageToggleButton& button, const juce::String& stem)
{
    button.setImages(loadAsset((stem + "_on.png").toRawUTF8()), loadAsset((stem + "_off.png").toRawUTF8()),
                     loadAsset((stem + "_over.png").toRawUTF8()));
}

const juce::Colour panelFill { 0xff252e32 };
} // namespace

MainUI::MainUI(vantrel::PluginState& s) : state(s)
{
    // Every control, added as a child in this order.
    const std::pair<juce::Component*, PanelLayout::Box> placements[] = {
        { &bypassButton, PanelLayout::bypassButton },     { &preDelayKnob, PanelLayout::preDelayKnob },
        { &sizeKnob, PanelLayout::sizeKnob },             { &bandwidthKnob, PanelLayout::bandwidthKnob },
        { &widthKnob, PanelLayout::widthKnob },           { &dampingKnob, PanelLayout::dampingKnob },
        { &mixKnob, PanelLayout::mixKnob },               { &modulationKnob, PanelLayout::modulationKnob },
        { &earlySizeKnob, PanelLayout::earlySizeKnob },   { &earlyLevelKnob, PanelLayout::earlyLevelKnob },
        { &previousButton, PanelLayout::previousButton }, { &nextButton, PanelLayout::nextButton },
        { &presetNameButton, PanelLayout::presetNameButton }, { &saveButton, PanelLayout::saveButton },
        { &initButton, PanelLayout::initButton },         { &inputMeter, PanelLayout::inputMeter },
        { &outputMeter, PanelLayout::outputMeter },       { &mixLockButton, PanelLayout::mixLockButton },
    };
    for (const auto& [control, box] : placements)
    {
        addAndMakeVisible(control);
        control->setBounds(box);
    }

    background = loadAsset("background.png");

    // Silent until the first levels arrive (a knob would otherwise start at 0 dB, nearly full).
    for (auto* meter : { &inputMeter, &outputMeter })
    {
        meter->setRange(PanelLayout::meterMinDb, PanelLayout::meterMaxDb, 0.0);
        meter->setValue(PanelLayout::meterMinDb, juce::dontSendNotification);
    }

    setSize(PanelLayout::panelWidth, PanelLayout::panelHeight);
    showPresetName();
    showPresetModified();
    state.addPresetListener(this);

    for (auto* button : { &initButton, &nextButton, &previousButton, &presetNameButton, &saveButton, &mixLockButton })
        button->addListener(this);
    mixLockButton.setToggleState(DryWetLock::isOn(state), juce::dontSendNotification);

    state.findParameter("bypass")->attachButton(&bypassButton);

    const std::pair<const char*, vantrel::Knob*> bindings[] = {
        { "predelay", &preDelayKnob }, { "size", &sizeKnob },       { "band", &bandwidthKnob },
        { "damp", &dampingKnob },      { "width", &widthKnob },     { "mix", &mixKnob },
        { "mod", &modulationKnob },    { "earlyLevel", &earlyLevelKnob }, { "earlySize", &earlySizeKnob },
    };
    for (const auto& [id, knob] : bindings)
        state.attachControl(id, *knob);

    // Only bypass keeps a state; the preset bar acts and springs back.
    for (auto* button : { &previousButton, &nextButton, &initButton, &saveButton, &presetNameButton })
        button->setClickingTogglesState(false);

    const auto mainStrip = loadAsset("knob_main.png");
    const auto earlyStrip = loadAsset("knob_early.png");
    for (auto* knob : { &preDelayKnob, &sizeKnob, &bandwidthKnob, &widthKnob, &dampingKnob, &mixKnob, &modulationKnob })
        knob->setFilmStrip(mainStrip, true);
    for (auto* knob : { &earlySizeKnob, &earlyLevelKnob })
        knob->setFilmStrip(earlyStrip, true);

    const auto meterStrip = loadAsset("meter.png");
    inputMeter.setFilmStrip(meterStrip, false);
    outputMeter.setFilmStrip(meterStrip, false);

    setButtonImages(previousButton, "prev");
    setButtonImages(nextButton, "next");
    setButtonImages(initButton, "init");
    setButtonImages(bypassButton, "bypass");
    setButtonImages(saveButton, "save");
    setButtonImages(mixLockButton, "lock");
}

MainUI::~MainUI()
{
    state.removePresetListener(this);

    // No parameter may keep a pointer to a control of this panel (host automation refreshes
    // bound controls on the message thread at any time).
    for (auto* parameter : state.parameters)
        parameter->detachControls();
}

void MainUI::paint(juce::Graphics& g)
{
    g.fillAll(panelFill);
    if (background.isValid())
        g.drawImage(background, getLocalBounds().toFloat());
}

void MainUI::showPresetName()
{
    presetNameButton.setButtonText(state.getPresetNameToShow());
}

void MainUI::presetShownChanged()
{
    showPresetName();
    showPresetModified();
}

void MainUI::showPresetModified()
{
    presetNameButton.getProperties().set(TZ5LookNFeel::modifiedMarkProperty, state.isPresetModified());
    presetNameButton.repaint();
}

void MainUI::resetAllParameters()
{
    // Each value is one edit, so touch and latch automation record it. Locked parameters keep
    // their values, as on a preset load.
    for (auto* parameter : state.parameters)
        if (! state.lockedParameterIDs.contains(parameter->parameterID))
            parameter->setValueAsUserEdit(parameter->getDefaultValue());
    state.setPresetNames("Init", state.getBankName());
    // The default sound is a starting point of its own, like a freshly loaded preset.
    state.setPresetModified(false);
    showPresetName();
}

void MainUI::buttonClicked(juce::Button* button)
{
    // The menu and the save dialog finish later; the panel may be gone by then.
    juce::Component::SafePointer<MainUI> self(this);

    if (button == &initButton)
    {
        resetAllParameters();
    }
    else if (button == &mixLockButton)
    {
        DryWetLock::set(state, mixLockButton.getToggleState());
    }
    else if (button == &nextButton)
    {
        state.nextPreset();
        showPresetName();
    }
    else if (button == &previousButton)
    {
        state.previousPreset();
        showPresetName();
    }
    else if (button == &saveButton)
    {
        state.savePresetAs([self](const juce::String&) {
            if (self != nullptr)
                self->showPresetName();
        });
    }
    else if (button == &presetNameButton)
    {
        state.showPresetMenu(presetNameButton, [self](const juce::String&) {
            if (self == nullptr)
                return;
            self->showPresetName();
            self->presetNameButton.setState(juce::Button::buttonNormal);
            self->presetNameButton.repaint();
        });
    }
}
