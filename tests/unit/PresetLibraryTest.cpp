// The preset library on real folders under the temporary HOME: scanning, stepping, loading,
// saving, the menu and the answers of the asynchronous dialogs.

#include "tests/support/EditorTestSupport.h"
#include "tests/support/PresetTestFixture.h"

#include "framework/state/EditHistory.h"
#include "framework/state/PresetLibrary.h"
#include "framework/state/StateFiles.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace presettest;
using tz5test::findInside;
using tz5test::pumpFor;
using tz5test::pumpMessagesUntil;

namespace
{
// One item of a popup menu after layoutOf has flattened it: the tests compare its id, text and
// tick against the preset list.
struct MenuEntry
{
    // The menu item ID. The tests expect item k to stand for presetFiles[k - 1], and an answer of
    // 0 to mean the menu was dismissed.
    int id;
    juce::String text;
    bool ticked;
};

struct MenuLayout
{
    juce::StringArray submenus;   // titles, in order
    // Runs parallel to submenus and holds each submenu's own item count, so an empty bank shows as
    // 0 here even though it adds nothing to items.
    juce::Array<int> submenuSizes;
    std::vector<MenuEntry> items; // in the order they are shown, submenus first
};

// Walks the top level in order. A plain item is recorded as it is. A submenu records its title and
// size, then its items are appended where the submenu stands. Only one level is opened: an entry
// inside a submenu is recorded as an item even if it has a submenu of its own.
MenuLayout layoutOf(const juce::PopupMenu& menu)
{
    MenuLayout layout;
    juce::PopupMenu::MenuItemIterator top(menu);
    while (top.next())
    {
        const auto& item = top.getItem();
        if (item.subMenu == nullptr)
        {
            layout.items.push_back({ item.itemID, item.text, item.isTicked });
            continue;
        }
        layout.submenus.add(item.text);
        layout.submenuSizes.add(item.subMenu->getNumItems());
        juce::PopupMenu::MenuItemIterator inner(*item.subMenu);
        while (inner.next())
            layout.items.push_back({ inner.getItem().itemID, inner.getItem().text, inner.getItem().isTicked });
    }
    return layout;
}

// Returns the text before the first slash, or an empty string for a root file. For example,
// "Halls/Old/Deep.tz5" gives "Halls" and "Default.tz5" gives "".
juce::String bankOf(const juce::String& relativePath)
{
    return relativePath.containsChar('/') ? relativePath.upToFirstOccurrenceOf("/", false, false) : juce::String();
}

/** Everything a refused load or failed save must leave alone. */
struct Snapshot
{
    // Copies every value a refused load or failed save could change, including the whole file
    // list, so a later comparison also catches a rescan that altered the list.
    explicit Snapshot(const TestProcessor& p)
        : size(p.size()), mix(p.mix()), name(p.state.presetName), bank(p.state.bankName),
          file(p.state.currentPresetFile), index(p.state.currentPresetIndex), files(p.state.presetFiles)
    {
    }
    // Floats are compared exactly because a refused operation must not touch the parameters at
    // all, not merely leave them close.
    bool operator==(const Snapshot& o) const
    {
        return size == o.size && mix == o.mix && name == o.name && bank == o.bank && file == o.file
               && index == o.index && files == o.files;
    }
    float size, mix;
    juce::String name, bank;
    juce::File file;
    int index;
    juce::Array<juce::File> files;
};

// Adds nothing of its own. The temporary preset folder and the helpers writePreset, relativePaths,
// strayFilesIn and inodeOf come from PresetFolderTest.
class PresetLibraryTest : public PresetFolderTest
{
};
} // namespace

//==============================================================================
TEST_F(PresetLibraryTest, ListsBanksThenRootFilesOneLevelDeepAndTheMenuFollowsTheList)
{
    // Six files, one of them two folders down. Only five are expected in the list, because
    // Halls/Old/Deep.tz5 lies deeper than the one level the scan reads.
    for (auto path : { "Halls/Cathedral.tz5", "Halls/Big.tz5", "Plates/Bright.tz5", "Plates/Big.tz5", "Default.tz5",
                       "Halls/Old/Deep.tz5" })
        writePreset(path, 0.1);
    // A file without the preset extension inside a bank must be left out of the list.
    presetFolder().getChildFile("Halls/notes.txt").replaceWithText("not a preset");
    presetFolder().getChildFile("Empty").createDirectory();

    TestProcessor processor; // scans while it is built
    auto& state = processor.state;
    const auto paths = relativePaths(state.presetFiles);

    auto sorted = paths;
    // The sorted copy checks which files are listed, independent of the order of the banks, which
    // this test does not pin down.
    sorted.sort(false);
    EXPECT_EQ(sorted.joinIntoString(" "), "Default.tz5 Halls/Big.tz5 Halls/Cathedral.tz5 Plates/Big.tz5 Plates/Bright.tz5");
    // With five files, index 4 is the last one, so the root file follows every bank.
    EXPECT_EQ(paths[4], "Default.tz5") << "root files come after every bank";

    juce::StringArray bankSequence; // each bank's files stand together
    // Collapses runs of equal banks. Halls, Halls, Plates, Plates, "" gives three entries. A bank
    // whose files were split apart would appear twice and push the count past 3.
    for (const auto& path : paths)
        if (bankSequence.isEmpty() || bankSequence[bankSequence.size() - 1] != bankOf(path))
            bankSequence.add(bankOf(path));
    EXPECT_EQ(bankSequence.size(), 3) << paths.joinIntoString(", ");

    state.presetName = "Big";
    const auto presetMenu = state.createPresetMenu();
    auto layout = layoutOf(presetMenu.menu);

    // The menu carries its own copy of the file list, and it must match the state's list at the
    // moment the menu is built.
    EXPECT_EQ(presetMenu.files, state.presetFiles);
    // Halls, Plates and the empty bank; the root file is a plain item, not a submenu.
    EXPECT_EQ(layout.submenus.size(), 3);
    EXPECT_EQ(layout.submenuSizes[layout.submenus.indexOf("Empty")], 0) << "an empty bank keeps its submenu";
    // The empty bank is removed before comparing, so only the order of the two banks that hold
    // files is checked against the list.
    layout.submenus.removeString("Empty");
    EXPECT_EQ(layout.submenus[0], bankSequence[0]);
    EXPECT_EQ(layout.submenus[1], bankSequence[1]);

    // Five items: the empty submenu adds none, and the root file adds one.
    ASSERT_EQ(layout.items.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        const auto& item = layout.items[(size_t) i];
        // IDs run from 1 in the order shown, each equal to its file's list index plus one.
        EXPECT_EQ(item.id, i + 1);
        EXPECT_EQ(item.text, state.presetFiles[i].getFileNameWithoutExtension());
        EXPECT_EQ(item.ticked, item.text == "Big") << item.text;
    }
}

TEST_F(PresetLibraryTest, SameNameInTwoBanksIsTwoStopsAndNextAndPreviousWalkTheWholeList)
{
    // The same file name in two banks and in the root, each with its own size, so the size shows
    // which file actually loaded.
    writePresets({ { "Halls/Big.tz5", 0.2 }, { "Halls/Cathedral.tz5", 0.3 }, { "Plates/Big.tz5", 0.4 },
                   { "Plates/Bright.tz5", 0.6 }, { "Big.tz5", 0.7 } });
    TestProcessor processor;
    auto& state = processor.state;
    const auto files = state.presetFiles;
    ASSERT_EQ(files.size(), 5);

    // The second "Big" in the list is located as itself, not as the first one.
    const auto paths = relativePaths(files);
    // Indices 0–1 hold the first bank, 2–3 the second and 4 the root, so paths[3] names the second
    // bank whichever bank sorts first. secondBig is that bank's Big.
    const int secondBig = paths.indexOf(bankOf(paths[3]) + "/Big.tz5");
    ASSERT_TRUE(state.loadPresetFile(files[secondBig]));
    EXPECT_EQ(state.currentPresetIndex, secondBig);
    EXPECT_EQ(state.findPresetIndex(files[secondBig]), secondBig);
    // 0.4 was written to Plates/Big and 0.2 to Halls/Big, so the size proves the file in the right
    // bank was read.
    EXPECT_FLOAT_EQ(processor.size(), bankOf(paths[secondBig]) == "Plates" ? 0.4f : 0.2f);

    // From the first file, next visits every file once in list order, and previous walks back.
    ASSERT_TRUE(state.loadPresetFile(files[0]));
    // nextPreset returns false at the end rather than wrapping, which ends the loop. Equality with
    // files then means each file was visited exactly once, in order.
    juce::Array<juce::File> visited { files[0] };
    while (state.nextPreset())
        visited.add(state.currentPresetFile);
    EXPECT_EQ(visited, files);

    juce::Array<juce::File> back { state.currentPresetFile };
    // Inserting at the front undoes the reverse order of the walk back, so a correct walk rebuilds
    // the list.
    while (state.previousPreset())
        back.insert(0, state.currentPresetFile);
    EXPECT_EQ(back, files);
}

TEST_F(PresetLibraryTest, StepsWithoutWrappingAndStartsFromTheFirstFile)
{
    writePresets({ { "A.tz5", 0.1 }, { "B.tz5", 0.2 }, { "C.tz5", 0.3 } });
    TestProcessor processor;
    auto& state = processor.state;
    const auto files = state.presetFiles;

    // No current file yet: previous, like next, goes to the first file.
    ASSERT_TRUE(state.previousPreset());
    EXPECT_EQ(state.currentPresetFile, files[0]);
    EXPECT_EQ(state.currentPresetIndex, 0);

    // At the first file, previous must fail without changing anything, which shows that stepping
    // never wraps.
    const Snapshot atStart(processor);
    EXPECT_FALSE(state.previousPreset());
    EXPECT_TRUE(Snapshot(processor) == atStart);

    ASSERT_TRUE(state.nextPreset());
    ASSERT_TRUE(state.nextPreset());
    EXPECT_EQ(state.currentPresetFile, files[2]);
    EXPECT_EQ(state.presetName, files[2].getFileNameWithoutExtension());

    const Snapshot atEnd(processor);
    // At the last file, next must also fail and leave everything as it was.
    EXPECT_FALSE(state.nextPreset());
    EXPECT_TRUE(Snapshot(processor) == atEnd);

    // The current file deleted behind our back: next starts over from the first file.
    files[2].deleteFile();
    ASSERT_TRUE(state.nextPreset());
    EXPECT_EQ(state.currentPresetFile, files[0]);
}

TEST_F(PresetLibraryTest, EmptyLibraryLoadsNothing)
{
    // No presets are written, so the library is empty.
    TestProcessor processor;
    auto& state = processor.state;
    EXPECT_TRUE(presetFolder().isDirectory()) << "setting the location creates the folder";
    EXPECT_FALSE(state.nextPreset());
    EXPECT_FALSE(state.previousPreset());
    // With nothing to load, the name stays at its starting value "Init".
    EXPECT_EQ(state.presetName, "Init");
    // An empty library gives a menu with no items at all.
    EXPECT_EQ(layoutOf(state.createPresetMenu().menu).items.size(), 0u);
}

TEST_F(PresetLibraryTest, SavingOutsideTheLibraryGivesIndexMinusOneEvenWhenALibraryFileHasTheName)
{
    writePresets({ { "Halls/A.tz5", 0.1 }, { "Halls/B.tz5", 0.2 } });
    TestProcessor processor;
    auto& state = processor.state;
    // A folder beside the preset library but outside it.
    const auto elsewhere = productFolder().getChildFile("Elsewhere");
    elsewhere.createDirectory();

    ASSERT_TRUE(state.savePresetToFile(elsewhere.getChildFile("Mine.tz5")));
    // Index -1 marks a current file that is not in the list.
    EXPECT_EQ(state.currentPresetIndex, -1);
    EXPECT_EQ(state.presetName, "Mine");
    // The bank name comes from the folder that holds the file, even outside the library.
    EXPECT_EQ(state.bankName, "Elsewhere");
    // From index -1 there is nothing to step back to, while next starts at index 0.
    EXPECT_FALSE(state.previousPreset());
    ASSERT_TRUE(state.nextPreset());
    EXPECT_EQ(state.currentPresetIndex, 0);

    // Halls/B.tz5 has the same file name but is a different file, so the lookup must match the
    // whole file, not the name.
    ASSERT_TRUE(state.savePresetToFile(elsewhere.getChildFile("B.tz5")));
    EXPECT_EQ(state.currentPresetIndex, -1) << "Halls/B.tz5 is another preset";
}

TEST_F(PresetLibraryTest, SavedFileHoldsThePreviousNamesAndLoadsUnderItsOwn)
{
    // The bank folder exists before the save, and the test expects the save to land there at index
    // 0.
    presetFolder().getChildFile("Plates").createDirectory();
    TestProcessor processor;
    auto& state = processor.state;
    state.findParameter("size")->setValue(0.75f);
    // These names are set before the save. The file stores them as its "preset" and "bank"
    // attributes, while the state takes its new names from the file's name and folder.
    state.presetName = "Previous";
    state.bankName = "Old Bank";

    const auto file = presetFolder().getChildFile("Plates/Fresh.tz5");
    ASSERT_TRUE(state.savePresetToFile(file));
    EXPECT_EQ(state.presetName, "Fresh");
    EXPECT_EQ(state.bankName, "Plates");
    EXPECT_EQ(state.currentPresetFile, file);
    EXPECT_EQ(state.currentPresetIndex, 0) << "the save rescans the library";

    const auto saved = juce::parseXML(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getStringAttribute("preset"), "Previous");
    EXPECT_EQ(saved->getStringAttribute("bank"), "Old Bank");
    // The exact bytes of the header are checked: an XML declaration in UTF-8 followed by a CR LF
    // line end.
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    // Changes the size and the name so the load that follows has something to restore.
    state.findParameter("size")->setValue(0.1f);
    state.presetName = "Other";
    ASSERT_TRUE(state.loadPresetFile(file));
    EXPECT_FLOAT_EQ(processor.size(), 0.75f);
    // After loading, the name comes from the file name "Fresh", not from the "Previous" stored
    // inside the file.
    EXPECT_EQ(state.presetName, "Fresh");
    EXPECT_EQ(state.bankName, "Plates");
}

TEST_F(PresetLibraryTest, RefusedFilesChangeNothingAndExplainParseFailures)
{
    // Each case has a description, a function that creates the bad file, and the text expected in
    // the debug file.
    struct Case
    {
        const char* what;
        std::function<juce::File()> make;
        const char* debugSays; // nullptr: "Preset Debug.txt" is not touched
    };
    // A valid preset text that the first two cases cut short.
    const juce::String good = presetText(0.9);
    const std::vector<Case> cases {
        { "truncated in an element", [&] { auto f = presetFolder().getChildFile("Cut.tz5");
                                            // Keeps the text up to 8 characters past the start of
                                            // "size=", which ends inside that attribute's value.
                                            // The expected "" is found in any text, so this case
                                            // only requires that some message was written.
                                            f.replaceWithText(good.substring(0, good.indexOf("size=") + 8)); return f; }, "" },
        { "cut after its last attribute", [&] { auto f = presetFolder().getChildFile("Short.tz5");
                                                // Drops the closing "/>" and everything after it, so
                                                // the element is never closed.
                                                f.replaceWithText(good.upToLastOccurrenceOf("/>", false, false)); return f; }, "" },
        { "empty file", [] { auto f = presetFolder().getChildFile("Empty.tz5"); f.create(); return f; }, "" },
        { "another root element", [] { auto f = presetFolder().getChildFile("Other.tz5");
                                       // Well-formed XML whose root element is not a preset.
                                       f.replaceWithText("<Settings SkinName=\"x\" size=\"0.9\"/>"); return f; },
          "root element is not a preset" },
        { "nested 25,000 deep", [] { auto f = presetFolder().getChildFile("Deep.tz5");
                                     // 25,000 nested elements, far beyond the 256 levels named in
                                     // the expected message.
                                     f.replaceWithText("<PluginState>" + juce::String::repeatedString("<a>", 25000)
                                                       + juce::String::repeatedString("</a>", 25000) + "</PluginState>");
                                     return f; }, "nested more than 256 levels deep" },
        { "a pipe", [] { auto f = presetFolder().getChildFile("Pipe.tz5");
                         // mkfifo creates a named pipe. Opening a pipe for reading waits for a
                         // writer, and the expected message is "not a regular file".
                         mkfifo(f.getFullPathName().toRawUTF8(), 0600); return f; }, "not a regular file" },
        { "a device without end", [] { return juce::File("/dev/zero"); }, "not a regular file" },
        { "larger than a state file may be", [] { auto f = presetFolder().getChildFile("Huge.tz5");
                                                  f.replaceWithText(presetText(0.9));
                                                  // truncate grows the file with zero bytes to one
                                                  // byte over the limit StateFiles allows.
                                                  truncate(f.getFullPathName().toRawUTF8(), vantrel::StateFiles::maximumBytes + 1);
                                                  return f; }, "larger than" },
        { "missing file", [] { return presetFolder().getChildFile("Missing.tz5"); }, nullptr },
        { "folder", [] { auto f = presetFolder().getChildFile("Folder.tz5"); f.createDirectory(); return f; }, nullptr },
        { "empty path", [] { return juce::File(); }, nullptr },
    };

    // Each case starts with this file loaded, so there is a real state that must be kept.
    const auto start = writePreset("Start.tz5", 0.25);
    const auto debug = productFolder().getChildFile("Preset Debug.txt");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new processor for each case, so one case cannot leave anything behind for the next.
        TestProcessor processor;
        ASSERT_TRUE(processor.state.loadPresetFile(start));
        // A marker the refused load must either leave as it is or replace entirely.
        debug.replaceWithText("stale");
        const Snapshot before(processor);

        EXPECT_FALSE(processor.state.loadPresetFile(c.make()));
        EXPECT_TRUE(Snapshot(processor) == before);

        const auto written = debug.loadFileAsString();
        if (c.debugSays == nullptr)
            EXPECT_EQ(written, "stale");
        else
        {
            // The debug file is rewritten, not appended to, so the marker must be gone.
            EXPECT_FALSE(written.contains("stale"));
            EXPECT_TRUE(written.isNotEmpty());
            EXPECT_TRUE(written.contains(c.debugSays)) << written;
        }
    }
}

TEST_F(PresetLibraryTest, FailedSavesKeepTheOldFileAndTheState)
{
    const auto existing = writePreset("Halls/Big.tz5", 0.2);
    const auto oldBytes = existing.loadFileAsString();
    // A plain file named "plain", so plain/Mine.tz5 has a file where its folder should be.
    productFolder().getChildFile("plain").replaceWithText("a file, not a folder");
    presetFolder().getChildFile("Halls/Folder.tz5").createDirectory();

    TestProcessor processor;
    auto& state = processor.state;
    ASSERT_TRUE(state.loadPresetFile(existing));
    // The size now differs from the file, so a save that got through would change the file's bytes
    // and the snapshot.
    state.findParameter("size")->setValue(0.8f);
    const Snapshot before(processor);

    EXPECT_FALSE(state.savePresetToFile(productFolder().getChildFile("plain/Mine.tz5"))) << "parent is a file";
    EXPECT_FALSE(state.savePresetToFile(presetFolder().getChildFile("Halls/Folder.tz5"))) << "target is a folder";
    EXPECT_TRUE(presetFolder().getChildFile("Halls/Folder.tz5").isDirectory());
    {
        const ScopedFileSizeLimit diskFull(64); // root ignores permissions but not this
        // With the size limit, writing the full preset runs short.
        EXPECT_FALSE(state.savePresetToFile(existing)) << "short write over an existing preset";
        EXPECT_EQ(state.presetSaveChosen(existing.withFileExtension("hall")), "Big") << "shows the old name";
    }
    EXPECT_TRUE(Snapshot(processor) == before);
    // The existing preset still holds its old bytes after the short write.
    EXPECT_EQ(existing.loadFileAsString(), oldBytes);
    // No temporary or partial file may remain beside the preset.
    EXPECT_EQ(strayFilesIn(existing.getParentDirectory(), { "Big.tz5" }).joinIntoString(", "), "");
}

TEST_F(PresetLibraryTest, SavingOverAPresetReplacesItAtomically)
{
    const auto existing = writePreset("Big.tz5", 0.2);
    const auto oldBytes = existing.loadFileAsString();
    // inodeOf from the fixture identifies the file independently of its name.
    const auto oldInode = inodeOf(existing);
    // A second name for the old file's contents: a save that rewrote the file in place would
    // change what it shows.
    const auto hardLink = productFolder().getChildFile("old-link");
    // link() creates a hard link and returns 0 on success.
    ASSERT_EQ(link(existing.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);

    TestProcessor processor;
    processor.state.findParameter("size")->setValue(0.8f);
    ASSERT_TRUE(processor.state.savePresetToFile(existing));

    // The hard link still shows the old bytes, so the old file was never written into.
    EXPECT_EQ(hardLink.loadFileAsString(), oldBytes);
    // A different inode under the same name means a new file took the name's place.
    EXPECT_NE(inodeOf(existing), oldInode);
    EXPECT_NE(existing.loadFileAsString(), oldBytes);
    EXPECT_EQ(strayFilesIn(presetFolder(), { "Big.tz5" }).joinIntoString(", "), "");
}

TEST_F(PresetLibraryTest, SaveAsAddsTheExtensionAndAsksBeforeReplacingAnUnwarnedFile)
{
    presetFolder().getChildFile("Halls").createDirectory();
    TestProcessor processor;
    auto& state = processor.state;
    // With no current file, the suggestion is the current name "Init" in the library root.
    EXPECT_EQ(state.suggestedPresetFile(), presetFolder().getChildFile("Init.tz5"));

    // An empty File means the dialog was cancelled: nothing is written, and the answer is the
    // current name.
    EXPECT_EQ(state.presetSaveChosen(juce::File()), "Init") << "cancelled";
    EXPECT_EQ(strayFilesIn(presetFolder(), {}).size(), 0);

    // A dot the user typed belongs to the name; only a missing ".tz5" is added.
    const struct
    {
        // The name the user types, relative to the library.
        const char* typed;
        // The file the save must create.
        const char* written;
        // The name the answer and the state must show.
        const char* shown;
    } saves[] = { { "Halls/Snare 2.5s", "Halls/Snare 2.5s.tz5", "Snare 2.5s" },
                  { "Halls/Big.hall", "Halls/Big.hall.tz5", "Big.hall" },
                  { "Halls/Big.tz5", "Halls/Big.tz5", "Big" } };
    for (const auto& save : saves)
    {
        // In the third row the extension is already there and is not doubled; the shown name drops
        // it, unlike ".hall".
        EXPECT_EQ(state.presetSaveChosen(presetFolder().getChildFile(save.typed)), juce::String(save.shown));
        EXPECT_TRUE(presetFolder().getChildFile(save.written).existsAsFile()) << save.written;
        EXPECT_EQ(state.presetName, juce::String(save.shown));
        EXPECT_EQ(state.bankName, "Halls");
    }
    EXPECT_EQ(strayFilesIn(presetFolder().getChildFile("Halls"), { "Snare 2.5s.tz5", "Big.hall.tz5", "Big.tz5" })
                  .joinIntoString(", "), "");

    // The dialog only warned about the name typed, which is not always the file written.
    const struct
    {
        juce::String typed;
        // Whether the save must ask before replacing the file it will write.
        bool asks;
    } answers[] = { { "Halls/Big", true }, { "Halls/Big.hall", true }, { "Halls/Big.tz5", false }, { "Halls/New", false } };
    for (const auto& a : answers)
        EXPECT_EQ(vantrel::PresetLibrary::replacesUnwarnedFile(presetFolder().getChildFile(a.typed), "tz5"), a.asks) << a.typed;
    // An empty File, as from a cancelled dialog, never asks.
    EXPECT_FALSE(vantrel::PresetLibrary::replacesUnwarnedFile(juce::File(), "tz5"));
}

TEST_F(PresetLibraryTest, MenuAnswerLoadsTheFileItNamesEvenAfterTheFolderChanged)
{
    writePresets({ { "Halls/A.tz5", 0.1 }, { "Plates/B.tz5", 0.2 } });
    TestProcessor processor;
    auto& state = processor.state;

    // The menu is built before the folder changes, and its files list is what the answer is read
    // against.
    auto presetMenu = state.createPresetMenu();
    const Snapshot before(processor);
    // 0 means dismissed and 3 is past the two items. Both return the current name and change
    // nothing.
    EXPECT_EQ(state.presetMenuItemChosen(presetMenu.files, 0), "Init") << "dismissed";
    EXPECT_EQ(state.presetMenuItemChosen(presetMenu.files, 3), "Init") << "no such item";
    EXPECT_TRUE(Snapshot(processor) == before);

    // Item 2 stands for files[1], following the ID = index + 1 rule.
    EXPECT_EQ(state.presetMenuItemChosen(presetMenu.files, 2), presetMenu.files[1].getFileNameWithoutExtension());
    EXPECT_EQ(state.currentPresetFile, presetMenu.files[1]);

    // A file added to a bank shifts every later position; the menu lists it, so the item the
    // user picks must load that very file and the list must agree with the menu.
    writePreset("Halls/Added.tz5", 0.6);
    // Rebuilt after the new file arrives, so the menu and its files include Added.tz5.
    presetMenu = state.createPresetMenu();
    const auto layout = layoutOf(presetMenu.menu);
    for (const auto& item : layout.items)
    {
        SCOPED_TRACE(item.text);
        // Every item, chosen by its ID, must load the file whose name it shows and set the index
        // to ID - 1.
        EXPECT_EQ(state.presetMenuItemChosen(presetMenu.files, item.id), item.text);
        EXPECT_EQ(state.currentPresetFile.getFileNameWithoutExtension(), item.text);
        EXPECT_EQ(state.currentPresetIndex, item.id - 1);
    }
    // After choosing, the state's list agrees with the menu's list.
    EXPECT_EQ(state.presetFiles, presetMenu.files);
}

TEST_F(PresetLibraryTest, BuiltInPresetsComeFirstInStepsAndMenu)
{
    static const char* warm = "<PluginState PresetVersion=\"1\" size=\"0.1\" bank=\"Factory\"/>";
    static const char* cold = "<PluginState PresetVersion=\"1\" size=\"0.9\" bank=\"Factory\"/>";
    writePreset("File.tz5", 0.5);
    TestProcessor processor;
    auto& state = processor.state;
    // Built-ins are added after construction and come before the files, so File.tz5 sits at index
    // 2.
    state.builtInPresets.add({ "Warm", warm });
    state.builtInPresets.add({ "Cold", cold });
    EXPECT_EQ(state.findPresetIndex(presetFolder().getChildFile("File.tz5")), 2);

    const struct
    {
        // True for nextPreset, false for previousPreset.
        bool next;
        // The step's expected return value; false means it hit an end and must change nothing.
        bool loads;
        const char* name;
        int index;
        float size;
    } steps[] = { { true, true, "Cold", 1, 0.9f }, { true, true, "File", 2, 0.5f }, { true, false, "File", 2, 0.5f },
                  { false, true, "Cold", 1, 0.9f }, { false, true, "Warm", 0, 0.1f }, { false, false, "Warm", 0, 0.1f } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(juce::String(s.next ? "next to " : "previous to ") + s.name);
        EXPECT_EQ(s.next ? state.nextPreset() : state.previousPreset(), s.loads);
        EXPECT_EQ(state.presetName, s.name);
        EXPECT_EQ(state.currentPresetIndex, s.index);
        EXPECT_FLOAT_EQ(processor.size(), s.size);
    }
    EXPECT_EQ(state.bankName, "Factory");

    const auto presetMenu = state.createPresetMenu();
    const auto layout = layoutOf(presetMenu.menu);
    // Three plain items and no submenus, since the only file sits in the root.
    ASSERT_EQ(layout.items.size(), 3u);
    EXPECT_EQ(layout.submenus.size(), 0);
    EXPECT_EQ(layout.items[2].text, "File");
    // Warm is current after the last step, so its item is ticked.
    EXPECT_TRUE(layout.items[0].ticked);
    // Item 3 is the file after the two built-ins; item 2 loads the built-in Cold.
    EXPECT_EQ(state.presetMenuItemChosen(presetMenu.files, 3), "File");
    EXPECT_EQ(state.currentPresetIndex, 2);
    EXPECT_EQ(state.presetMenuItemChosen(presetMenu.files, 2), "Cold");
    EXPECT_EQ(state.currentPresetIndex, 1);
}

//==============================================================================
// The menu as the panel uses it: asynchronous, answering through onDone.
namespace
{
// Records how many times a callback ran and the last name it was given.
struct Answer
{
    int calls = 0;
    juce::String name;
    std::function<void(const juce::String&)> callback()
    {
        // Captures this, so the Answer must outlive any call of the callback. The test with
        // deleted objects keeps its Answers outside the inner scopes for that reason.
        return [this](const juce::String& n) { ++calls; name = n; };
    }
};

// A visible button on the desktop, for the menu to be shown against. Style flags of 0 ask for no
// window decorations.
std::unique_ptr<juce::Component> makeAnchor()
{
    auto anchor = std::make_unique<juce::TextButton>("Init");
    anchor->setBounds(100, 100, 200, 40);
    anchor->addToDesktop(0);
    anchor->setVisible(true);
    return anchor;
}
} // namespace

TEST_F(PresetLibraryTest, PresetMenuAnswersThroughOnDoneAfterTheUserChose)
{
    writePreset("A.tz5", 0.1);
    writePreset("B.tz5", 0.2);
    TestProcessor processor;
    auto& state = processor.state;
    auto anchor = makeAnchor();

    Answer chosen;
    state.showPresetMenu(*anchor, chosen.callback());
    // The menu answers later, never during showPresetMenu itself.
    EXPECT_EQ(chosen.calls, 0);
    // While it is open, the popup menu is the modal component.
    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE(menuWindow, nullptr);
    // Down highlights the first item, and Return chooses it.
    menuWindow->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    menuWindow->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(pumpMessagesUntil([&] { return chosen.calls > 0; }));
    EXPECT_EQ(chosen.calls, 1);
    // The first item stands for the first file in the list.
    EXPECT_EQ(chosen.name, state.presetFiles[0].getFileNameWithoutExtension());
    EXPECT_EQ(state.presetName, chosen.name);
    EXPECT_EQ(state.currentPresetFile, state.presetFiles[0]);

    Answer dismissed;
    state.showPresetMenu(*anchor, dismissed.callback());
    // Dismissing still answers, with the name left unchanged.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(pumpMessagesUntil([&] { return dismissed.calls > 0; }));
    EXPECT_EQ(dismissed.name, chosen.name);
}

TEST_F(PresetLibraryTest, PresetMenuOnAnEmptyLibraryShowsUndoAndRedoGreyedAndAnswersItsDismissal)
{
    TestProcessor processor;
    auto& state = processor.state;
    const auto items = [&] {
        juce::StringArray texts;
        // Given an empty menu, withHistoryItems adds the Undo and Redo entries.
        const auto menu = state.withHistoryItems({});
        for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
            texts.add(item.getItem().text + (item.getItem().isEnabled ? "" : " (greyed)"));
        return texts.joinIntoString(", ");
    };
    EXPECT_EQ(items(), "Undo (greyed), Redo (greyed)") << "there, with nothing to take back";
    // performStep runs the edit and records it under the returned name, which the Undo entry then
    // shows.
    state.getEditHistory().performStep([&] {
        state.findParameter("size")->editAsUser(0.2f);
        return juce::String("Size");
    });
    EXPECT_EQ(items(), "Undo Size, Redo (greyed)");
    // Undo moves the step to Redo, which now shows its name.
    state.getEditHistory().undo();
    EXPECT_EQ(items(), "Undo (greyed), Redo Size");

    auto anchor = makeAnchor();
    Answer answer;
    state.showPresetMenu(*anchor, answer.callback());
    EXPECT_EQ(answer.calls, 0);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(pumpMessagesUntil([&] { return answer.calls > 0; }));
    // An empty library with the menu dismissed answers with the starting name "Init".
    EXPECT_EQ(answer.name, "Init");
}

TEST_F(PresetLibraryTest, PresetMenuDoesNotAnswerIntoDeletedObjects)
{
    writePreset("A.tz5", 0.1);
    // Both Answers live outside the scopes below, so a late call is counted instead of touching
    // freed memory.
    Answer afterAnchorGone, afterStateGone;
    {
        TestProcessor processor;
        auto anchor = makeAnchor();
        processor.state.showPresetMenu(*anchor, afterAnchorGone.callback());
        // The anchor is destroyed while its menu is still open.
        anchor.reset();
        pumpFor(300);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor(50);
    }
    {
        auto anchor = makeAnchor();
        auto processor = std::make_unique<TestProcessor>();
        processor->state.showPresetMenu(*anchor, afterStateGone.callback());
        // The processor, which owns the state that showed the menu, is destroyed while the menu is
        // open.
        processor.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor(100);
    }
    // Neither deletion may be followed by an answer, whether the menu was dismissed or timed out.
    EXPECT_EQ(afterAnchorGone.calls, 0);
    EXPECT_EQ(afterStateGone.calls, 0);
}

//==============================================================================
// The "Save..." dialog as the panel uses it. No zenity or kdialog here, so JUCE shows its own
// dialog box, which the test answers as the user would.
namespace
{
juce::Component* modalComponent() { return juce::Component::getCurrentlyModalComponent(); }

/** Types `name` into the open save dialog and presses its Save button. */
bool answerSaveDialog(const juce::String& name)
{
    // Returns false if no file browser shows up inside the modal component while messages are
    // pumped.
    if (! pumpMessagesUntil([] { return findInside<juce::FileBrowserComponent>(modalComponent()) != nullptr; }))
        return false;
    findInside<juce::FileBrowserComponent>(modalComponent())->setFileName(name);
    // Result 1 stands for the Save button; the tests pass 0 for Cancel.
    modalComponent()->exitModalState(1);
    return true;
}
} // namespace

TEST_F(PresetLibraryTest, SaveDialogAnswersThroughOnDone)
{
    // A native dialog runs outside this process and could not be answered here.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native dialog would open outside this process";
    TestProcessor processor;
    auto& state = processor.state;

    Answer cancelled, busy;
    state.savePresetAs(cancelled.callback());
    ASSERT_TRUE(pumpMessagesUntil([] { return modalComponent() != nullptr; }));
    // A second dialog request while one is open is answered at once, and no second dialog opens.
    state.savePresetAs(busy.callback());
    EXPECT_EQ(busy.calls, 1) << "a second call while the dialog is open answers at once";
    EXPECT_EQ(busy.name, "Init");
    // 0 answers the dialog as cancelled.
    modalComponent()->exitModalState(0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return cancelled.calls > 0; }));
    EXPECT_EQ(cancelled.name, "Init");
    // Neither the cancel nor the refused second call may write a file.
    EXPECT_EQ(strayFilesIn(presetFolder(), {}).size(), 0);

    Answer saved;
    state.savePresetAs(saved.callback());
    // "Big" is typed without extension, so the save writes Big.tz5.
    ASSERT_TRUE(answerSaveDialog("Big"));
    ASSERT_TRUE(pumpMessagesUntil([&] { return saved.calls > 0; }));
    EXPECT_EQ(saved.name, "Big");
    const auto big = presetFolder().getChildFile("Big.tz5");
    ASSERT_TRUE(big.existsAsFile());

    // "Big" becomes Big.tz5, which exists though the dialog had nothing to warn about.
    for (const bool replace : { false, true })
    {
        SCOPED_TRACE(replace ? "replace" : "keep");
        // A name different from the file's, so keeping the old file shows "Current" while
        // replacing shows "Big".
        state.presetName = "Current";
        const auto oldBytes = big.loadFileAsString();
        Answer answer;
        state.savePresetAs(answer.callback());
        ASSERT_TRUE(answerSaveDialog("Big"));
        // The replace question comes as an alert window after the save dialog closes, and it is
        // still unanswered here.
        ASSERT_TRUE(pumpMessagesUntil([] { return dynamic_cast<juce::AlertWindow*>(modalComponent()) != nullptr; }));
        EXPECT_EQ(answer.calls, 0);
        // 1 replaces the file, 0 keeps it.
        modalComponent()->exitModalState(replace ? 1 : 0);
        ASSERT_TRUE(pumpMessagesUntil([&] { return answer.calls > 0; }));
        EXPECT_EQ(answer.name, replace ? "Big" : "Current");
        // The file's bytes change only when the user chose to replace.
        EXPECT_EQ(big.loadFileAsString() == oldBytes, ! replace);
    }
}

TEST_F(PresetLibraryTest, PresetFileCannotPullInOtherFiles)
{
    // A shared preset naming a document type file beside it, whose entity would set "size".
    presetFolder().createDirectory();
    // An external document type file that defines the entity "big" as a size value.
    presetFolder().getChildFile("beside.dtd").replaceWithText("<!ENTITY big \"0.9\">");
    const auto preset = presetFolder().getChildFile("Shared.tz5");
    // The preset names that file in its DOCTYPE and uses the entity as its size.
    preset.replaceWithText("<!DOCTYPE PluginState SYSTEM \"beside.dtd\">\n<PluginState PresetVersion=\"1\" size=\"&big;\"/>");

    TestProcessor processor;
    // Whether the load succeeds is not checked; only the resulting size matters.
    processor.state.loadPresetFile(preset);
    // A size of 0.9 would mean the entity from the outside file was expanded.
    EXPECT_NE(processor.size(), 0.9f);
}
