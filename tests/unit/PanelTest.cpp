// The reverb's face as a user meets it: the product processor, its editor inside a host window
// on the (virtual) screen, and a mouse.

#include "framework/parameters/PopupDisplayComponent.h"
#include "framework/state/EditHistory.h"
#include "framework/core/LevelMeter.h"
#include "product/MainUI.h"
#include "product/TZ5LookNFeel.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "product/VantrelAlgorithmicReverbAudioProcessorEditor.h"
#include "tests/support/EditorTestSupport.h"
#include "tests/support/PanelOnScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>


TEST_F(PanelOnScreen, OpensAtHalfSizeWithEveryControlAtItsPlace)
{
    EXPECT_EQ(editor().getWidth(), 797);
    EXPECT_EQ(editor().getHeight(), 330);
    EXPECT_DOUBLE_EQ(processor.state.getNamedValue(TZ5ParameterIDs::uiRatio.toString())(), 0.5);
    // dynamic_cast yields null if the editor draws with some other look and feel; the ASSERT stops
    // the test before it is dereferenced.
    auto* lookAndFeel = dynamic_cast<TZ5LookNFeel*>(&editor().getLookAndFeel());
    ASSERT_NE(lookAndFeel, nullptr) << "the editor draws with the state's look and feel";
    EXPECT_EQ(lookAndFeel->getAccent(), juce::Colour(TZ5LookNFeel::productAccent));
    // Compared by address, so the preset name button must share the editor's look and feel object
    // rather than hold a copy.
    EXPECT_EQ(&panel().presetNameButton.getLookAndFeel(), lookAndFeel);

    auto& p = panel();
    struct Row
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    using namespace PanelLayout;
    // Rows follow the panel's child order, so row i must be child i. Each row pairs a control with
    // its expected bounds in unscaled panel coordinates from PanelLayout.
    const Row table[] = {
        { &p.bypassButton, bypassButton },         { &p.preDelayKnob, preDelayKnob },
        { &p.sizeKnob, sizeKnob },                 { &p.bandwidthKnob, bandwidthKnob },
        { &p.widthKnob, widthKnob },               { &p.dampingKnob, dampingKnob },
        { &p.mixKnob, mixKnob },                   { &p.modulationKnob, modulationKnob },
        { &p.earlySizeKnob, earlySizeKnob },       { &p.earlyLevelKnob, earlyLevelKnob },
        { &p.previousButton, previousButton },     { &p.nextButton, nextButton },
        { &p.presetNameButton, presetNameButton }, { &p.saveButton, saveButton },
        { &p.initButton, initButton },             { &p.inputMeter, inputMeter },
        { &p.outputMeter, outputMeter },           { &p.mixLockButton, mixLockButton },
        { &p.compareButton, compareButton },       { &p.copyButton, copyButton },
    };
    // The tooltip window comes last, above every control.
    ASSERT_EQ(p.getNumChildComponents(), (int) std::size(table) + 1);
    // The child right after the last control, at index std::size(table), must be a TooltipWindow.
    EXPECT_NE(dynamic_cast<juce::TooltipWindow*>(p.getChildComponent((int) std::size(table))), nullptr);
    for (int i = 0; i < (int) std::size(table); ++i)
    {
        const auto& row = table[i];
        EXPECT_EQ(p.getChildComponent(i), row.control) << "child order at " << i;
        EXPECT_EQ(row.control->getBounds(), row.bounds) << i;
        // On screen at half size, and the mouse finds it there.
        const auto shown = window->getLocalArea(row.control, row.control->getLocalBounds());
        // Halving the panel bounds and taking the smallest integer container gives the on-screen
        // area. For example, (11, 21, 41, 41) becomes x 5.5 to 26 and y 10.5 to 31, so the
        // container is (5, 10, 21, 21).
        EXPECT_EQ(shown, (row.bounds.toFloat() * 0.5f).getSmallestIntegerContainer()) << i;
        // A hit test on the window at on(control) must return the control itself, not a sibling
        // drawn over it.
        EXPECT_EQ(window->getComponentAt(on(*row.control)), row.control) << i;
    }
}

TEST_F(PanelOnScreen, KnobsShowTheirParametersAndFollowAutomationWithoutEcho)
{
    auto& p = panel();
    struct Row
    {
        vantrel::Knob* knob;
        const char* id;
        const char* name;
        // The knob's image frame for the parameter's default value.
        int startFrame;
    };
    const Row rows[] = {
        { &p.preDelayKnob, "predelay", "PreDelay", 23 },   { &p.sizeKnob, "size", "Size", 70 },
        { &p.bandwidthKnob, "band", "Bandwidth", 103 },    { &p.widthKnob, "width", "Stereo Width", 127 },
        { &p.dampingKnob, "damp", "Damping", 84 },         { &p.mixKnob, "mix", "Dry/Wet", 38 },
        { &p.modulationKnob, "mod", "Modulation", 0 },     { &p.earlySizeKnob, "earlySize", "Early Size", 31 },
        { &p.earlyLevelKnob, "earlyLevel", "Early Level", 8 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.knob->getName(), row.name);
        // The frame is tied to the parameter as well as the slider, and is 0 to 127 (mix at 1.0
        // gives 127 below).
        EXPECT_EQ(row.knob->getFrameIndex(), row.startFrame) << row.id;
        EXPECT_FALSE(row.knob->isDrawnWithLookAndFeel()) << row.id;
        // The slider's proportional position must match the parameter's normalised value to within
        // 1e-5, which needs the knob's range and skew to match the parameter's.
        EXPECT_NEAR(row.knob->valueToProportionOfLength(row.knob->getValue()), parameter(row.id).getValue(), 1e-5);
    }
    EXPECT_EQ(p.bypassButton.getName(), "Bypass");
    EXPECT_FALSE(p.bypassButton.getToggleState());

    // Automation from another thread reaches the knobs on the message thread, and is not echoed.
    HostCounter host(processor);
    // The values are written from a worker thread. The knobs and the button change only after
    // settle() runs the message loop.
    std::thread automation([this] {
        parameter("mix").setValue(1.0f);
        parameter("predelay").setValue(0.0f);
        parameter("bypass").setValue(1.0f);
    });
    automation.join();
    settle();
    // mix at 1.0 maps to the last frame, 127, and predelay at 0.0 maps to frame 0.
    EXPECT_EQ(p.mixKnob.getFrameIndex(), 127);
    EXPECT_EQ(p.preDelayKnob.getFrameIndex(), 0);
    EXPECT_TRUE(p.bypassButton.getToggleState());
    // HostCounter records every change the host is told of, so an empty list means refreshing the
    // controls wrote nothing back.
    EXPECT_TRUE(host.changed.isEmpty()) << "the refresh must not come back to the host";
}

TEST_F(PanelOnScreen, BubbleShowsTheValueWhileHoveringAndFollowsDrags)
{
    auto& knob = panel().sizeKnob;
    mouse->move(on(knob));
    auto* popup = bubble();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // The text shown for Size at its starting value, before any drag.
    EXPECT_EQ(popup->getText(), "Size: 55.6%");
    EXPECT_EQ(popup->getParentComponent(), &panel()) << "the bubble lives in the editor's scaled panel";
    EXPECT_FALSE(popup->isOnDesktop()) << "no window of its own";
    const auto shown = editor().getLocalArea(popup, popup->getLocalBounds());
    // The bubble is a child of the panel that is drawn at 0.5 scale, so on screen it is half its
    // own height.
    EXPECT_NEAR(shown.getHeight(), popup->getHeight() * 0.5, 1.0) << "scaled with the editor";
    EXPECT_TRUE(editor().getLocalBounds().contains(shown)) << "inside the editor";
    const auto knobArea = editor().getLocalArea(&knob, knob.getLocalBounds());
    // The largest of the four signed distances between the bubble and the knob edges. On the side
    // where the bubble sits this is about 0, and the distances on the other sides come out lower,
    // so jmax picks the facing gap.
    const auto gap = juce::jmax(knobArea.getY() - shown.getBottom(), shown.getX() - knobArea.getRight(),
                                knobArea.getX() - shown.getRight(), shown.getY() - knobArea.getBottom());
    // The bubble's component reaches to the knob; JUCE draws its body 10 pixels inside it, with
    // the arrow across that gap.
    EXPECT_NEAR(gap, 0, 1) << "placed next to the knob";

    // Up by 25 knob pixels at half scale: 12.5 screen pixels, a tenth of the range.
    mouse->press(on(knob));
    mouse->drag(on(knob).translated(0.0f, -12.5f));
    EXPECT_EQ(bubble(), popup);
    // A tenth of the range added to the starting 0.555556 gives 0.655556.
    EXPECT_NEAR(parameter("size").getValue(), 0.655556f, 0.002f);
    EXPECT_EQ(popup->getText(), "Size: " + parameter("size").getCurrentValueAsText());
    EXPECT_EQ(popup->getText(), "Size: 65.6%");
    mouse->release(on(knob).translated(0.0f, -12.5f));

    // The same in a stand-alone program, where a window of its own once showed as a black box.
    const auto wrapper = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    // The wrapper type is switched to standalone only for this hover and is restored right after,
    // so later code sees the original value.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    mouse->move(on(panel().mixKnob));
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
    ASSERT_NE(bubble(), nullptr);
    EXPECT_EQ(bubble()->getText(), "Dry/Wet: 70/30");
    EXPECT_EQ(bubble()->getParentComponent(), &panel());
    // Font height times the 0.5 scale is the text height on screen.
    EXPECT_GE(bubble()->getFont().getHeight() * 0.5f, TZ5LookNFeel::minimumBubbleTextOnScreen)
        << "at least as large on screen as the printed captions";
    mouse->leave();
    // Leaving the panel removes the bubble entirely rather than hiding it.
    EXPECT_EQ(bubble(), nullptr) << "the bubble goes with the mouse";
}

TEST_F(PanelOnScreen, BubbleFollowsTheValueWhateverMovesIt)
{
    auto& knob = panel().mixKnob;
    auto& mix = parameter("mix");
    auto& history = processor.state.getEditHistory();
    // A 20-pixel drag moves mix away from its default. closeOpenEdit then ends the edit, so a
    // single undo reverts the whole drag.
    mouse->dragFromTo(on(knob), on(knob).translated(0.0f, -20.0f));
    settle();
    history.closeOpenEdit();
    const auto dragged = mix.getCurrentValueAsText();
    // The dragged text must differ from the default's "70/30", or undo and redo could not be told
    // apart.
    ASSERT_NE(dragged, "70/30");
    mouse->move(on(knob));
    ASSERT_NE(bubble(), nullptr);

    const struct
    {
        const char* what;
        std::function<void()> move;
        const char* shown;
    } moves[] = {
        { "undo", [&] { history.undo(); }, "70/30" },
        { "redo", [&] { history.redo(); }, nullptr },
        { "a double-click reset", [&] { mouse->doubleClick(on(knob)); }, "70/30" },
        { "automation", [&] { mix.setValueNotifyingHost(0.8f); }, "20/80" },
        { "a preset", [&] {
              juce::XmlElement tree("PluginState");
              tree.setAttribute("mix", 0.5);
              // The XML sets only mix, loaded as a preset; 0.5 reads "50/50".
              processor.state.loadStateXml(&tree, vantrel::PluginState::LoadSource::preset);
          }, "50/50" },
    };
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.what);
        m.move();
        // Each move is followed by settle() so that any refresh queued for the message thread
        // lands before the bubble's text is read.
        settle();
        ASSERT_NE(bubble(), nullptr) << "the mouse stays over the knob";
        EXPECT_EQ(bubble()->getText(), "Dry/Wet: " + (m.shown != nullptr ? juce::String(m.shown) : dragged));
    }
}

TEST_F(PanelOnScreen, EveryBubbleStaysInsideTheEditorAtEverySize)
{
    // Covers the smallest allowed scale, an in-between one and full size, in that order.
    for (const auto scale : { PanelLayout::smallestScale, 0.75, 1.0 })
    {
        // As a drag of the corner handle sets it.
        editor().applyBoundsToComponent(editor(), { juce::roundToInt(PanelLayout::panelWidth * scale),
                                                    juce::roundToInt(PanelLayout::panelHeight * scale) });
        settle();
        for (auto* knob : { &panel().earlySizeKnob, &panel().earlyLevelKnob, &panel().sizeKnob, &panel().widthKnob,
                            &panel().mixKnob, &panel().preDelayKnob, &panel().bandwidthKnob, &panel().dampingKnob,
                            &panel().modulationKnob })
        {
            SCOPED_TRACE(knob->getName() + " at " + juce::String(scale));
            // Leaving first makes each knob open a fresh bubble instead of reusing the previous
            // knob's.
            mouse->leave();
            mouse->move(on(*knob));
            ASSERT_NE(bubble(), nullptr);
            // The longest text a bubble shows: the value and the decay time.
            bubble()->updatePosition(knob->getName() + ": 100.0% Â· 10.0 s");
            const auto shown = editor().getLocalArea(bubble(), bubble()->getLocalBounds());
            EXPECT_TRUE(editor().getLocalBounds().contains(shown)) << shown.toString();
            const auto tip = editor().getLocalPoint(bubble(), bubble()->getArrowTip());
            const auto knobArea = editor().getLocalArea(knob, knob->getLocalBounds());
            // The knob area is grown by one pixel to allow for rounding of the arrow tip at
            // fractional scales.
            EXPECT_TRUE(knobArea.expanded(1).contains(tip)) << "the arrow points at the knob: " << tip.toString();
        }
    }
    // The last scale is 1.0, so the editor ends at the full panel width.
    EXPECT_EQ(editor().getWidth(), PanelLayout::panelWidth);
}

TEST_F(PanelOnScreen, KnobDragsReachTheHostWithGesturesDoubleClickResetsAndRightClickDoesNothing)
{
    auto& knob = panel().mixKnob;
    HostCounter host(processor);
    // A tenth of the range takes 12.5 screen pixels, so the full range is 125. A 200-pixel drag up
    // goes past the top and clamps at 1.0.
    mouse->dragFromTo(on(knob), on(knob).translated(0.0f, -200.0f));
    EXPECT_FLOAT_EQ(parameter("mix").getValue(), 1.0f);
    // The whole drag is wrapped in exactly one host gesture.
    EXPECT_EQ(host.gestures, 1);
    EXPECT_FALSE(host.changed.isEmpty());

    host.changed.clear();
    // The second argument makes this a right-button press, per the check below.
    mouse->press(on(knob), true);
    mouse->drag(on(knob).translated(0.0f, 100.0f));
    mouse->release(on(knob).translated(0.0f, 100.0f));
    settle();
    EXPECT_FLOAT_EQ(parameter("mix").getValue(), 1.0f) << "right button does not drag";
    EXPECT_TRUE(host.changed.isEmpty());
    // The right press opens a modal menu; it is dismissed so it does not hold the following
    // clicks.
    EXPECT_NE(juce::Component::getCurrentlyModalComponent(), nullptr) << "the knob's menu instead";
    juce::PopupMenu::dismissAllActiveMenus();
    settle();

    mouse->doubleClick(on(knob));
    settle();
    // The default is 0.3, which gives frame 38 (0.3 × 127 = 38.1).
    EXPECT_FLOAT_EQ(parameter("mix").getValue(), 0.3f);
    EXPECT_EQ(knob.getFrameIndex(), 38);
    EXPECT_TRUE(host.changed.contains(parameter("mix").getParameterIndex()));
    EXPECT_TRUE(host.changesOutsideGestures.isEmpty()) << "the reset is recorded inside a gesture";
    EXPECT_EQ(host.gestureEnds, host.gestures);
}

// A host closing its window (or a shortcut) while the mouse still holds a knob.
TEST_F(PanelOnScreen, ClosingTheEditorDuringADragEndsTheGesture)
{
    HostCounter host(processor);
    auto& knob = panel().sizeKnob;
    mouse->press(on(knob));
    mouse->drag(on(knob).translated(0.0f, -20.0f));
    ASSERT_EQ(host.gestures, 1);
    ASSERT_EQ(host.gestureEnds, 0);

    // Destroying the editor while the mouse still holds the knob must close the open gesture
    // itself.
    window->editor.reset();
    EXPECT_EQ(host.gestureEnds, 1);
    EXPECT_TRUE(host.open.isEmpty()) << "no parameter stays touched";
}

TEST_F(PanelOnScreen, InitReturnsAllTenParametersToTheirDefaultsAndTellsTheHost)
{
    for (auto* p : processor.state.parameters)
        p->setValue(p->getDefaultValue() > 0.5f ? 0.05f : 0.95f);
    settle();
    processor.state.setPresetNames("Cathedral", "Halls");
    settle();
    ASSERT_EQ(panel().presetNameButton.getButtonText(), "Cathedral");

    HostCounter host(processor);
    mouse->click(on(panel().initButton));
    settle();

    // The counts of ten below depend on there being exactly ten parameters.
    ASSERT_EQ(processor.state.parameters.size(), 10);
    for (auto* p : processor.state.parameters)
    {
        EXPECT_EQ(p->getValue(), p->getDefaultValue()) << p->parameterID;
        EXPECT_TRUE(host.changed.contains(p->getParameterIndex())) << p->parameterID;
    }
    EXPECT_EQ(host.changed.size(), 10);
    EXPECT_EQ(host.gestures, 10) << "each reset is an edit that touch and latch automation record";
    EXPECT_EQ(host.gestureEnds, 10);
    EXPECT_TRUE(host.changesOutsideGestures.isEmpty());
    EXPECT_FALSE(panel().bypassButton.getToggleState());
    EXPECT_EQ(panel().mixKnob.getFrameIndex(), 38);
    EXPECT_EQ(panel().presetNameButton.getButtonText(), "Init");
    EXPECT_EQ(processor.state.getPresetName(), "Init");
}

// The lock beside Dry/Wet: a toggle that shows its state, is remembered in the settings file,
// and keeps Dry/Wet through Init while the rest returns to its defaults.
TEST_F(PanelOnScreen, DryWetLockTogglesAndInitKeepsTheLockedMix)
{
    auto& lock = panel().mixLockButton;
    EXPECT_FALSE(lock.getToggleState());
    EXPECT_FALSE(lock.isDrawnWithLookAndFeel()) << "drawn from its images";

    mouse->click(on(lock));
    settle();
    EXPECT_TRUE(lock.getToggleState());
    // The lock is stored in Settings.txt in the product folder and rewritten on each toggle,
    // checked for both values.
    const auto settings = processor.state.getProductFolder().getChildFile("Settings.txt");
    EXPECT_TRUE(settings.loadFileAsString().contains("DryWetLock=\"1\""));

    parameter("mix").setValue(0.9f);
    parameter("size").setValue(0.1f);
    settle();
    mouse->click(on(panel().initButton));
    settle();
    // With the lock on, Init leaves mix at exactly 0.9 while size goes back to its default.
    EXPECT_EQ(parameter("mix").getValue(), 0.9f);
    EXPECT_EQ(parameter("size").getValue(), parameter("size").getDefaultValue());

    mouse->click(on(lock));
    settle();
    EXPECT_FALSE(lock.getToggleState());
    EXPECT_TRUE(settings.loadFileAsString().contains("DryWetLock=\"0\""));
    mouse->click(on(panel().initButton));
    settle();
    EXPECT_EQ(parameter("mix").getValue(), parameter("mix").getDefaultValue());
}

// Whoever loads a state (a host restore on its own thread, a DAW's preset browser, the panel's
// own preset bar), the panel ends up showing that state's preset name; a file that cannot be
// loaded says so until the next load.
TEST_F(PanelOnScreen, PresetNameFollowsEveryLoadAndShowsAFailedOne)
{
    auto& nameButton = panel().presetNameButton;
    // Runs the message loop until the name button shows the given text, and reports whether it
    // ever did.
    auto shows = [&](const juce::String& text) { return pumpUntil([&] { return nameButton.getButtonText() == text; }); };

    juce::MemoryBlock chunk;
    {
        // A separate processor, scoped so it is gone before the restore, produces a state chunk
        // whose preset name is "Cathedral".
        VantrelAlgorithmicReverbAudioProcessor source;
        source.state.setPresetNames("Cathedral", "Halls");
        source.getStateInformation(chunk);
    }
    // Restores on a worker thread as a host may do, so the name reaches the button only through
    // the message loop that shows() pumps.
    std::thread host([&] { processor.setStateInformation(chunk.getData(), (int) chunk.getSize()); });
    host.join();
    EXPECT_TRUE(shows("Cathedral"));

    emptyLibrary();
    auto& state = processor.state;
    ASSERT_TRUE(state.savePresetToFile(state.presetFolder.getChildFile("A Good One.tz5")));
    // Unclosed elements make this file fail to load, while the rescan still lists it as a preset.
    state.presetFolder.getChildFile("B Broken.tz5").replaceWithText("<PluginState size=\"0.2\"><SeqPreset>");
    state.rescanPresets();
    ASSERT_EQ(state.presetFiles.size(), 2);
    // Realigns the current index with the current file after the rescan has rebuilt the list.
    state.currentPresetIndex = state.findPresetIndex(state.currentPresetFile);
    // The order of the two files is not assumed; next or previous is chosen so the click lands on
    // the broken one.
    const bool brokenIsSecond = state.presetFiles[1].getFileName() == "B Broken.tz5";
    const auto sizeBefore = parameter("size").getValue();

    mouse->click(on(brokenIsSecond ? panel().nextButton : panel().previousButton));
    EXPECT_TRUE(shows("B Broken (cannot load)"));
    EXPECT_EQ(parameter("size").getValue(), sizeBefore) << "nothing was loaded";
    EXPECT_EQ(state.getPresetName(), "A Good One") << "the state keeps the name of what it holds";

    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE(shows("Cathedral")) << "the next load clears the mark";
    // Removes the two preset files this test wrote.
    for (const auto& file : state.presetFiles)
        file.deleteFile();
}
TEST_F(PanelOnScreen, PresetBarButtonsAreMomentaryAndBypassToggles)
{
    auto& p = panel();
    // The preset bar buttons must stay untoggled after both single and double clicks.
    for (auto* button : { &p.previousButton, &p.nextButton, &p.initButton })
    {
        mouse->click(on(*button));
        settle();
        EXPECT_FALSE(button->getToggleState()) << button->getName();
        mouse->doubleClick(on(*button));
        EXPECT_FALSE(button->getToggleState()) << button->getName();
    }

    mouse->click(on(p.bypassButton));
    settle();
    EXPECT_TRUE(p.bypassButton.getToggleState());
    EXPECT_EQ(parameter("bypass").getValue(), 1.0f);
    mouse->click(on(p.bypassButton));
    settle();
    EXPECT_FALSE(p.bypassButton.getToggleState());
    EXPECT_EQ(parameter("bypass").getValue(), 0.0f);
}

TEST_F(PanelOnScreen, PreviousAndNextShowTheLoadedPresetAndStopAtTheEnds)
{
    emptyLibrary();
    auto& state = processor.state;
    for (auto [name, size] : { std::pair { "Alpha", 0.2f }, { "Beta", 0.9f } })
    {
        parameter("size").setValue(size);
        ASSERT_TRUE(state.savePresetToFile(state.presetFolder.getChildFile(juce::String(name) + ".tz5")));
    }
    // With no current file, previous has no position to step back from and goes to the first
    // preset.
    state.currentPresetFile = juce::File();
    panel().presetNameButton.setButtonText("Init");

    auto& p = panel();
    mouse->click(on(p.previousButton)); // no current file: the first preset
    settle();
    const auto first = state.presetFiles[0].getFileNameWithoutExtension();
    EXPECT_EQ(p.presetNameButton.getButtonText(), first);

    mouse->click(on(p.previousButton)); // already at the first: nothing changes
    EXPECT_EQ(p.presetNameButton.getButtonText(), first);

    mouse->click(on(p.nextButton));
    settle();
    const auto second = state.presetFiles[1].getFileNameWithoutExtension();
    EXPECT_EQ(p.presetNameButton.getButtonText(), second);
    // The file order is not assumed, so the expected size depends on which name came second.
    EXPECT_FLOAT_EQ(parameter("size").getValue(), second == "Alpha" ? 0.2f : 0.9f);
    // The frame is the normalised value times 127, truncated.
    EXPECT_EQ(p.sizeKnob.getFrameIndex(), (int) (parameter("size").getValue() * 127));

    const auto sizeAtTheEnd = parameter("size").getValue();
    // The next button at the last preset loads nothing, so the name and size stay as they were.
    mouse->click(on(p.nextButton)); // the last: nothing loads
    settle();
    EXPECT_EQ(p.presetNameButton.getButtonText(), second);
    EXPECT_EQ(parameter("size").getValue(), sizeAtTheEnd);
}

TEST_F(PanelOnScreen, PresetMenuChoiceIsShownAndTheButtonReturnsToNormal)
{
    emptyLibrary();
    auto& state = processor.state;
    parameter("size").setValue(0.2f);
    ASSERT_TRUE(state.savePresetToFile(state.presetFolder.getChildFile("Plate.tz5")));
    state.setPresetNames("Init", "");
    settle();
    ASSERT_EQ(panel().presetNameButton.getButtonText(), "Init");

    auto& nameButton = panel().presetNameButton;
    mouse->click(on(nameButton));
    ASSERT_TRUE(pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* menu = juce::Component::getCurrentlyModalComponent();
    // Keyboard navigation of the modal menu picks the saved preset "Plate", checked below.
    menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // The menu's last mouse and focus events may still be queued when the name changes: wait for
    // the state under test itself.
    EXPECT_TRUE(pumpUntil([&] {
        return nameButton.getButtonText() == "Plate" && nameButton.getState() == juce::Button::buttonNormal;
    })) << "text " << nameButton.getButtonText() << ", state " << (int) nameButton.getState();
    EXPECT_FALSE(nameButton.getToggleState());
}

TEST_F(PanelOnScreen, SaveShowsTheNewNameAndCancelKeepsTheOld)
{
    // The rest of this test depends on JUCE's own file browser being used.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native dialog would open outside this process";
    auto& nameButton = panel().presetNameButton;
    auto modal = [] { return juce::Component::getCurrentlyModalComponent(); };

    mouse->click(on(panel().saveButton));
    EXPECT_FALSE(panel().saveButton.getToggleState());
    ASSERT_TRUE(pumpUntil([&] { return findInside<juce::FileBrowserComponent>(modal()) != nullptr; }));
    // Exit code 0 is taken as cancel, so the name stays "Init" and nothing is saved.
    modal()->exitModalState(0);
    ASSERT_TRUE(pumpUntil([&] { return modal() == nullptr; }));
    tz5test::pumpMessages();
    EXPECT_EQ(nameButton.getButtonText(), "Init");

    mouse->click(on(panel().saveButton));
    ASSERT_TRUE(pumpUntil([&] { return findInside<juce::FileBrowserComponent>(modal()) != nullptr; }));
    findInside<juce::FileBrowserComponent>(modal())->setFileName("Bright Room");
    // Exit code 1 confirms the dialog with the file name typed above.
    modal()->exitModalState(1);
    ASSERT_TRUE(pumpUntil([&] { return nameButton.getButtonText() == "Bright Room"; }));
    EXPECT_TRUE(processor.state.presetFolder.getChildFile("Bright Room.tz5").existsAsFile());
}

TEST_F(PanelOnScreen, MetersShowLevelsInDecibelsClampedToTheirRange)
{
    // Silence maps to the floor of -96 dB instead of negative infinity.
    EXPECT_DOUBLE_EQ(Editor::toDecibels(0.0f), -96.0);
    EXPECT_DOUBLE_EQ(Editor::toDecibels(1.0f), 0.0);
    EXPECT_NEAR(Editor::toDecibels(2.0f), 6.0206, 1e-4);
    EXPECT_NEAR(Editor::toDecibels(0.001f), -60.0, 1e-4);

    EXPECT_EQ(panel().inputMeter.getFrameIndex(), 0) << "silent before the first levels";
    EXPECT_EQ(panel().outputMeter.getFrameIndex(), 0);

    struct Case
    {
        float input, output;
        int inputFrame, outputFrame;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 0, 115 },       // silence is the empty frame; 0 dB is 60/66 of the way
        { 2.0f, 1.0e-4f, 127, 0 },    // +6.02 dB is full; -80 dB is empty
        { 0.5f, 0.001f, 103, 0 },     // -6.02 dB; exactly -60 dB
    };
    for (const auto& c : cases)
    {
        editor().levelsChanged(c.input, c.output);
        EXPECT_EQ(panel().inputMeter.getFrameIndex(), c.inputFrame) << c.input;
        EXPECT_EQ(panel().outputMeter.getFrameIndex(), c.outputFrame) << c.output;
    }
    EXPECT_EQ(bubble(), nullptr);
    mouse->move(on(panel().inputMeter));
    // Hovering a meter shows no value bubble, unlike hovering a knob.
    EXPECT_EQ(bubble(), nullptr) << "meters show no bubble";
}

TEST_F(PanelOnScreen, MetersFollowAudioThroughTheProcessor)
{
    // The processor is prepared at 44.1 kHz with 512-sample blocks before any blocks are fed to
    // it.
    processor.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    parameter("bypass").setValue(1.0f); // with bypass both meters see the same signal
    for (int i = 0; i < 40; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                block.setSample(ch, n, 0.5f * std::sin(0.05f * (float) n));
        processor.processBlock(block, midi);
        // Pumps the message loop between blocks so the levels can reach the meters.
        tz5test::pumpFor(15);
    }
    tz5test::pumpFor(200);
    EXPECT_GT(panel().inputMeter.getFrameIndex(), 90);
    // Bypass sends the input through unchanged, so both meters must end on the same frame.
    EXPECT_EQ(panel().inputMeter.getFrameIndex(), panel().outputMeter.getFrameIndex());
}

TEST(EditorLifetime, OpeningAndClosingWhileAnotherThreadAutomatesLeavesNoBoundControls)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    std::atomic<bool> running { true };
    // Writes random values to every parameter in a tight loop until running is cleared.
    std::thread automation([&] {
        juce::Random random(7);
        while (running.load())
            for (auto* p : processor.state.parameters)
                p->setValue(random.nextFloat());
    });

    for (int i = 0; i < 100; ++i)
    {
        {
            // The window and its editor exist only within this block, so each of the 100 passes
            // builds and destroys an editor while automation runs.
            tz5test::HostWindow window(processor);
            auto& panel = dynamic_cast<Editor&>(*window.editor).getPanel();
            processor.state.dispatchPendingUpdates();
            // Every tenth pass hovers the size knob so that a bubble is opened and then destroyed
            // together with the editor.
            if (i % 10 == 0)
            {
                tz5test::DesktopMouse mouse(window);
                // (70, 60) is in the size knob's own coordinates and is converted to window
                // coordinates for the mouse.
                mouse.move(window.getLocalPoint(&panel.sizeKnob, juce::Point<float>(70.0f, 60.0f)));
                EXPECT_NE(findInside<vantrel::PopupDisplayComponent>(window.editor.get()), nullptr);
            }
            dynamic_cast<Editor&>(*window.editor).levelsChanged(0.5f, 0.25f);
        }
        // The editor is gone: refreshes must find no control to move.
        processor.state.dispatchPendingUpdates();
        tz5test::pumpMessages(1);
    }
    // Stops the automation thread before the final dispatch, so no new value arrives after it.
    running = false;
    automation.join();
    processor.state.dispatchPendingUpdates();
    tz5test::pumpFor(60);

    // With a control left bound, the refresh above would have written into freed memory (the
    // sanitizer build reports it); the meter has let go of the editor as well.
    EXPECT_TRUE(processor.meter->listeners.isEmpty());
}
