// Browsing presets without losing one's mix: preset loads (a file, previous/next, the menu) never
// switch Bypass, and with the Dry/Wet lock on they keep Dry/Wet too; a host restoring its project
// still sets everything. The lock itself is kept in the settings file.

#include "product/DryWetLock.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/support/ReverbUserFolder.h"

#include <gtest/gtest.h>

namespace
{
using Processor = VantrelAlgorithmicReverbAudioProcessor;
using tz5test::reverbFolder;

juce::File settingsFile() { return tz5test::reverbSettingsFile(); }

class PresetLocks : public ::testing::Test
{
protected:
    PresetLocks()
    {
        reverbFolder().deleteRecursively();
        processor = std::make_unique<Processor>();
        // A library of two presets of our own, one stored bypassed, both with other mixes.
        library().deleteRecursively();
        library().createDirectory();
        writePreset("A.tz5", { { "bypass", 1.0 }, { "mix", 0.9 }, { "size", 0.25 } });
        writePreset("B.tz5", { { "bypass", 0.0 }, { "mix", 0.1 }, { "size", 0.75 } });
        state().rescanPresets();
    }
    ~PresetLocks() override
    {
        processor.reset();
        reverbFolder().deleteRecursively();
    }

    vantrel::PluginState& state() { return processor->state; }
    juce::File library() { return state().presetFolder; }
    float value(const char* id) { return state().findParameter(id)->getValue(); }
    void set(const char* id, float v) { state().findParameter(id)->setValue(v); }

    void writePreset(const juce::String& name, std::initializer_list<std::pair<const char*, double>> values)
    {
        juce::XmlElement tree("PluginState");
        tree.setAttribute("PresetVersion", 1);
        for (const auto& [id, v] : values)
            tree.setAttribute(id, v);
        ASSERT_TRUE(tree.writeTo(library().getChildFile(name)));
    }

    /** Each way the user loads a preset, by file name. */
    void loadEachWay(const std::function<void(const juce::String& how)>& check)
    {
        auto& s = state();
        ASSERT_TRUE(s.loadPresetFile(library().getChildFile("A.tz5")));
        check("file A");
        ASSERT_TRUE(s.loadPresetAtIndex(s.findPresetIndex(library().getChildFile("B.tz5"))));
        check("file B");
        const bool stepped = s.findPresetIndex(library().getChildFile("B.tz5")) == 1 ? s.previousPreset() : s.nextPreset();
        ASSERT_TRUE(stepped);
        check("previous/next to A");
        const auto menu = s.createPresetMenu();
        s.presetMenuItemChosen(menu.files, menu.files.indexOf(library().getChildFile("B.tz5")) + 1);
        ASSERT_EQ(s.presetName, "B");
        check("menu B");
    }

    std::unique_ptr<Processor> processor;
};
} // namespace

TEST_F(PresetLocks, PresetLoadsNeverSwitchBypassButHostRestoresDo)
{
    for (const float bypass : { 0.0f, 1.0f })
    {
        set("bypass", bypass);
        loadEachWay([&](const juce::String& how) { EXPECT_EQ(value("bypass"), bypass) << how; });
    }

    set("bypass", 0.0f);
    juce::MemoryBlock chunk;
    processor->getStateInformation(chunk);
    set("bypass", 1.0f);
    processor->setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(value("bypass"), 0.0f) << "a host restore sets Bypass";
}

TEST_F(PresetLocks, DryWetLockKeepsTheMixOnPresetLoadsOnlyWhileOn)
{
    set("mix", 0.5f);
    ASSERT_TRUE(DryWetLock::set(state(), true));
    loadEachWay([&](const juce::String& how) {
        EXPECT_EQ(value("mix"), 0.5f) << how;
        EXPECT_EQ(value("size"), state().presetName == "A" ? 0.25f : 0.75f) << how << ": the rest loads";
    });

    ASSERT_TRUE(DryWetLock::set(state(), false));
    loadEachWay([&](const juce::String& how) {
        EXPECT_FLOAT_EQ(value("mix"), state().presetName == "A" ? 0.9f : 0.1f) << how;
    });
}

TEST_F(PresetLocks, HostRestoreSetsDryWetEvenWhenLocked)
{
    set("mix", 0.8f);
    juce::MemoryBlock chunk;
    processor->getStateInformation(chunk);
    DryWetLock::set(state(), true);
    set("mix", 0.2f);
    processor->setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_FLOAT_EQ(value("mix"), 0.8f);
}

// The lock lives in the settings file beside what is already there; a file without it reads as
// off, a later instance starts with it, and a file that is not XML is never overwritten.
TEST_F(PresetLocks, LockRoundTripsThroughTheSettingsFile)
{
    EXPECT_FALSE(DryWetLock::isOn(state())) << "a settings file without the attribute reads as off";

    settingsFile().replaceWithText("<Settings SkinName=\"Dark\" Other=\"x\" FactoryPresets=\"1\"/>");
    ASSERT_TRUE(DryWetLock::set(state(), true));
    {
        const auto root = juce::parseXML(settingsFile());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getStringAttribute("SkinName"), "Dark");
        EXPECT_EQ(root->getStringAttribute("Other"), "x");
        EXPECT_EQ(root->getStringAttribute("DryWetLock"), "1");
    }
    {
        Processor later;
        EXPECT_TRUE(DryWetLock::isOn(later.state));
        EXPECT_EQ(later.state.skinName, "Dark");
        ASSERT_TRUE(DryWetLock::set(later.state, false));
    }
    Processor third;
    EXPECT_FALSE(DryWetLock::isOn(third.state));

    settingsFile().replaceWithText("<Settings SkinName=\"Dark\"");
    EXPECT_FALSE(DryWetLock::set(third.state, true));
    EXPECT_TRUE(DryWetLock::isOn(third.state)) << "the lock still holds for this instance";
    EXPECT_EQ(settingsFile().loadFileAsString(), "<Settings SkinName=\"Dark\"");
}
