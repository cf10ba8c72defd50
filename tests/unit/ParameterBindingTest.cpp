#include <gtest/gtest.h>

#include "tests/support/FrameworkTestProcessor.h"
#include "tests/support/MessageLoop.h"

// Bound controls follow the value on the message thread, write user changes through to the host
// with the right gestures, and never echo a refresh back to the host.
namespace
{
// Builds a mouse event at the component's origin with the given click count and modifiers. Both
// its time and its mouse-down time are now, so the parameter's callbacks can be called without
// real input.
juce::MouseEvent mouseEventOn(juce::Component& component, int clicks, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                            {}, now, clicks, false);
}

struct Binding : public ::testing::Test
{
    FrameworkTestProcessor processor;
    HostObserver host { processor };
    juce::Component window; // stands in for the host's window ...
    juce::Component editor; // ... and the editor, its first child
    juce::Slider knob;
    juce::ToggleButton button;

    // These references are bound when the fixture is built, before SetUp attaches the controls to
    // them.
    vantrel::ObloAudioParameter& predelay = processor.parameter("predelay");
    vantrel::ObloAudioParameter& bypass = processor.parameter("bypass");

    void SetUp() override
    {
        window.setSize(400, 300);
        window.addAndMakeVisible(editor);
        editor.setSize(400, 300);
        editor.addAndMakeVisible(knob);
        editor.addAndMakeVisible(button);
        knob.setBounds(10, 10, 100, 100);
        button.setBounds(150, 10, 50, 20);
        predelay.attachSlider(&knob);
        bypass.attachButton(&button);
    }

    void TearDown() override
    {
        // The processor is declared before the controls, so it is destroyed after them; unbinding
        // here leaves no parameter bound to a destroyed control.
        predelay.detachControls();
        bypass.detachControls();
    }
};
} // namespace

TEST_F(Binding, AttachedSliderTakesRangeSkewValueAndName)
{
    EXPECT_DOUBLE_EQ(knob.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(knob.getMaximum(), 300.0);
    EXPECT_DOUBLE_EQ(knob.getInterval(), 1.0);
    // A skew of 0.5 with the 10 ms default puts the knob at √(10/300) ≈ 0.18 of its travel.
    EXPECT_DOUBLE_EQ(knob.getSkewFactor(), 0.5);
    EXPECT_NEAR(knob.getValue(), 10.0, 1.0e-4);
    EXPECT_EQ(knob.getName(), "PreDelay");
    EXPECT_EQ(knob.getComponentID(), "PreDelay");
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(button.getName(), "Bypass");
    // Attaching the controls sends the host no change.
    EXPECT_EQ(host.valueChanges, 0);
}

TEST_F(Binding, AutomationMovesControlsOnDispatchWithoutEcho)
{
    predelay.setValue(0.5f);
    bypass.setValue(1.0f);
    EXPECT_NEAR(knob.getValue(), 10.0, 1.0e-4) << "controls move only on the message thread's refresh";
    EXPECT_FALSE(button.getToggleState());

    processor.state.dispatchPendingUpdates();
    // With skew 0.5, the normalised value 0.5 maps to 300 × 0.5² = 75 ms.
    EXPECT_NEAR(knob.getValue(), 75.0, 1.0e-4);
    EXPECT_TRUE(button.getToggleState());
    EXPECT_FLOAT_EQ(bypass.getValue(), 1.0f);
    EXPECT_EQ(host.valueChanges, 0) << "a refresh must not come back to the host as a change";
    // The refresh clears this flag once done, so later user edits are not taken for refreshes.
    EXPECT_FALSE(predelay.updatingControls.load());
}

TEST_F(Binding, DraggingAKnobSendsOneGestureAroundTheChanges)
{
    predelay.sliderDragStarted(&knob);
    knob.setValue(150.0, juce::sendNotificationSync);
    knob.setValue(300.0, juce::sendNotificationSync);
    predelay.sliderDragEnded(&knob);

    EXPECT_EQ(host.gestureBegins, 1);
    EXPECT_EQ(host.gestureEnds, 1);
    // One change for each setValue, both inside the single gesture.
    EXPECT_EQ(host.valueChanges, 2);
    EXPECT_FLOAT_EQ(predelay.getValue(), 1.0f);
    // The host write also queues a refresh of the controls, and running it sends the host nothing
    // more.
    EXPECT_TRUE(predelay.isRefreshPending());
    processor.state.dispatchPendingUpdates();
    EXPECT_EQ(host.valueChanges, 2);
}

TEST_F(Binding, ClickingAButtonTellsTheHostWithoutGesture)
{
    button.setToggleState(true, juce::sendNotification);
    EXPECT_FLOAT_EQ(bypass.getValue(), 1.0f);
    EXPECT_EQ(host.valueChanges, 1);
    EXPECT_EQ(host.gestureBegins, 0);
}

TEST_F(Binding, DoubleClickResetsToDefaultAndRightButtonDoesNothing)
{
    knob.setValue(200.0, juce::sendNotificationSync);
    ASSERT_GT(predelay.getValue(), 0.8f);
    const auto changesBefore = host.valueChanges;

    predelay.mouseDown(mouseEventOn(knob, 2, juce::ModifierKeys::rightButtonModifier));
    predelay.mouseDown(mouseEventOn(knob, 1));
    // Neither a right-button double click nor a single left click resets; the message loop is
    // pumped with a limit of 100 to catch a late reset.
    EXPECT_FALSE(tz5test::pumpMessagesUntil([&] { return host.valueChanges > changesBefore; }, 100));

    predelay.mouseDown(mouseEventOn(knob, 2));
    // The reset reaches the host only after the message loop runs.
    EXPECT_TRUE(tz5test::pumpMessagesUntil([&] { return host.valueChanges > changesBefore; }));
    EXPECT_NEAR(predelay.getRealValue(), 10.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ(predelay.getValue(), predelay.getDefaultValue());
    EXPECT_EQ(host.gestureBegins, 1) << "the reset is an edit that touch automation records";
    EXPECT_EQ(host.gestureEnds, 1);

    // A double click whose press started a drag resets inside that drag's gesture.
    knob.setValue(200.0, juce::sendNotificationSync);
    predelay.sliderDragStarted(&knob);
    predelay.mouseDown(mouseEventOn(knob, 2));
    EXPECT_FLOAT_EQ(predelay.getValue(), predelay.getDefaultValue());
    predelay.sliderDragEnded(&knob);
    // One more begin and end, not two, so the reset joined the drag's gesture instead of opening
    // its own.
    EXPECT_EQ(host.gestureBegins, 2);
    EXPECT_EQ(host.gestureEnds, 2);
}

// A host window closed while a knob is held unbinds the knob before its drag ends.
TEST_F(Binding, UnbindingDuringADragEndsItsGestureOnce)
{
    predelay.sliderDragStarted(&knob);
    knob.setValue(150.0, juce::sendNotificationSync);
    predelay.detachControls();
    EXPECT_EQ(host.gestureBegins, 1);
    EXPECT_EQ(host.gestureEnds, 1);
    // A second detach finds no open gesture and ends nothing more.
    predelay.detachControls();
    EXPECT_EQ(host.gestureEnds, 1);

    predelay.attachSlider(&knob); // a drag that ended normally leaves nothing to end
    predelay.sliderDragStarted(&knob);
    predelay.sliderDragEnded(&knob);
    predelay.detachControls();
    EXPECT_EQ(host.gestureBegins, 2);
    EXPECT_EQ(host.gestureEnds, 2);
}

TEST_F(Binding, HoverShowsThePopupUnlessTheKnobIsDisabled)
{
    predelay.mouseEnter(mouseEventOn(knob, 0));
    ASSERT_NE(predelay.getPopup(), nullptr);
    EXPECT_EQ(predelay.getPopup()->getText(), "PreDelay: 10.0 ms");
    // The popup is added to the editor, the window's first child, not to the knob or the window.
    EXPECT_EQ(predelay.getPopup()->getParentComponent(), &editor);
    EXPECT_EQ(editor.getChildComponent(editor.getNumChildComponents() - 1), predelay.getPopup())
        << "topmost child";

    knob.setValue(75.0, juce::sendNotificationSync);
    // The popup text follows a value change while the popup is open.
    EXPECT_EQ(predelay.getPopup()->getText(), "PreDelay: 75.0 ms");

    predelay.mouseExit(mouseEventOn(knob, 0));
    EXPECT_EQ(predelay.getPopup(), nullptr);

    knob.setEnabled(false);
    predelay.mouseEnter(mouseEventOn(knob, 0));
    // A disabled knob shows no popup on hover.
    EXPECT_EQ(predelay.getPopup(), nullptr);

    // Hover over another control than the bound slider: no popup either.
    knob.setEnabled(true);
    predelay.mouseEnter(mouseEventOn(button, 0));
    EXPECT_EQ(predelay.getPopup(), nullptr);
}

TEST_F(Binding, DetachedControlsNoLongerFollowOrWrite)
{
    predelay.detachControls();
    knob.setValue(250.0, juce::sendNotificationSync);
    // The knob's change no longer reaches the parameter, which keeps its 10 ms default.
    EXPECT_NEAR(predelay.getRealValue(), 10.0f, 1.0e-3f);
    predelay.setValue(0.9f);
    processor.state.dispatchPendingUpdates();
    EXPECT_NEAR(knob.getValue(), 250.0, 1.0e-6);
    EXPECT_EQ(host.valueChanges, 0);
}

// A parameter of no kind shows "Disabled" for a disabled knob and the combo box's own text.
TEST(BindingOfBaseParameter, ComboBoxesFollowAndWriteThrough)
{
    vantrel::ObloAudioParameter mode("mode", "Mode", 1.0f, 0.0f, 3.0f, 1.0f, 1.0f);
    // With this set, combo IDs are taken to start at 1: the starting value shows ID 2, "Hall", the
    // second item added from ID 1.
    mode.comboIdsFromOne = true;
    juce::ComboBox first, second;
    for (auto* box : { &first, &second })
        box->addItemList({ "Plate", "Hall", "Room", "Spring" }, 1);

    // The first box gets a second argument of true; the second box is bound through its own call.
    mode.attachComboBox(&first, true);
    mode.attachSecondComboBox(&second);
    EXPECT_EQ(first.getSelectedId(), 2);
    EXPECT_EQ(second.getSelectedId(), 2);
    EXPECT_EQ(mode.getCurrentValueAsText(), "Hall");
    EXPECT_EQ(mode.getPopupText(), "Mode: Hall");

    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { ++values; }
        void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }
        int values = 0, begins = 0, ends = 0;
    } host;
    mode.juce::AudioProcessorParameter::addListener(&host);

    // The normalised value 1.0 selects ID 4, the last item, in both boxes once dispatched, with no
    // host change.
    mode.setValue(1.0f); // automation to "Spring"
    mode.dispatchPendingUpdate();
    EXPECT_EQ(first.getSelectedId(), 4);
    EXPECT_EQ(second.getSelectedId(), 4);
    EXPECT_EQ(host.values, 0);

    // A user's choice in the combo box is sent to the host as one change inside one gesture.
    first.setSelectedId(1, juce::sendNotificationSync); // the user picks "Plate"
    EXPECT_FLOAT_EQ(mode.getValue(), 0.0f);
    EXPECT_EQ(host.values, 1);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);

    mode.detachControls();
    // Unbinds and removes the listener before the stack objects go out of scope.
    mode.juce::AudioProcessorParameter::removeListener(&host);
}

TEST(BindingOfBaseParameter, DisabledKnobReadsDisabled)
{
    vantrel::ObloAudioParameter plain("x", "X", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
    juce::Slider knob;
    plain.attachSlider(&knob);
    // An enabled plain parameter formats its value with two decimals.
    EXPECT_EQ(plain.getCurrentValueAsText(), "0.50");
    knob.setEnabled(false);
    // A disabled bound knob changes only the text, not the value.
    EXPECT_EQ(plain.getCurrentValueAsText(), "Disabled");
    plain.detachControls();
}
