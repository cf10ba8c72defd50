/*
 * Builds the reverb's panel and routes the user's actions into the instance's state. The
 * constructor places each control at its PanelLayout box and binds the knobs and the bypass button
 * to their parameters through PluginState. It also loads the film strips and button images and
 * gives the four decay parameters a bubble suffix. Clicks, key presses and knob right-clicks then
 * act on EditHistory, PluginState and CompareSlots, after which the preset name, the modified mark
 * and the A/B images are redrawn from that state. The destructor undoes each binding the
 * constructor made, so no parameter, listener or popup callback keeps pointing into a panel that
 * is gone.
 */
#include "product/MainUI.h"

#include "framework/state/CompareSlots.h"
#include "framework/state/EditHistory.h"
#include "framework/state/PluginState.h"
#include "product/CompiledAssets.h"
#include "product/DryWetLock.h"
#include "product/ReverbParameters.h"
#include "product/TZ5LookNFeel.h"

namespace
{
// Loads one button's three images from a shared stem, passed as on, off and over: the stem "prev"
// gives prev_on.png, prev_off.png and prev_over.png.
void setButtonImages(vantrel::ImageToggleButton& button, const juce::String& stem)
{
    button.setImages(loadAsset((stem + "_on.png").toRawUTF8()), loadAsset((stem + "_off.png").toRawUTF8()),
                     loadAsset((stem + "_over.png").toRawUTF8()));
}

const juce::Colour panelFill { 0xff252e32 };

// Member pointers to the nine knobs, so one loop can reach each knob of a given panel; the two
// meters, though also Knobs, are left out, so they get no context menu, mouse forwarding or
// keyboard focus.
vantrel::Knob MainUI::* const knobMembers[] = { &MainUI::preDelayKnob, &MainUI::sizeKnob,     &MainUI::bandwidthKnob,
                                                 &MainUI::widthKnob,    &MainUI::dampingKnob,  &MainUI::mixKnob,
                                                 &MainUI::modulationKnob, &MainUI::earlySizeKnob, &MainUI::earlyLevelKnob };
} // namespace

// Built anew on each call from this instance's addresses; the meters have no entry, so they get no
// tooltip.
std::vector<std::pair<juce::Component*, const char*>> MainUI::controlTips()
{
    // The user guide's words (docs/user-guide.md); a test holds the two together.
    return {
        { &preDelayKnob, "Time before the reverb starts." },
        { &sizeKnob, "Decay: how long the tail rings." },
        { &earlySizeKnob, "Decay of the early-reflection plates: small rooms at the left, longer clusters at the right." },
        { &earlyLevelKnob, "Level of the early-reflection path: 0 silences it" },
        { &bandwidthKnob, "Low-pass on the signal entering the reverb: lower it for a darker, softer onset." },
        { &dampingKnob, "How quickly high frequencies die away inside the plates." },
        { &widthKnob, "100% keeps the reverb's left and right apart; 0% gives both sides the same (mono) reverb." },
        { &mixKnob, "Balance of the untouched signal and the reverb, shown as dry/wet." },
        { &modulationKnob, "Depth of the slow movement of the delay lines inside the main plates" },
        { &bypassButton, "Passes the input through untouched (the meters still show it)." },
        { &previousButton, "Loads the previous preset of the list." },
        { &nextButton, "Loads the next preset of the list." },
        { &presetNameButton, "Opens the preset menu: every bank and preset, and Undo and Redo." },
        { &saveButton, "Saves the sound as a preset file." },
        { &initButton, "Returns every control to its default." },
        { &mixLockButton, "Keeps Dry/Wet as it is when a preset loads or Init is pressed." },
        { &compareButton, "Switches between the two settings A and B." },
        { &copyButton, "Copies the current setting over the other one (A to B, or B to A)." },
    };
}

// A function-local static, built on first call and shared by every panel; the constructor installs
// the suffix in this order, and the destructor removes it in the same order.
const juce::StringArray& MainUI::decayParameterIDs()
{
    using namespace TZ5ParameterIDs;
    static const juce::StringArray ids { size.toString(), earlySize.toString(), damp.toString(), band.toString() };
    return ids;
}

MainUI::MainUI(vantrel::PluginState& s, vantrel::CompareSlots& c)
    : state(s), history(s.getEditHistory()), compare(c), decayReadout([this] {
          // Refreshes all four bubbles, because each of them shows the same figure, computed from
          // the settings of all four parameters.
          for (const auto& id : decayParameterIDs())
              state.findParameter(id)->refreshPopup();
      })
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
        { &compareButton, PanelLayout::compareButton },   { &copyButton, PanelLayout::copyButton },
    };
    // Children are added in array order, and each new child goes in front of the earlier ones, so
    // later entries lie above earlier ones; the tooltip window made further down lies above them
    // all.
    for (const auto& [control, box] : placements)
    {
        addAndMakeVisible(control);
        control->setBounds(box);
    }

    // If the image fails to load, paint() shows only the flat fill.
    background = loadAsset("background.png");

    // Silent until the first levels arrive (a knob would otherwise start at 0 dB, nearly full).
    for (auto* meter : { &inputMeter, &outputMeter })
    {
        // An interval of 0 makes the range continuous; each meter starts at the bottom of its dB
        // range.
        meter->setRange(PanelLayout::meterMinDb, PanelLayout::meterMaxDb, 0.0);
        meter->setValue(PanelLayout::meterMinDb, juce::dontSendNotification);
    }

    setSize(PanelLayout::panelWidth, PanelLayout::panelHeight);
    // Name and modified mark are drawn from the current state before the panel registers for
    // preset changes.
    showPresetName();
    showPresetModified();
    state.addPresetListener(this);

    for (auto* button : { &initButton, &nextButton, &previousButton, &presetNameButton, &saveButton, &mixLockButton,
                          &compareButton, &copyButton })
        button->addListener(this);
    // dontSendNotification keeps buttonClicked() from running and writing the lock straight back
    // to state, since the listener was added just above.
    mixLockButton.setToggleState(DryWetLock::isOn(state), juce::dontSendNotification);

    state.findParameter(TZ5ParameterIDs::bypass.toString())->attachButton(&bypassButton);

    using namespace TZ5ParameterIDs;
    // Each knob goes to its parameter by ID; attachControl() ties the two until the destructor's
    // detachControls().
    const std::pair<const juce::Identifier&, vantrel::Knob*> bindings[] = {
        { predelay, &preDelayKnob }, { size, &sizeKnob },   { band, &bandwidthKnob },
        { damp, &dampingKnob },      { width, &widthKnob }, { mix, &mixKnob },
        { mod, &modulationKnob },    { earlyLevel, &earlyLevelKnob }, { earlySize, &earlySizeKnob },
    };
    for (const auto& [id, knob] : bindings)
        state.attachControl(id.toString(), *knob);

    // Only bypass keeps a state; the preset bar acts and springs back.
    for (auto* button : { &previousButton, &nextButton, &initButton, &saveButton, &presetNameButton, &compareButton,
                          &copyButton })
        button->setClickingTogglesState(false);

    // The seven main knobs share one strip, and the two early-reflection knobs share another.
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
    // Compare and copy get their images here from the current slot rather than from a fixed stem.
    showCompareSlot();

    // The window is parented to the panel, with a 1000 ms delay before a tip shows.
    tooltips = std::make_unique<juce::TooltipWindow>(this, 1000);
    tooltips->setOpaque(false); // rounded, drawn by the look and feel over the panel
    for (const auto& [control, tip] : controlTips())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(control))
            client->setTooltip(tip);

    // The lambda captures this; the destructor sets each suffix back to nullptr before the panel
    // goes.
    for (const auto& id : decayParameterIDs())
        state.findParameter(id)->popupSuffix = [this] {
            return DecayReadout::suffixFor(decayReadout.figureFor(DecayReadout::settingsOf(state)));
        };

    // Clicks anywhere on the panel give it the keyboard focus, for undo and redo; a knob
    // clicked takes it for its arrow keys and passes the rest up to the panel.
    setWantsKeyboardFocus(true);
    // Each knob forwards its mouse events to the panel, which is how mouseDown() sees a
    // right-click on a knob.
    for (auto member : knobMembers)
    {
        (this->*member).addMouseListener(this, false);
        (this->*member).setWantsKeyboardFocus(true);
    }
}

MainUI::~MainUI()
{
    // The value field goes first, while the knob it sits over and its parameter binding still
    // exist.
    valueField.reset();
    for (const auto& id : decayParameterIDs())
        state.findParameter(id)->popupSuffix = nullptr;
    for (auto member : knobMembers)
        (this->*member).removeMouseListener(this);
    // Mouse forwarding and the preset listener are removed before the controls are detached and
    // destroyed.
    state.removePresetListener(this);

    // No parameter may keep a pointer to a control of this panel (host automation refreshes
    // bound controls on the message thread at any time).
    for (auto* parameter : state.parameters)
        parameter->detachControls();
}

void MainUI::paint(juce::Graphics& g)
{
    g.fillAll(panelFill);
    // The background is stretched to the whole local bounds, so it follows whatever size the panel
    // is given.
    if (background.isValid())
        g.drawImage(background, getLocalBounds().toFloat());
}

void MainUI::showPresetName()
{
    presetNameButton.setButtonText(state.getPresetNameToShow());
}

void MainUI::presetShownChanged()
{
    // A preset change redraws the name, the modified mark and the A/B slot together.
    showPresetName();
    showPresetModified();
    showCompareSlot(); // a host restore may bring the other slot back
}

void MainUI::showCompareSlot()
{
    // With B current, the buttons use compare_b_*.png and copy_b_*.png; otherwise they use the a
    // images.
    const juce::String slot = compare.isBCurrent() ? "b" : "a";
    setButtonImages(compareButton, "compare_" + slot);
    setButtonImages(copyButton, "copy_" + slot);
    compareButton.repaint();
    copyButton.repaint();
}

bool MainUI::keyPressed(const juce::KeyPress& key)
{
    // In JUCE, commandModifier is Cmd on macOS and Ctrl elsewhere, so one test covers both
    // platforms.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const bool undo = key == juce::KeyPress('z', ctrl, 0);
    const bool redo = key == juce::KeyPress('z', ctrl | juce::ModifierKeys::shiftModifier, 0)
                      || key == juce::KeyPress('y', ctrl, 0);
    // Any other key returns false and is passed on to the parent.
    if (! undo && ! redo)
        return false;
    (void) (undo ? history.undo() : history.redo());
    showPresetName();
    showCompareSlot();
    return true;
}

vantrel::ObloAudioParameter* MainUI::parameterOf(const juce::Component* knob) const
{
    // Pairs a component with the first parameter whose getName(0) equals the component's name; a
    // null knob or no match gives nullptr.
    for (auto* parameter : state.parameters)
        if (knob != nullptr && knob->getName() == parameter->getName(0))
            return parameter;
    return nullptr;
}

void MainUI::mouseDown(const juce::MouseEvent& event)
{
    // Only popup-menu clicks count; clicks from the meters or from the panel itself fall through
    // the loop and do nothing.
    if (! event.mods.isPopupMenu())
        return;
    for (auto member : knobMembers)
        if (event.eventComponent == &(this->*member))
        {
            auto& knob = this->*member;
            auto menu = createKnobMenu(knob);
            // The menu is drawn with the panel's look and feel and shown asynchronously, so this
            // method returns before the user chooses.
            menu.setLookAndFeel(&getLookAndFeel());
            menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&knob));
            return;
        }
}

juce::PopupMenu MainUI::createKnobMenu(vantrel::Knob& knob)
{
    auto* parameter = parameterOf(&knob);
    // An unbound knob gets an empty menu.
    if (parameter == nullptr)
        return {};
    // The "Enter value…" action may run after the panel or the knob has been deleted; the
    // SafePointers turn it into a no-op then.
    juce::Component::SafePointer<MainUI> self(this);
    juce::Component::SafePointer<vantrel::Knob> target(&knob);
    return vantrel::createKnobMenu(*parameter, history, findParentComponentOfClass<juce::AudioProcessorEditor>(),
                                   [self, target] {
                                       if (self != nullptr && target != nullptr)
                                           self->openValueField(*target);
                                   });
}

void MainUI::openValueField(vantrel::Knob& knob)
{
    auto* parameter = parameterOf(&knob);
    if (parameter == nullptr)
        return;
    juce::Component::SafePointer<MainUI> self(this);
    // Assigning the new field destroys any field already open; the close callback resets it only
    // if the panel still exists.
    valueField = std::make_unique<vantrel::ValueEntryField>(*parameter, history, knob, [self] {
        if (self != nullptr)
            self->valueField.reset();
    });
}

void MainUI::showPresetModified()
{
    // The look and feel reads this property to draw the modified mark; repaint() makes the change
    // show at once.
    presetNameButton.getProperties().set(TZ5LookNFeel::modifiedMarkProperty, state.isPresetModified());
    presetNameButton.repaint();
}

void MainUI::resetAllParameters()
{
    // One history step named "Init", so a single undo brings back every value the reset changed.
    history.performStep([this] {
        // Each value is one edit, so touch and latch automation record it. Locked parameters
        // keep their values, as on a preset load.
        for (auto* parameter : state.parameters)
            if (! state.lockedParameterIDs.contains(parameter->parameterID))
                parameter->setValueAsUserEdit(parameter->getDefaultValue());
        // The bank name is kept, and only the preset name becomes "Init".
        state.setPresetNames("Init", state.getBankName());
        // The default sound is a starting point of its own, like a freshly loaded preset.
        state.setPresetModified(false);
        return juce::String("Init");
    });
    showPresetName();
}

void MainUI::buttonClicked(juce::Button* button)
{
    // The menu and the save dialog finish later; the panel may be gone by then.
    juce::Component::SafePointer<MainUI> self(this);

    // Each branch redraws only what its action can change; the save and menu branches redraw
    // later, through their callbacks.
    if (button == &initButton)
    {
        resetAllParameters();
    }
    else if (button == &mixLockButton)
    {
        // The lock takes the button's state after the click has toggled it.
        DryWetLock::set(state, mixLockButton.getToggleState());
    }
    else if (button == &nextButton || button == &previousButton)
    {
        // The direction is fixed as a bool at click time, and the step is named after the preset
        // it loaded.
        history.performStep([this, next = button == &nextButton] {
            (void) (next ? state.nextPreset() : state.previousPreset());
            return "Load " + state.getPresetName();
        });
        showPresetName();
    }
    else if (button == &compareButton)
    {
        // The step outlives the panel; the slots belong to the processor, as the history does.
        history.performToggleStep("A/B switch", [&slots = compare] { slots.switchSlots(); });
        showCompareSlot();
    }
    else if (button == &copyButton)
    {
        // Not wrapped in a history step, so undo does not reverse a copy.
        compare.copyToOther();
    }
    else if (button == &saveButton)
    {
        // The new name shows only if the panel still exists when the dialog finishes.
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
            self->showCompareSlot(); // the menu's Undo and Redo may have switched A and B
            // The button is set back to normal by hand once the menu closes.
            self->presetNameButton.setState(juce::Button::buttonNormal);
            self->presetNameButton.repaint();
        });
    }
}
