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
    struct Placement
    {
        juce::Component* control;
        int x, y, w, h;
    };
    const Placement layout[] = {
        { &bypassButton, 1242, 593, 132, 54 },   { &preDelayKnob, 99, 331, 142, 133 },
        { &sizeKnob, 633, 107, 142, 133 },       { &bandwidthKnob, 366, 331, 142, 133 },
        { &widthKnob, 900, 107, 142, 133 },      { &dampingKnob, 633, 331, 142, 133 },
        { &mixKnob, 1167, 107, 142, 133 },       { &modulationKnob, 900, 331, 142, 133 },
        { &earlySizeKnob, 99, 107, 142, 133 },   { &earlyLevelKnob, 366, 107, 142, 133 },
        { &previousButton, 101, 593, 54, 54 },   { &nextButton, 553, 593, 54, 54 },
        { &presetNameButton, 164, 595, 380, 50 }, { &saveButton, 665, 593, 132, 54 },
        { &initButton, 803, 593, 132, 54 },      { &inputMeter, 1424, 116, 19, 345 },
        { &outputMeter, 1498, 116, 19, 345 },     { &mixLockButton, 1315, 194, 40, 40 },
    };
    for (const auto& p : layout)
    {
        addAndMakeVisible(p.control);
        p.control->setBounds(p.x, p.y, p.w, p.h);
    }

    background = loadAsset("background.png");

    // Silent until the first levels arrive (a knob would otherwise start at 0 dB, nearly full).
    for (auto* meter : { &inputMeter, &outputMeter })
    {
        meter->setRange(-60.0, 6.0, 0.0);
        meter->setValue(-60.0, juce::dontSendNotification);
    }

    setSize(panelWidth, panelHeight);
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
