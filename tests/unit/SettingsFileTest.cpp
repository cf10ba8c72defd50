// The per-user settings file, read once while a processor is built.

#include "framework/state/SettingsFile.h"
#include "framework/state/StateFiles.h"
#include "tests/support/PresetTestFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace presettest;

namespace
{
// The fixture's product folder holds the settings file, Settings.txt, which every test here
// creates, reads or replaces.
class SettingsFileTest : public PresetFolderTest
{
protected:
    static juce::File settingsFile() { return productFolder().getChildFile("Settings.txt"); }
};
} // namespace

TEST_F(SettingsFileTest, FirstStartCreatesAnEmptySettingsFileThatLaterInstancesOnlyRead)
{
    {
        // The first processor finds no file, so readSettings gives an empty Settings root and
        // skinName stays empty; the scope ends before the file on disk is checked.
        TestProcessor first;
        const auto root = first.state.readSettings();
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->hasTagName("Settings"));
        EXPECT_EQ(root->getNumAttributes(), 0);
        EXPECT_TRUE(first.state.skinName.isEmpty());
    }
    // The file the first processor created holds an XML header and an empty Settings element, with
    // CRLF line ends.
    EXPECT_EQ(settingsFile().loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Settings/>\r\n");

    // If the inode is unchanged after a second processor starts, the file was only read and not
    // replaced.
    const auto inode = inodeOf(settingsFile());
    TestProcessor second;
    EXPECT_NE(second.state.readSettings(), nullptr);
    EXPECT_EQ(inodeOf(settingsFile()), inode) << "an existing file is not rewritten";
    // strayFilesIn lists anything other than Settings.txt, so an empty list means no temporary or
    // backup file was left behind.
    EXPECT_EQ(strayFilesIn(productFolder(), { "Settings.txt" }).joinIntoString(", "), "");
}

TEST_F(SettingsFileTest, SkinNameIsTakenFromAnyRootAndKeptWhenAbsentOrUnreadable)
{
    // Each case gives the file text, whether readSettings returns a tree, and the skinName
    // afterwards. Before is set first, so a kept value can be told from a read one.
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

        // A root of any tag name is accepted and an empty SkinName is taken as given, while a
        // missing attribute or text that does not parse keeps Before.
        TestProcessor processor;
        processor.state.skinName = "Before";
        EXPECT_EQ(processor.state.readSettings() != nullptr, c.parses);
        EXPECT_EQ(processor.state.skinName, c.skinName);
        EXPECT_EQ(settingsFile().loadFileAsString(), c.text) << "reading never repairs or rewrites the file";
    }
}

TEST_F(SettingsFileTest, FolderNamedSettingsTxtIsLeftAlone)
{
    // Creating keep.txt inside the path makes Settings.txt a directory: reading returns null,
    // writing fails, and the directory and its file remain.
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

    // A 4000-character skin name makes the file far larger than the 128-byte limit applied below,
    // so that write cannot complete.
    juce::XmlElement large("Settings");
    large.setAttribute("SkinName", juce::String::repeatedString("x", 4000));
    {
        // The limit holds only inside this block; once it ends, the same large write succeeds.
        const ScopedFileSizeLimit diskFull(128);
        EXPECT_FALSE(processor.state.writeSettings(large));
    }
    // The failed write must leave the earlier good bytes in place and no temporary file in the
    // folder.
    EXPECT_EQ(settingsFile().loadFileAsString(), goodBytes);
    EXPECT_EQ(strayFilesIn(productFolder(), { "Settings.txt" }).joinIntoString(", "), "");

    ASSERT_TRUE(processor.state.writeSettings(large));
    EXPECT_NE(settingsFile().loadFileAsString(), goodBytes);
}

// A settings file that is a pipe (which would hold a read until a writer comes) or larger than a
// state file may be is neither read nor replaced: the instance starts without it.
TEST_F(SettingsFileTest, PipeOrOversizedFileIsNeitherReadNorReplaced)
{
    // Each case makes the settings file unusable in one way and names the text expected in the
    // problem that readText reports.
    const struct
    {
        const char* what;
        std::function<bool()> make;
        const char* problem;
    } cases[] = {
        { "a pipe", [] { return mkfifo(settingsFile().getFullPathName().toRawUTF8(), 0600) == 0; }, "not a regular file" },
        { "oversized", [] { return settingsFile().replaceWithText("<Settings SkinName=\"Dark\"/>")
                                   && truncate(settingsFile().getFullPathName().toRawUTF8(),
                                               vantrel::StateFiles::maximumBytes + 1) == 0; }, "larger than" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The folder is wiped and made again for each case, so the pipe from the first case cannot
        // remain under the second.
        productFolder().deleteRecursively();
        productFolder().createDirectory();
        ASSERT_TRUE(c.make());
        // The file's mode and size, recorded by stat before and after, show that neither reading
        // nor a one-attribute change touched it.
        struct stat before {};
        ASSERT_EQ(stat(settingsFile().getFullPathName().toRawUTF8(), &before), 0);

        TestProcessor processor;
        processor.state.skinName = "Before";
        EXPECT_EQ(processor.state.readSettings(), nullptr);
        EXPECT_EQ(processor.state.skinName, "Before");
        EXPECT_FALSE(processor.state.setSettingsAttribute("SkinName", "Light"));

        juce::String problem;
        // readText returns no value and explains why through problem.
        EXPECT_FALSE(vantrel::StateFiles::readText(settingsFile(), problem).has_value());
        EXPECT_TRUE(problem.contains(c.problem)) << problem;
        struct stat after {};
        ASSERT_EQ(stat(settingsFile().getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    // Nor is a pipe replaced when the settings are written whole.
    settingsFile().deleteFile();
    // A fresh pipe tests writeSettings, which writes the whole file; it must fail and leave the
    // FIFO in place.
    ASSERT_EQ(mkfifo(settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    TestProcessor processor;
    EXPECT_FALSE(processor.state.writeSettings(juce::XmlElement("Settings")));
    struct stat last {};
    ASSERT_EQ(stat(settingsFile().getFullPathName().toRawUTF8(), &last), 0);
    EXPECT_TRUE(S_ISFIFO(last.st_mode));
    // Removing the folder deletes the pipe, so no later test meets it.
    productFolder().deleteRecursively();
}

// The file alone, without a processor: one setting changes and everything else a person or
// another version wrote stays, whatever the root is called; a file that is not XML stays as it is.
TEST_F(SettingsFileTest, SettingOneAttributeKeepsEveryOtherAndRefusesAFileThatIsNotXml)
{
    // A SettingsFile is used directly on a nested folder that does not yet exist, with no
    // processor involved.
    const auto folder = productFolder().getChildFile("nested");
    const vantrel::SettingsFile settings(folder);
    ASSERT_FALSE(folder.exists());

    ASSERT_TRUE(settings.setAttribute("DryWetLocked", true)) << "a missing file and folder are created";
    // The file is replaced by a root of another name with an extra attribute. Setting SkinName
    // must keep both the root name and Extra.
    ASSERT_TRUE(settings.getFile().replaceWithText("<OtherVersion SkinName=\"Dark\" Extra=\"7\"/>"));
    ASSERT_TRUE(settings.setAttribute("SkinName", "Light"));

    const auto root = settings.read();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("OtherVersion"));
    EXPECT_EQ(root->getStringAttribute("SkinName"), "Light");
    EXPECT_EQ(root->getStringAttribute("Extra"), "7");

    // An unterminated element is not XML, so setAttribute fails, read returns null and the file
    // keeps its text byte for byte.
    const juce::String handEdit = "<Settings SkinName=\"Dark\"";
    ASSERT_TRUE(settings.getFile().replaceWithText(handEdit));
    EXPECT_FALSE(settings.setAttribute("SkinName", "Light"));
    EXPECT_EQ(settings.read(), nullptr);
    EXPECT_EQ(settings.getFile().loadFileAsString(), handEdit);
}
