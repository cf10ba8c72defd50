// The mark on the preset name: it tells the musician that the sound is no longer the preset they
// loaded or saved, so they know to save it. Only their own edits in the editor set it.

#include "framework/state/CurrentPreset.h"
#include "product/MainUI.h"
#include "product/TZ5LookNFeel.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "product/VantrelAlgorithmicReverbAudioProcessorEditor.h"
#include "tests/support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class PresetMark : public ::testing::Test
{
protected:
    PresetMark()
    {
        vantrel::ObloAudioProcessorEditor::getSizeFile(processor.state).deleteFile();
        openEditor();
    }

    ~PresetMark() override
    {
        mouse.reset();
        window.reset();
        vantrel::ObloAudioProcessorEditor::getSizeFile(processor.state).deleteFile();
    }

    void openEditor()
    {
        mouse.reset();
        window.reset(); // the processor has one editor at a time
        window = std::make_unique<tz5test::HostWindow>(processor);
        mouse = std::make_unique<tz5test::DesktopMouse>(*window);
    }

    MainUI& panel() { return dynamic_cast<VantrelAlgorithmicReverbAudioProcessorEditor&>(*window->editor).getPanel(); }

    /** What the preset-name display shows once pending messages have run. */
    bool shownAsModified()
    {
        processor.state.dispatchPendingUpdates();
        tz5test::pumpMessages();
        return (bool) panel().presetNameButton.getProperties()[TZ5LookNFeel::modifiedMarkProperty];
    }

    juce::Point<float> centreOf(juce::Component& control)
    {
        return window->getLocalPoint(&control, control.getLocalBounds().getCentre().toFloat());
    }

    void turn(juce::Component& knob) { mouse->dragFromTo(centreOf(knob), centreOf(knob).translated(0.0f, -20.0f)); }

    VantrelAlgorithmicReverbAudioProcessor processor;
    std::unique_ptr<tz5test::HostWindow> window;
    std::unique_ptr<tz5test::DesktopMouse> mouse;
};
} // namespace

TEST_F(PresetMark, SetByTheUsersEditsOnlyAndKeptWhileTheEditorIsClosed)
{
    auto& state = processor.state;
    EXPECT_FALSE(shownAsModified());

    // Automation from the host's thread and the bypass switch leave the preset as it was.
    std::thread automation([this] { processor.state.findParameter("size")->setValue(0.9f); });
    automation.join();
    EXPECT_FALSE(shownAsModified()) << "automation";
    mouse->click(centreOf(panel().bypassButton));
    EXPECT_EQ(state.findParameter("bypass")->getValue(), 1.0f);
    EXPECT_FALSE(shownAsModified()) << "bypass";

    turn(panel().mixKnob);
    EXPECT_TRUE(state.isPresetModified());
    EXPECT_TRUE(shownAsModified()) << "a knob moved";
    EXPECT_EQ(panel().presetNameButton.getButtonText(), state.presetName) << "the name itself stays clean";

    openEditor();
    EXPECT_TRUE(shownAsModified()) << "a new editor shows the state's mark";

    // The wheel and a double-click reset are edits too.
    for (auto edit : { 0, 1 })
    {
        state.setPresetModified(false);
        EXPECT_FALSE(shownAsModified());
        auto& knob = panel().sizeKnob;
        if (edit == 0)
            mouse->wheel(centreOf(knob), 0.25f);
        else
            mouse->doubleClick(centreOf(knob));
        EXPECT_TRUE(shownAsModified()) << (edit == 0 ? "wheel" : "double-click");
    }
}

TEST_F(PresetMark, ClearedByASaveALoadAHostRestoreAndInit)
{
    auto& state = processor.state;
    const auto file = state.presetFolder.getChildFile("Marked.tz5");

    struct Step
    {
        const char* what;
        std::function<void()> clear;
    };
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    const Step steps[] = {
        { "save", [&] { ASSERT_TRUE(state.savePresetToFile(file)); } },
        { "load", [&] { ASSERT_TRUE(state.loadPresetFile(file)); } },
        { "host restore", [&] { processor.setStateInformation(chunk.getData(), (int) chunk.getSize()); } },
        { "Init", [&] { mouse->click(centreOf(panel().initButton)); } },
    };
    for (const auto& step : steps)
    {
        turn(panel().earlyLevelKnob);
        ASSERT_TRUE(shownAsModified()) << step.what;
        step.clear();
        EXPECT_FALSE(shownAsModified()) << step.what;
    }
    file.deleteFile();
}

TEST_F(PresetMark, AProjectKeepsTheMarkAndThePlaceInTheList)
{
    // A bank of three of its own: other tests may have emptied the library.
    auto& state = processor.state;
    const auto bank = state.presetFolder.getChildFile("Place");
    ASSERT_TRUE(bank.createDirectory());
    for (const auto* name : { "One", "Two", "Three" })
        ASSERT_TRUE(state.savePresetToFile(bank.getChildFile(juce::String(name) + ".tz5")));
    const auto second = state.findPresetIndex(bank.getChildFile("Two.tz5"));
    ASSERT_GE(second, 0);
    ASSERT_TRUE(state.loadPresetAtIndex(second));
    turn(panel().earlyLevelKnob);
    ASSERT_TRUE(shownAsModified());
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);

    // A restart: the Standalone and every host hand the saved chunk to a new instance.
    VantrelAlgorithmicReverbAudioProcessor reopened;
    reopened.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE(reopened.state.isPresetModified());
    EXPECT_EQ(reopened.state.getPresetName(), "Two");
    ASSERT_TRUE(reopened.state.nextPreset());
    EXPECT_EQ(reopened.state.currentPresetFile, state.presetFiles[second + 1]) << "next goes on from the preset it had";

    // A preset file carries neither; a chunk naming a file outside the library moves nothing.
    const auto file = state.presetFolder.getChildFile("Marked.tz5");
    ASSERT_TRUE(state.savePresetToFile(file));
    const auto saved = juce::parseXML(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->hasAttribute("modified"));
    EXPECT_FALSE(saved->hasAttribute("presetFile"));
    file.deleteFile();

    auto tree = vantrel::PluginState::decodeChunk(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(tree, nullptr);
    tree->setAttribute("presetFile", "../../outside.tz5");
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*tree, edited);
    VantrelAlgorithmicReverbAudioProcessor other;
    other.setStateInformation(edited.getData(), (int) edited.getSize());
    EXPECT_EQ(other.state.currentPresetFile, juce::File());
    bank.deleteRecursively();
}

TEST_F(PresetMark, DrawnAfterTheNameInTheAccentColour)
{
    auto& name = panel().presetNameButton;
    auto accentColumns = [&name]
    {
        const auto image = tz5test::paintToImage(name, juce::Colours::black);
        int left = image.getWidth(), right = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getGreen() > 128)
                {
                    left = juce::jmin(left, x);
                    right = juce::jmax(right, x);
                }
        return juce::Range<int>(left, right + 1);
    };
    const auto clean = accentColumns();
    processor.state.setPresetModified(true);
    ASSERT_TRUE(shownAsModified());
    const auto marked = accentColumns();
    EXPECT_GT(marked.getEnd(), clean.getEnd() + 5) << "a mark follows the name";
    EXPECT_GT(marked.getLength(), clean.getLength());
}

// What shows of the preset, alone: changes made on another thread reach the listeners on the
// message thread, once for the whole burst; a failed load shows until the preset is named
// again, and a loaded tree's names come without the mark.
TEST(CurrentPreset, ABurstOfChangesIsToldOnceOnTheMessageThread)
{
    juce::CriticalSection lock;
    vantrel::CurrentPreset preset(lock);
    struct Panel : vantrel::CurrentPreset::Listener
    {
        void presetShownChanged() override
        {
            ++calls;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }
        int calls = 0;
        bool onMessageThread = false;
    } panel;
    preset.addListener(&panel);

    std::thread host([&] {
        preset.setPresetNames("Hall", "Rooms");
        preset.setModified(true);
        preset.markLoadFailed(juce::File("/presets/Broken.tz5"));
    });
    host.join();
    EXPECT_EQ(panel.calls, 0);
    tz5test::pumpMessages();
    EXPECT_EQ(panel.calls, 1);
    EXPECT_TRUE(panel.onMessageThread);
    EXPECT_EQ(preset.getPresetNameToShow(), "Broken (cannot load)");
    EXPECT_EQ(preset.getPresetName(), "Hall") << "the names stay those of what is loaded";
    EXPECT_TRUE(preset.isModified());

    preset.takeNamesOfLoadedTree("Plate", "");
    EXPECT_EQ(preset.getPresetNameToShow(), "Plate");
    EXPECT_EQ(preset.getBankName(), "");
    EXPECT_FALSE(preset.isModified());
    tz5test::pumpMessages();
    EXPECT_EQ(panel.calls, 2);

    preset.setModified(false);
    tz5test::pumpMessages();
    EXPECT_EQ(panel.calls, 2) << "a mark that did not change tells nobody";
    preset.removeListener(&panel);
}
