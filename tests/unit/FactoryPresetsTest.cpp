// The factory presets as a new user meets them: written into the preset library on the first
// start, loaded through the library like any file, and never forced on the user again.

#include "framework/state/PresetLibrary.h"
#include "product/ReverbParameters.h"
#include "product/TZ5FactoryPresets.h"
#include "product/TZ5Lv2Bundle.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/support/ReverbUserFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using Processor = VantrelAlgorithmicReverbAudioProcessor;
using tz5test::reverbFolder;

juce::File libraryFolder() { return reverbFolder().getChildFile("Presets"); }
juce::File settingsFile() { return tz5test::reverbSettingsFile(); }

juce::File libraryFile(const vantrel::FactoryPresets::Preset& preset)
{
    return libraryFolder().getChildFile(preset.bank).getChildFile(preset.name + ".tz5");
}

/** Every file below the library with its content. */
std::map<juce::String, juce::String> snapshotLibrary()
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : libraryFolder().findChildFiles(juce::File::findFiles, true, "*"))
        files[f.getRelativePathFrom(libraryFolder())] = f.loadFileAsString() + "@" + juce::String(f.getLastModificationTime().toMilliseconds());
    return files;
}

class FactoryPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override { reverbFolder().deleteRecursively(); }
    void TearDown() override { reverbFolder().deleteRecursively(); }
};
} // namespace

TEST_F(FactoryPresetsTest, TheFactorySetHasAtLeastSixteenPresetsInThreeBanks)
{
    const auto presets = TZ5FactoryPresets::all();
    EXPECT_GE(presets.size(), 16);
    EXPECT_GE(vantrel::FactoryPresets::bankNames(presets).size(), 3);
    juce::StringArray names;
    for (const auto& preset : presets)
    {
        EXPECT_FALSE(names.contains(preset.name)) << "one name, one sound: " << preset.name;
        names.add(preset.name);
        const auto tree = juce::parseXML(juce::String::fromUTF8(preset.data, preset.size));
        ASSERT_NE(tree, nullptr) << preset.name;
        EXPECT_EQ(tree->getStringAttribute("preset"), preset.name) << "the file names itself";
        EXPECT_EQ(tree->getDoubleAttribute("bypass", -1.0), 0.0) << preset.name << ": stored switched on";
    }
    ASSERT_TRUE(TZ5FactoryPresets::find(presets.getFirst().name.toUpperCase()).has_value());
    EXPECT_FALSE(TZ5FactoryPresets::find("No Such Preset").has_value());
}

TEST_F(FactoryPresetsTest, FirstStartInstallsThemAndEachLoadsItsValuesThroughTheLibrary)
{
    Processor processor;
    const auto presets = TZ5FactoryPresets::all();
    auto& state = processor.state;
    EXPECT_EQ(state.presetFiles.size(), presets.size()) << "the library lists them at once";
    EXPECT_TRUE(settingsFile().loadFileAsString().contains("FactoryPresets=\"1\""));

    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.name);
        const auto file = libraryFile(preset);
        ASSERT_TRUE(file.existsAsFile());
        EXPECT_EQ(file.loadFileAsString(), juce::String::fromUTF8(preset.data, preset.size));

        const int index = state.findPresetIndex(file);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(state.loadPresetAtIndex(index));
        EXPECT_EQ(state.presetName, preset.name);
        EXPECT_EQ(state.bankName, preset.bank);

        const auto tree = juce::parseXML(file);
        for (auto* p : state.parameters)
            EXPECT_FLOAT_EQ(p->getValue(), (float) tree->getDoubleAttribute(p->parameterID, -1.0)) << p->parameterID;
    }

    // The menu shows one submenu per factory bank.
    const auto menu = state.createPresetMenu();
    EXPECT_EQ(menu.files.size(), presets.size());
}

// Hosts list the LV2 bundle's presets; loading one must give what the editor's menu gives.
TEST_F(FactoryPresetsTest, TheLv2PresetsHoldWhatTheEditorsPresetLoadGives)
{
    const auto parameters = TZ5Parameters::createAll();
    const auto bundlePresets = TZ5Lv2Bundle::factoryPresets(parameters);
    const auto presets = TZ5FactoryPresets::all();
    ASSERT_EQ(bundlePresets.size(), (size_t) presets.size());

    Processor processor;
    auto& state = processor.state;
    for (size_t i = 0; i < bundlePresets.size(); ++i)
    {
        const auto& bundlePreset = bundlePresets[i];
        SCOPED_TRACE(bundlePreset.name);
        // From values the editor never shows, so a parameter the preset leaves alone would show.
        for (auto* p : state.parameters)
            p->setValue(0.123f);
        ASSERT_TRUE(state.loadPresetFile(libraryFile(presets[(int) i])));
        ASSERT_EQ(bundlePreset.normalisedValues.size(), (size_t) state.parameters.size());
        for (int n = 0; n < state.parameters.size(); ++n)
        {
            auto* p = state.parameters[n];
            if (state.isKeptByPresetLoads(p->parameterID))
                EXPECT_TRUE(std::isnan(bundlePreset.normalisedValues[(size_t) n])) << p->parameterID << " stays out";
            else
                EXPECT_EQ(bundlePreset.normalisedValues[(size_t) n], p->getValue()) << p->parameterID;
        }
        const auto tree = juce::parseXML(bundlePreset.stateTree);
        ASSERT_NE(tree, nullptr) << "the state the preset carries";
        EXPECT_EQ(tree->getStringAttribute("preset"), bundlePreset.name);
        EXPECT_EQ(tree->getStringAttribute("bank"), bundlePreset.bank);
    }
}

TEST_F(FactoryPresetsTest, LaterStartsChangeNothingAndTheUsersEditsAndDeletionsStand)
{
    const auto presets = TZ5FactoryPresets::all();
    ASSERT_GE(presets.size(), 2);
    {
        Processor first;
    }
    const auto edited = libraryFile(presets[0]), deleted = libraryFile(presets[1]);
    edited.replaceWithText("<?xml version=\"1.0\"?>\n<PluginState size=\"0.123\"/>\n");
    ASSERT_TRUE(deleted.deleteFile());
    const auto settingsBefore = settingsFile().loadFileAsString();
    const auto before = snapshotLibrary();

    {
        Processor second;
        EXPECT_EQ(second.state.presetFiles.size(), presets.size() - 1);
    }
    EXPECT_EQ(snapshotLibrary(), before);
    EXPECT_FALSE(deleted.exists()) << "a deleted factory preset does not come back";
    EXPECT_EQ(settingsFile().loadFileAsString(), settingsBefore);

    // Even when the record is lost with the settings file, existing bank folders are the user's.
    settingsFile().deleteFile();
    {
        Processor third;
    }
    EXPECT_EQ(snapshotLibrary(), before);
    EXPECT_TRUE(settingsFile().loadFileAsString().contains("FactoryPresets=\"1\""));
}

// A user who already keeps a bank of a factory bank's name, with a file of a factory preset's
// name, and whose settings file is unreadable (so nothing can be recorded): the folder is the
// user's, nothing is written into it, and the broken settings file is left for the user to mend.
TEST_F(FactoryPresetsTest, AUsersOwnBankAndFileOfTheSameNameAreNeverTouched)
{
    const auto presets = TZ5FactoryPresets::all();
    const auto own = libraryFile(presets[0]);
    own.getParentDirectory().createDirectory();
    own.replaceWithText("mine");
    settingsFile().replaceWithText("<Settings SkinName=");

    {
        Processor processor;
        EXPECT_EQ(processor.state.presetFiles.size(), 1);
    }
    EXPECT_EQ(own.loadFileAsString(), "mine");
    EXPECT_EQ(snapshotLibrary().size(), 1u);
    EXPECT_EQ(settingsFile().loadFileAsString(), "<Settings SkinName=");
}

TEST(FactoryPresetFiles, RefusesTextThatIsNoPresetOrNamesNoUsableBank)
{
    const struct
    {
        const char* text;
        bool accepted;
    } cases[] = {
        { "<PluginState preset=\"A\" bank=\"Plates\" size=\"0.5\"/>", true },
        { "<PluginState preset=\"A\" size=\"0.5\"/>", false },
        { "<PluginState bank=\"../Outside\"/>", false },
        { "<PluginState bank=\"a/b\"/>", false },
        { "<PluginState bank=\"..\"/>", false },
        { "<Settings bank=\"Plates\"/>", false },
        { "<PluginState bank=\"Plates\"", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto preset = vantrel::FactoryPresets::fromFile("A.tz5", c.text, (int) std::strlen(c.text));
        EXPECT_EQ(preset.has_value(), c.accepted);
        if (preset)
        {
            EXPECT_EQ(preset->bank, "Plates");
            EXPECT_EQ(preset->name, "A");
        }
    }
}
