// What a musician does beyond turning knobs: undo and redo, A/B compare, typed values and the
// knob's right-click menu, tooltips. On the real panel in a host window, with the mouse.

#include "framework/state/CompareSlots.h"
#include "framework/state/EditHistory.h"
#include "framework/ui/KnobMenu.h"
#include "tests/support/PanelOnScreen.h"

#include <gtest/gtest.h>

namespace
{
/** Takes every step back, counting them, and stops when nothing is left. */
int undoAll(vantrel::EditHistory& history)
{
    // Counts each successful undo() and stops at the first that returns false, so an empty history
    // gives 0 and a history holding one step gives 1.
    int steps = 0;
    while (history.undo())
        ++steps;
    return steps;
}

// Lists only the menu's top-level items in the order the iterator visits them, writing each
// separator as "---" so that an expected list can show exactly where the separator falls between
// the panel's items and the host's.
juce::StringArray itemTexts(const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
        texts.add(item.getItem().isSeparator ? "---" : item.getItem().text);
    return texts;
}

// Built from UTF-8 bytes so that the text matches the knob menu's item exactly, including its last
// character; findItem compares whole texts, so a near match would return null.
const auto enterValue = juce::String::fromUTF8("Enter value\xe2\x80\xa6");

// Returns the first item whose text equals `text`, or null when none does. The pointer points into
// `menu` and is valid only while that menu object lives.
const juce::PopupMenu::Item* findItem(const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
        if (item.getItem().text == text)
            return &item.getItem();
    return nullptr;
}

// Adds to the on-screen panel fixture the few helpers these tests share: reaching the edit
// history, closing an open wheel burst, sending keys through the window and reading a parameter as
// shown.
class WorkflowOnScreen : public PanelOnScreen
{
protected:
    // The history lives in the processor's state, not in the panel, so steps taken here outlast
    // the editor.
    vantrel::EditHistory& history() { return processor.state.getEditHistory(); }

    /** Lets an open wheel burst end, as a pause of the user's would. */
    void pauseLongerThanABurst()
    {
        // The pause is the history's own burst pause plus 200 ms of margin, so a burst that is
        // still open is surely closed before the test reads the history. settle() then lets the
        // panel catch up with what closing the burst changed.
        tz5test::pumpFor(vantrel::EditHistory::burstPauseMs + 200);
        settle();
    }

    void pressKeys(const juce::KeyPress& key)
    {
        // The panel takes the keyboard focus first, so the key sent through the window's peer
        // travels the same path as a real key press and reaches the panel's own key handling.
        panel().grabKeyboardFocus();
        settle();
        window->getPeer()->handleKeyPress(key);
        settle();
    }

    // Compares values as the user reads them, for example "55.6%", rather than as normalised
    // floats, so the expected texts double as checks of the display format.
    juce::String text(const char* id) { return parameter(id).getCurrentValueAsText(); }
};
} // namespace

//==============================================================================
TEST_F(WorkflowOnScreen, DragAndWheelBurstAreOneStepEachAndUndoReachesTheHostAsEdits)
{
    // Both starting texts are read before any input, so each later step can be checked against the
    // value it must restore.
    const auto startSize = text("size"), startMix = text("mix");

    // A drag 40 pixels upward raises mix. The burst below must come after settle(), so that the
    // drag is complete first.
    mouse->dragFromTo(on(panel().mixKnob), on(panel().mixKnob) + juce::Point<float>(0.0f, -40.0f));
    settle();
    // Four notches sent with no pause between them all fall inside one burst.
    for (int notch = 0; notch < 4; ++notch)
        mouse->wheel(on(panel().sizeKnob), 0.2f);
    // Until the burst pause has passed, the wheel step is still open. The checks below read a
    // closed step.
    pauseLongerThanABurst();

    EXPECT_NE(text("mix"), startMix);
    EXPECT_NE(text("size"), startSize);
    // The newest step is the wheel burst, and it is named after the parameter it moved.
    EXPECT_EQ(history().getUndoName(), "Size");

    // The counter starts only now, so it counts only what the two undos send to the host and none
    // of the editing above.
    HostCounter host(processor);
    ASSERT_TRUE(history().undo());
    settle();
    EXPECT_EQ(text("size"), startSize) << "the whole burst is one step";
    EXPECT_EQ(history().getUndoName(), "Dry/Wet");
    ASSERT_TRUE(history().undo());
    settle();
    EXPECT_EQ(text("mix"), startMix) << "the whole drag is one step";
    EXPECT_FALSE(history().canUndo());
    // One change reaches the host per undo, because each step moved exactly one parameter.
    EXPECT_EQ(host.changed.size(), 2);
    EXPECT_TRUE(host.changesOutsideGestures.isEmpty()) << "undo reaches the host inside gestures";
    // Each undo wraps its change in one begin and one end gesture, giving two of each.
    EXPECT_EQ(host.gestures, 2);
    EXPECT_EQ(host.gestureEnds, 2);

    // Both redos run before settle(), and the history applies them in order: the drag first, then
    // the burst.
    ASSERT_TRUE(history().redo());
    ASSERT_TRUE(history().redo());
    settle();
    EXPECT_NE(text("mix"), startMix);
    EXPECT_NE(text("size"), startSize);
    EXPECT_FALSE(history().canRedo());
}

// A drag is one step however it goes: with the button held through pauses longer than a wheel
// burst's, up and back down, it ends only when the button is released.
TEST_F(WorkflowOnScreen, ADragThatPausesWithTheButtonHeldIsOneStep)
{
    const auto startMix = text("mix");
    HostCounter host(processor);
    // Every position is taken relative to the knob's centre. In `up`, a negative y moves the
    // pointer up the screen.
    const auto centre = on(panel().mixKnob);
    const auto up = [&](float pixels) { return centre + juce::Point<float>(0.0f, -pixels); };

    // The pointer moves onto the knob before the press, as a real mouse would, so the press lands
    // on the knob.
    mouse->move(centre);
    mouse->press(centre);
    for (const float pixels : { 10.0f, 20.0f, 30.0f })
        mouse->drag(up(pixels));
    settle();
    // The pause is longer than a wheel burst's, but the button stays down, so the drag step must
    // stay open.
    tz5test::pumpFor(vantrel::EditHistory::burstPauseMs + 200); // a pause, the button held
    mouse->drag(up(50.0f));
    settle();
    // The only step so far is the drag, still named for mix, so the pause has split nothing off.
    EXPECT_EQ(history().getUndoName(), "Dry/Wet");
    // This pause is three burst pauses long, so the drag is tested against far more than the burst
    // rule.
    tz5test::pumpFor(3 * vantrel::EditHistory::burstPauseMs); // a longer one
    for (const float pixels : { 40.0f, 20.0f, 35.0f }) // down a little and up again
        mouse->drag(up(pixels));
    // The value is read before the release, so the check below proves that the release itself
    // moved nothing.
    const auto dragged = text("mix");
    mouse->release(up(35.0f));
    pauseLongerThanABurst();

    ASSERT_NE(dragged, startMix);
    EXPECT_EQ(text("mix"), dragged);
    EXPECT_EQ(host.gestures, 1) << "one gesture for the host too";
    EXPECT_EQ(host.gestureEnds, 1);
    // undoAll returning 1 proves that the pauses and the change of direction made no extra steps.
    EXPECT_EQ(undoAll(history()), 1);
    settle();
    EXPECT_EQ(text("mix"), startMix) << "the one step takes the whole drag back";
    ASSERT_TRUE(history().redo());
    settle();
    EXPECT_EQ(text("mix"), dragged);
}

namespace
{
/** The items of the menu open now as a screen reader meets them: each text, and whether it can
    be chosen. */
std::vector<std::pair<juce::String, bool>> openMenuItems()
{
    // Reads the open menu through the accessibility handlers of its children. A child counts as
    // choosable only when its role is menuItem and it offers the press action. When no modal
    // component is open, the list is empty.
    std::vector<std::pair<juce::String, bool>> items;
    if (auto* menu = juce::Component::getCurrentlyModalComponent())
        for (auto* child : menu->getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                items.emplace_back(handler->getTitle(),
                                   handler->getRole() == juce::AccessibilityRole::menuItem
                                       && handler->getActions().contains(juce::AccessibilityActionType::press));
    return items;
}
} // namespace

// After a step is taken back, a fresh edit makes its redo meaningless: from the edit's first
// move, while it is still open (the button held, the wheel burst going on), Redo is neither
// offered nor named, in the history and in the preset menu, and it does not come back after.
TEST_F(WorkflowOnScreen, AFreshEditAfterUndoTakesRedoAwayFromItsFirstMove)
{
    // Two kinds of edit that stay open between `begin` and `end`. The knob is held as a pointer to
    // a MainUI member, so each row can name its knob before the panel is reached.
    const struct
    {
        const char* edit;
        vantrel::Knob MainUI::*knob;
        const char* id;
        std::function<void(tz5test::DesktopMouse&, juce::Point<float>)> begin, end;
    } edits[] = {
        { "drag, button held", &MainUI::mixKnob, "mix",
          [](tz5test::DesktopMouse& m, juce::Point<float> p)
          {
              // The press and two drags move the value 20 pixels' worth without releasing the
              // button, so the step is still open when the checks run.
              m.move(p);
              m.press(p);
              m.drag(p + juce::Point<float>(0.0f, -10.0f));
              m.drag(p + juce::Point<float>(0.0f, -20.0f));
          },
          [](tz5test::DesktopMouse& m, juce::Point<float> p) { m.release(p + juce::Point<float>(0.0f, -20.0f)); } },
        { "wheel burst", &MainUI::widthKnob, "width",
          [](tz5test::DesktopMouse& m, juce::Point<float> p)
          {
              // Two notches downward with no pause keep the burst open when `begin` returns, so
              // the `end` for this row has nothing to do.
              m.wheel(p, -0.2f);
              m.wheel(p, -0.2f);
          },
          [](tz5test::DesktopMouse&, juce::Point<float>) {} },
    };
    // Each row rebuilds its own redo: a typed Size value, then undo, so every row starts with one
    // Size step ready to redo.
    for (const auto& e : edits)
    {
        SCOPED_TRACE(e.edit);
        ASSERT_TRUE(vantrel::enterTypedValue(parameter("size"), history(), "80"));
        ASSERT_TRUE(history().undo());
        settle();
        ASSERT_TRUE(history().canRedo());
        ASSERT_EQ(history().getRedoName(), "Size");

        // The member pointer is applied to the live panel, so the mouse targets that knob's
        // current position on screen.
        const auto where = on(panel().*(e.knob));
        const auto before = text(e.id);
        e.begin(*mouse, where);
        ASSERT_NE(text(e.id), before) << "the edit has moved the value";
        EXPECT_FALSE(history().canRedo());
        EXPECT_EQ(history().getRedoName(), "");

        // The preset menu lists Undo and Redo as items, so the history's state is checked a second
        // time as the user would see it there.
        processor.state.showPresetMenu(panel().presetNameButton, nullptr);
        // The menu opens asynchronously, so the test waits until it becomes the modal component
        // before reading its items.
        ASSERT_TRUE(pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        const auto items = openMenuItems();
        // The items have already been copied, so the menu is closed before the edit is finished.
        // Otherwise the modal menu would stand between the mouse and the knob.
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
        // The open edit must already be offered as Undo, named after its parameter, and it must be
        // choosable.
        const auto undoName = "Undo " + parameter(e.id).getName(0);
        EXPECT_NE(std::find(items.begin(), items.end(), std::make_pair(undoName, true)), items.end())
            << "the open edit is what Undo takes back";
        EXPECT_NE(std::find(items.begin(), items.end(), std::make_pair(juce::String("Redo"), false)), items.end())
            << "Redo is shown unnamed and cannot be chosen";

        // Closing the edit and waiting out the burst turns it into a finished step, which must
        // still leave nothing to redo.
        e.end(*mouse, where);
        pauseLongerThanABurst();
        EXPECT_FALSE(history().canRedo()) << "the fresh step has replaced what was undone";
        EXPECT_EQ(history().getUndoName(), parameter(e.id).getName(0));
    }
}

// Wheel notches make one step while each comes sooner than the burst pause after the last,
// however long the burst lasts in all; a longer pause starts the next step.
TEST_F(WorkflowOnScreen, AWheelBurstLastsWhileItsNotchesComeSoonerThanThePause)
{
    const auto start = text("size");
    const auto knob = on(panel().sizeKnob);
    // Each gap is two fifths of the burst pause. With a 500 ms pause, for example, each gap is 200
    // ms, so every notch arrives well before the burst would close.
    const int gap = vantrel::EditHistory::burstPauseMs * 2 / 5; // well inside the pause on a busy machine
    // Five notches leave four gaps, and 4 × 0.4 gives the 1.6 burst pauses between the first notch
    // and the last.
    for (int notch = 0; notch < 5; ++notch) // 1.6 burst pauses from the first notch to the last
    {
        mouse->wheel(knob, 0.2f);
        tz5test::pumpFor(gap);
    }
    // This is the value after the burst but before the lone notch, so each undo below has its own
    // expected text.
    const auto afterFirstBurst = text("size");
    pauseLongerThanABurst();
    // A single notch sent after a full pause must form a step of its own.
    mouse->wheel(knob, 0.2f);
    pauseLongerThanABurst();

    ASSERT_NE(afterFirstBurst, start);
    ASSERT_TRUE(history().undo());
    settle();
    EXPECT_EQ(text("size"), afterFirstBurst) << "the notch after the pause is a step of its own";
    ASSERT_TRUE(history().undo());
    settle();
    EXPECT_EQ(text("size"), start) << "the five notches are one step";
    EXPECT_FALSE(history().canUndo());
}

TEST_F(WorkflowOnScreen, DoubleClickResetIsOneStep)
{
    // A value set from the host's side goes around the history. The check below confirms that no
    // step was recorded.
    parameter("predelay").setValueNotifyingHost(0.8f); // host automation: no step
    settle();
    EXPECT_FALSE(history().canUndo());
    const auto automated = text("predelay");

    // A double click resets pre-delay to its default, which reads "10.0 ms".
    mouse->doubleClick(on(panel().preDelayKnob));
    settle();
    EXPECT_EQ(text("predelay"), "10.0 ms");
    // The pause closes any burst that is still open, so undoAll counts finished steps only.
    pauseLongerThanABurst();
    // Exactly one step was recorded, and undoing it brings back the host's automated value rather
    // than any earlier one.
    EXPECT_EQ(undoAll(history()), 1);
    settle();
    EXPECT_EQ(text("predelay"), automated) << "undo returns to the value before the reset";
}

TEST_F(WorkflowOnScreen, CtrlZTakesADragBackAndCtrlShiftZOrCtrlYDoItAgain)
{
    mouse->dragFromTo(on(panel().mixKnob), on(panel().mixKnob) + juce::Point<float>(0.0f, -40.0f));
    settle();
    const auto dragged = text("mix");
    // "70/30" is the value mix starts from, and the undo below must return to it. This assertion
    // makes sure the drag really moved mix away from it.
    ASSERT_NE(dragged, "70/30");

    // JUCE's commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the test covers the
    // platform's usual shortcut.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    pressKeys(juce::KeyPress('z', ctrl, 'z'));
    EXPECT_EQ(text("mix"), "70/30");
    pressKeys(juce::KeyPress('z', ctrl | juce::ModifierKeys::shiftModifier, 'Z'));
    EXPECT_EQ(text("mix"), dragged);
    // Ctrl+Z takes the drag back again, so the Ctrl+Y that follows has something to redo.
    pressKeys(juce::KeyPress('z', ctrl, 'z'));
    pressKeys(juce::KeyPress('y', ctrl, 'y'));
    EXPECT_EQ(text("mix"), dragged);
}

TEST_F(WorkflowOnScreen, PresetLoadInitAndABSwitchAreStepsNamedInThePresetMenu)
{
    auto& state = processor.state;
    // At least two preset files are needed, so that Next loads a preset other than the current
    // one.
    ASSERT_GT(state.presetFiles.size(), 1) << "the factory presets are installed";

    // Next, Init and the compare button make three steps, checked below in reverse order.
    mouse->click(on(panel().nextButton));
    settle();
    const auto loaded = state.getPresetName();
    const auto loadedSize = text("size");
    mouse->click(on(panel().initButton));
    settle();
    mouse->click(on(panel().compareButton));
    settle();
    EXPECT_TRUE(processor.compareSlots.isBCurrent());

    EXPECT_EQ(history().getUndoName(), "A/B switch");
    // The preset menu is opened by a real click and closed again before undoing, so the undos
    // below run after the menu has been shown.
    panel().presetNameButton.triggerClick();
    ASSERT_TRUE(pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    settle();

    // Undoing the A/B switch makes A current again at once, before settle() runs.
    ASSERT_TRUE(history().undo());
    EXPECT_FALSE(processor.compareSlots.isBCurrent());
    EXPECT_EQ(history().getUndoName(), "Init");
    ASSERT_TRUE(history().undo());
    settle();
    EXPECT_EQ(state.getPresetName(), loaded);
    EXPECT_EQ(text("size"), loadedSize);
    EXPECT_EQ(history().getUndoName(), "Load " + loaded);
    ASSERT_TRUE(history().undo());
    settle();
    EXPECT_EQ(state.getPresetName(), "Init");
    // Init puts size at "55.6%", and at this point no step is left to undo.
    EXPECT_EQ(text("size"), "55.6%");
    EXPECT_FALSE(history().canUndo());
}

TEST_F(WorkflowOnScreen, KeepsAtLeast64Steps)
{
    // The typed values alternate between 60 and 40, so each entry moves mix away from the value
    // before it. Eighty entries exceed the minimum number of kept steps.
    for (int i = 0; i < 80; ++i)
        ASSERT_TRUE(vantrel::enterTypedValue(parameter("mix"), history(), juce::String(i % 2 == 0 ? 60 : 40)));
    int steps = 0;
    // The loop stops once minimumSteps is reached, so the test asks for at least that many steps
    // and no more.
    while (steps < vantrel::EditHistory::minimumSteps && history().undo())
        ++steps;
    EXPECT_EQ(steps, vantrel::EditHistory::minimumSteps);
}

TEST_F(WorkflowOnScreen, ArrowKeysMoveTheClickedKnob)
{
    // A click on the knob gives it the keyboard focus, and the arrow keys below act on the focused
    // knob.
    mouse->click(on(panel().sizeKnob));
    settle();
    ASSERT_TRUE(panel().sizeKnob.hasKeyboardFocus(false)) << "a click gives the knob the keyboard";
    ASSERT_EQ(text("size"), "55.6%");
    HostCounter host(processor);
    auto* peer = window->getPeer();
    const struct
    {
        juce::KeyPress key;
        const char* shown;
    } presses[] = {
        { juce::KeyPress(juce::KeyPress::upKey), "56.6%" },
        { juce::KeyPress(juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), "56.7%" },
        { juce::KeyPress(juce::KeyPress::leftKey), "55.7%" },
    };
    for (const auto& press : presses)
    {
        peer->handleKeyPress(press.key);
        settle();
        EXPECT_EQ(text("size"), juce::String(press.shown)) << press.key.getTextDescription();
    }
    // Three gestures are expected, one per key press.
    EXPECT_EQ(host.gestures, 3) << "each press reaches the host like a turn of the knob";
    EXPECT_TRUE(host.changesOutsideGestures.isEmpty());

    // A run of presses is one step, as a run of wheel notches is; Ctrl+Z from the focused knob
    // reaches the panel.
    peer->handleKeyPress(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0));
    // A single Ctrl+Z brings size back from 55.7% to 55.6% and leaves nothing to undo, so the
    // three presses were one step.
    settle();
    EXPECT_EQ(text("size"), "55.6%");
    EXPECT_FALSE(history().canUndo());
}

//==============================================================================
TEST_F(WorkflowOnScreen, EnterValueFieldTakesWhatHostsTypeAndNothingElse)
{
    // Each row types a text into the value field of one knob. Rows with a null `shown` expect the
    // text to be refused.
    const struct
    {
        const char* id;
        vantrel::Knob MainUI::*knob;
        const char* typed;
        const char* shown; ///< null: the text is unreadable and nothing changes
    } cases[] = {
        { "predelay", &MainUI::preDelayKnob, "150 ms", "150.0 ms" },
        { "band", &MainUI::bandwidthKnob, "8 khz", "8000.00 hz" },
        { "mix", &MainUI::mixKnob, "40", "40/60" },
        { "mix", &MainUI::mixKnob, "70/30", "70/30" },
        { "size", &MainUI::sizeKnob, "80 %", "80.0%" },
        { "size", &MainUI::sizeKnob, "55.6%", "55.6%" },
        { "size", &MainUI::sizeKnob, "lots", nullptr },
        { "mix", &MainUI::mixKnob, "70/40", nullptr },
        { "predelay", &MainUI::preDelayKnob, "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " <- " + c.typed);
        auto& knob = panel().*(c.knob);
        const auto before = text(c.id);
        // The undo state is recorded before typing, so a refused text can be shown to leave the
        // history untouched.
        const bool couldUndo = history().canUndo();
        const auto undoName = history().getUndoName();

        // The field is opened directly on the knob, without the menu. The field must then exist
        // and show the value's current text.
        panel().openValueField(knob);
        auto* field = panel().getValueField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getText(), before) << "opens with the value's text";
        // Passing false means setText sends no change notification, so nothing happens until
        // Return is pressed.
        field->setText(c.typed, false);
        // Return is sent straight to the field's keyPressed, so these rows test how text is read,
        // not how keys are routed.
        field->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        settle();

        if (c.shown != nullptr)
        {
            EXPECT_EQ(panel().getValueField(), nullptr) << "Return closes the field";
            EXPECT_EQ(text(c.id), juce::String(c.shown));
            EXPECT_EQ(history().getUndoName(), parameter(c.id).getName(0));
        }
        else
        {
            // A refused text keeps the same field object open.
            ASSERT_EQ(panel().getValueField(), field) << "the field stays to be corrected";
            EXPECT_EQ(field->getText(), "Cannot read: " + juce::String(c.typed)) << "and says why, briefly";
            // The waiting time exceeds the message time by 300 ms, so the typed text must be back
            // by then.
            tz5test::pumpFor(vantrel::ValueEntryField::unreadableMessageMs + 300);
            EXPECT_EQ(field->getText(), juce::String(c.typed)) << "then shows the text again";
            // Escape closes the field without applying anything, so both the value and the history
            // must be as they were before typing.
            field->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            settle();
            EXPECT_EQ(panel().getValueField(), nullptr);
            EXPECT_EQ(text(c.id), before);
            EXPECT_EQ(history().canUndo(), couldUndo);
            EXPECT_EQ(history().getUndoName(), undoName) << "no step for an unreadable text";
        }
    }

    // Escape cancels whatever was typed.
    panel().openValueField(panel().sizeKnob);
    // When this runs, size reads "55.6%", set by the "55.6%" row and left alone by the refused
    // "lots" row, so Escape must leave that text.
    panel().getValueField()->setText("10%", false);
    panel().getValueField()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ(panel().getValueField(), nullptr);
    EXPECT_EQ(text("size"), "55.6%");
}

TEST_F(WorkflowOnScreen, EnterValueFieldHasTheKeyboardAndAClickOutsideCancelsIt)
{
    // Opened from the knob's menu as a user opens it; the keys then go to the window.
    const auto menu = panel().createKnobMenu(panel().mixKnob);
    const auto* item = findItem(menu, enterValue);
    ASSERT_NE(item, nullptr);
    item->action();
    // The field may open and take the focus after the action returns, so the test waits for both.
    ASSERT_TRUE(pumpUntil([&] { auto* f = panel().getValueField(); return f != nullptr && f->hasKeyboardFocus(true); }))
        << "the field opens with the keyboard focus";
    auto* peer = window->getPeer();
    // These keys go through the window's peer, not straight to the field, so this part tests the
    // keyboard routing. After the three presses the field reads "30".
    for (const auto& key : { juce::KeyPress(juce::KeyPress::backspaceKey), juce::KeyPress('3', {}, '3'),
                             juce::KeyPress('0', {}, '0') })
        peer->handleKeyPress(key);
    settle();
    EXPECT_EQ(panel().getValueField()->getText(), "30");
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ(panel().getValueField(), nullptr);
    // Typing 30 for mix shows as "30/70".
    EXPECT_EQ(text("mix"), "30/70");

    // Typed, then a click on the panel beside it: nothing changes.
    panel().openValueField(panel().sizeKnob);
    settle();
    panel().getValueField()->setText("10%", false);
    // The click lands at 1.2 of the width knob's height, just below the knob, on the panel beside
    // the field.
    mouse->click(on(panel().widthKnob, { 0.5f, 1.2f }));
    settle();
    EXPECT_EQ(panel().getValueField(), nullptr) << "a click outside closes the field";
    EXPECT_EQ(text("size"), "55.6%");
}

TEST_F(WorkflowOnScreen, RightClickOpensTheKnobMenuWithoutMovingTheKnob)
{
    // The normalised value is compared exactly, so the right-click must leave even unshown digits
    // as they were.
    const auto before = parameter("size").getValue();
    // The true argument makes this a right-click.
    mouse->click(on(panel().sizeKnob), true);
    ASSERT_TRUE(pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    EXPECT_EQ(parameter("size").getValue(), before);
    juce::PopupMenu::dismissAllActiveMenus();
    settle();

    const auto menu = panel().createKnobMenu(panel().sizeKnob);
    // Without a host context the menu holds only the panel's two items and no separator.
    EXPECT_EQ(itemTexts(menu), juce::StringArray(enterValue, "Default value"))
        << "no host items in a host that offers none";

    // Size is moved away from its default first, so the Default value item has something to
    // change.
    parameter("size").setValueNotifyingHost(0.9f);
    settle();
    // The item's action resets size to "55.6%" and records a step named Size, unlike the host-side
    // change just before it.
    findItem(menu, "Default value")->action();
    settle();
    EXPECT_EQ(text("size"), "55.6%");
    EXPECT_EQ(history().getUndoName(), "Size");
}

namespace
{
/** A host that offers its own items for each parameter, as VST3 hosts do. */
struct HostWithMenus : juce::AudioProcessorEditorHostContext
{
    // The menu returned for each parameter. Its items include the parameter's name, so the test
    // can tell whose menu was asked for.
    struct Menu : juce::HostProvidedContextMenu
    {
        Menu(const HostWithMenus& h, const juce::AudioProcessorParameter* p) : host(h), parameter(p) {}
        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu menu;
            menu.addItem(1, "Show Automation for " + parameter->getName(100));
            menu.addItem(2, "MIDI Learn");
            return menu;
        }
        // It does nothing because the tests only read getEquivalentPopupMenu.
        void showNativeMenu(juce::Point<int>) const override {}
        const HostWithMenus& host;
        const juce::AudioProcessorParameter* parameter;
    };

    // Records each parameter asked about, then returns a new menu for it.
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter(const juce::AudioProcessorParameter* p) const override
    {
        asked.add(p);
        return std::make_unique<Menu>(*this, p);
    }
    // It is mutable because getContextMenuForParameter is const and still has to record each
    // request.
    mutable juce::Array<const juce::AudioProcessorParameter*> asked;
};
} // namespace

TEST_F(WorkflowOnScreen, KnobMenuAddsTheHostsOwnItemsForThatParameter)
{
    HostWithMenus host;
    // The host context is in place only while the menu is built. It is cleared before `host` goes
    // out of scope.
    editor().setHostContext(&host);
    const auto menu = panel().createKnobMenu(panel().dampingKnob);
    editor().setHostContext(nullptr);

    // The host is asked exactly once, and only for the damping knob's parameter.
    EXPECT_EQ(host.asked, juce::Array<const juce::AudioProcessorParameter*>({ &parameter("damp") }));
    // A separator sits between the panel's two items and the host's two.
    EXPECT_EQ(itemTexts(menu), juce::StringArray(enterValue, "Default value", "---",
                                                 "Show Automation for " + parameter("damp").getName(100), "MIDI Learn"));
}

//==============================================================================
TEST_F(WorkflowOnScreen, ABSlotsSwitchAndCopyAndTheHostChunkKeepsBoth)
{
    auto& compare = processor.compareSlots;
    // Size is set to 0.25 while A is current. The first compare click then makes B current with
    // the same settings.
    parameter("size").setValueNotifyingHost(0.25f);
    settle();
    mouse->click(on(panel().compareButton)); // A = B until B is changed
    settle();
    EXPECT_TRUE(compare.isBCurrent());
    EXPECT_FLOAT_EQ(parameter("size").getValue(), 0.25f);
    // These changes are made with B current: size becomes 0.75 and bypass is on.
    parameter("size").setValueNotifyingHost(0.75f);
    parameter("bypass").setValueNotifyingHost(1.0f);
    settle();

    juce::MemoryBlock chunk;
    // The chunk is taken with B current, holding 0.75 there and 0.25 in A.
    processor.getStateInformation(chunk);

    mouse->click(on(panel().compareButton));
    settle();
    EXPECT_FALSE(compare.isBCurrent());
    EXPECT_FLOAT_EQ(parameter("size").getValue(), 0.25f);
    EXPECT_FLOAT_EQ(parameter("bypass").getValue(), 1.0f) << "bypass belongs to neither slot";

    // A fresh instance restores B as current and A as the other.
    VantrelAlgorithmicReverbAudioProcessor restored;
    // A fresh processor reads the chunk. B must be current at 0.75, and a switch must bring A's
    // 0.25.
    restored.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE(restored.compareSlots.isBCurrent());
    EXPECT_FLOAT_EQ(restored.state.findParameter("size")->getValue(), 0.75f);
    restored.compareSlots.switchSlots();
    EXPECT_FLOAT_EQ(restored.state.findParameter("size")->getValue(), 0.25f);

    // Copy: the other slot takes the current settings.
    mouse->click(on(panel().copyButton));
    settle();
    compare.switchSlots();
    EXPECT_TRUE(compare.isBCurrent());
    EXPECT_FLOAT_EQ(parameter("size").getValue(), 0.25f);
}

TEST(CompareSlotsChunk, OldChunksOpenAsAEqualsBAndPresetsKeepOnlyTheCurrentSlot)
{
    // The source ends with A at size 0.3 and B, the current slot, at 0.9.
    VantrelAlgorithmicReverbAudioProcessor source;
    source.state.findParameter("size")->setValueNotifyingHost(0.3f);
    source.compareSlots.switchSlots();
    source.state.findParameter("size")->setValueNotifyingHost(0.9f);

    juce::MemoryBlock chunk;
    source.getStateInformation(chunk);
    auto tree = vantrel::PluginState::decodeChunk(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(tree, nullptr);
    // The chunk carries the slots' element, which the cases below delete or edit.
    ASSERT_NE(tree->getChildByName(vantrel::CompareSlots::elementTag), nullptr);

    // A preset file holds the current settings only.
    const auto presetFile = source.state.presetFolder.getChildFile("Compare.tz5");
    ASSERT_TRUE(source.state.savePresetToFile(presetFile));
    EXPECT_FALSE(presetFile.loadFileAsString().contains(vantrel::CompareSlots::elementTag));

    const struct
    {
        const char* what;
        std::function<void(juce::XmlElement&)> edit;
        bool bCurrent;
        float otherSize; ///< the size the other slot brings on a switch
    } cases[] = {
        { "as saved", [](juce::XmlElement&) {}, true, 0.3f },
        { "an older chunk without slots", [](juce::XmlElement& t) { t.deleteAllChildElementsWithTagName(vantrel::CompareSlots::elementTag); }, false, 0.9f },
        { "a size out of range", [](juce::XmlElement& t) { t.getChildByName("Compare")->getChildByName("Other")->setAttribute("size", 7.0); }, true, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case edits its own copy of the decoded tree, so no case's edit carries into the
        // next.
        juce::XmlElement edited(*tree);
        c.edit(edited);
        juce::MemoryBlock editedChunk;
        // The edited tree is encoded the same way JUCE encodes a state chunk, so
        // setStateInformation reads it as it would a host's chunk.
        juce::AudioProcessor::copyXmlToBinary(edited, editedChunk);

        VantrelAlgorithmicReverbAudioProcessor target;
        target.setStateInformation(editedChunk.getData(), (int) editedChunk.getSize());
        // In every case the current size is 0.9, the value of the slot that was current when
        // saved.
        EXPECT_FLOAT_EQ(target.state.findParameter("size")->getValue(), 0.9f);
        EXPECT_EQ(target.compareSlots.isBCurrent(), c.bCurrent);
        target.compareSlots.switchSlots();
        EXPECT_FLOAT_EQ(target.state.findParameter("size")->getValue(), c.otherSize);
    }
}

//==============================================================================
TEST_F(WorkflowOnScreen, EveryControlHasATooltipInTheUserGuidesWords)
{
    // The guide is read from the source tree, and an empty text fails the test before any tip is
    // checked.
    const auto guide = juce::File(TZ5_SOURCE_DIR).getChildFile("docs/user-guide.md").loadFileAsString();
    ASSERT_TRUE(guide.isNotEmpty());
    const auto tips = panel().controlTips();
    // The expected count is 18.
    EXPECT_EQ(tips.size(), 18u) << "nine knobs, bypass, the preset bar, the lock and the A/B controls";
    for (const auto& [control, tip] : tips)
    {
        SCOPED_TRACE(tip);
        // Every control must accept a tooltip through SettableTooltipClient. A null cast fails the
        // test here.
        auto* client = dynamic_cast<juce::SettableTooltipClient*>(control);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getTooltip(), juce::String(tip));
        // Each tooltip must appear word for word somewhere in the user guide.
        EXPECT_TRUE(guide.contains(tip));
    }
}
