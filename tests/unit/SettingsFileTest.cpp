// The per-user settings file, read once while a processor is built.

#include "tests/support/PresetTestFixture.h"

using namespace presettest;

namespace
{
class SettingsFileTest : public PresetFolderTest
{
protected:
    static juce::File settingsFile() { return productFolder().getChildFile("Settings.txt"); }
};
} // namespace

TEST_F(SettingsFileTest, FirstStartCreatesAnEmptySettingsFileThatLaterInstancesOnlyRead)
{
    {
        TestProcessor first;
        const auto root = first.state.readSettings();
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->hasTagName("Settings"));
        EXPECT_EQ(root->getNumAttributes(), 0);
        EXPECT_TRUE(first.state.skinName.isEmpty());
    }
    EXPECT_EQ(settingsFile().loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Settings/>\r\n");

    const auto inode = inodeOf(settingsFile());
    TestProcessor second;
    EXPECT_NE(second.state.readSettings(), nullptr);
    EXPECT_EQ(inodeOf(settingsFile()), inode) << "an existing file is not rewritten";
    EXPECT_EQ(strayFilesIn(productFolder(), { "Settings.txt" }).joinIntoString(", "), "");
}

TEST_F(SettingsFileTest, SkinNameIsTakenFromAnyRootAndKeptWhenAbsentOrUnreadable)
{
    const struct
    {
        const char* text;
        bool parses;
        const char* skinName;
    } cases[] = {
        { "<OtherProduct SkinName=\"Dark\"/>", true, "Dark" },
        { "<Settings SkinName=\"\"/>", true, "" },
        { "<Settings Other=\"1\"/>", true, "Before" },
        { "<Settings SkinName=\"Dark\"><Skin></Settings>", false, "Before" },
        { "<Settings SkinName=\"Dark\"", false, "Before" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        productFolder().createDirectory();
        settingsFile().replaceWithText(c.text);

        TestProcessor processor;
        processor.state.skinName = "Before";
        EXPECT_EQ(processor.state.readSettings() != nullptr, c.parses);
        EXPECT_EQ(processor.state.skinName, c.skinName);
        EXPECT_EQ(settingsFile().loadFileAsString(), c.text) << "reading never repairs or rewrites the file";
    }
}

TEST_F(SettingsFileTest, FolderNamedSettingsTxtIsLeftAlone)
{
    settingsFile().getChildFile("keep.txt").create();
    TestProcessor processor;
    processor.state.skinName = "Before";

    EXPECT_EQ(processor.state.readSettings(), nullptr);
    EXPECT_FALSE(processor.state.writeSettings(juce::XmlElement("Settings")));
    EXPECT_TRUE(settingsFile().getChildFile("keep.txt").existsAsFile());
    EXPECT_EQ(processor.state.skinName, "Before");
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheGoodFile)
{
    TestProcessor processor;
    juce::XmlElement good("Settings");
    good.setAttribute("SkinName", "Dark");
    ASSERT_TRUE(processor.state.writeSettings(good));
    const auto goodBytes = settingsFile().loadFileAsString();

    juce::XmlElement large("Settings");
    large.setAttribute("SkinName", juce::String::repeatedString("x", 4000));
    {
        const ScopedFileSizeLimit diskFull(128);
        EXPECT_FALSE(processor.state.writeSettings(large));
    }
    EXPECT_EQ(settingsFile().loadFileAsString(), goodBytes);
    EXPECT_EQ(strayFilesIn(productFolder(), { "Settings.txt" }).joinIntoString(", "), "");

    ASSERT_TRUE(processor.state.writeSettings(large));
    EXPECT_NE(settingsFile().loadFileAsString(), goodBytes);
}
