/*
 * Builds hostile trees by hand and checks how each section reader handles them. Hostile input
 * includes base-64 WAV data whose stated lengths outrun its bytes, WAV headers laid out field by
 * field, token lists of a million entries, paths that climb out of folders, and non-finite
 * numbers. The helpers make the WAV bytes and the sample element that carries them. Each test then
 * loads one kind of damage into a slot or processor and asserts that the result is clamped,
 * refused or emptied. expectConsistent checks that a loaded sample agrees with its own buffer.
 */
#include <gtest/gtest.h>

#include "tests/support/SectionTestProcessor.h"
#include "framework/state/SectionText.h"

// Trees from other people: every length and count is bounded by the data really present, and
// stored paths never leave the product's content folders.

namespace
{
// Gets valid WAV bytes from the slot's own writer by decoding the AudioBuffer attribute that
// createXml produces.
juce::MemoryBlock wavOf(int numChannels, int numSamples)
{
    vantrel::SampleSlot slot("S");
    slot.setSample(makeTestSample(numChannels, numSamples), 44100.0, {});
    juce::MemoryBlock wav;
    wav.fromBase64Encoding(slot.createXml()->getStringAttribute("AudioBuffer"));
    return wav;
}

// A WAV file laid out by hand: RIFF header, a PCM format chunk, then whatever chunks follow.
juce::MemoryBlock handMadeWav(int channels, int bits, const std::function<void(juce::MemoryOutputStream&)>& chunks)
{
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    // The RIFF size always claims 0x7fffffff whatever follows, so only the chunk fields and the
    // bytes present can bound a read.
    out.writeInt(0x7fffffff);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    // A 16-byte format chunk with format code 1, which the WAV format defines as integer PCM.
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort((short) channels);
    out.writeInt(44100);
    // Computed in 64 bits and clamped to the int range; for 1 channel at 16 bits it is 44100 * 2 =
    // 88200.
    out.writeInt((int) juce::jmin((juce::int64) std::numeric_limits<int>::max(), (juce::int64) 44100 * channels * bits / 8)); // byte rate, unused
    // Block align uses integer division: 12-bit mono gives 1, and 2000 channels of 32 bits give
    // 8000.
    out.writeShort((short) (channels * bits / 8));
    out.writeShort((short) bits);
    chunks(out);
    return out.getMemoryBlock();
}

// Builds a Sample1 element whose Length attribute defaults to 16 and whose AudioBuffer carries the
// given text unchanged.
std::unique_ptr<juce::XmlElement> sampleElement(const juce::String& audioBuffer, int length = 16)
{
    auto xml = std::make_unique<juce::XmlElement>("Sample1");
    xml->setAttribute("FileName", "x.wav");
    xml->setAttribute("Length", length);
    xml->setAttribute("AudioBuffer", audioBuffer);
    return xml;
}

// Joins copies of the group with commas: ("7", 3) gives "7,7,7", and zero copies give an empty
// string.
juce::String repeatedTokens(const char* group, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << (i > 0 ? "," : "") << group;
    return out.toUTF8();
}

// An empty slot passes. The EXPECTs let every inconsistency in a loaded slot be reported, not only
// the first.
void expectConsistent(const vantrel::SampleSlot& slot)
{
    if (! slot.holdsSample())
        return;
    EXPECT_EQ(slot.buffer->getNumSamples(), slot.length);
    EXPECT_LE(slot.length, vantrel::SampleSlot::maxLength);
    EXPECT_GE(slot.loopStart, 0);
    EXPECT_LE(slot.loopEnd, juce::jmax(0, slot.length - 1));
}
} // namespace

TEST(SectionHostileSample, LengthAndLoopsAreBoundedByTheWavsOwnLength)
{
    vantrel::SampleSlot slot("Sample1");
    // The WAV holds 16 frames while Length claims 2000000000, so the frames present set the
    // length. The loop points clamp to 0 and 15.
    auto xml = sampleElement(wavOf(2, 16).toBase64Encoding(), 2000000000);
    xml->setAttribute("LoopStart", -5);
    xml->setAttribute("LoopEnd", 2000000000);
    slot.readXml(xml.get());

    ASSERT_TRUE(slot.holdsSample());
    EXPECT_EQ(slot.length, 16);
    EXPECT_EQ(slot.loopStart, 0);
    EXPECT_EQ(slot.loopEnd, 15);
    expectConsistent(slot);

    xml->setAttribute("Length", -7); // a negative length is no sample at all
    slot.readXml(xml.get());
    EXPECT_EQ(slot.length, 0);
    expectConsistent(slot);
}

TEST(SectionHostileSample, Base64CountBeyondItsTextIsRefusedBeforeAllocating)
{
    vantrel::SampleSlot slot("Sample1");
    // The slot starts loaded, so a refused text shows up as its sample and file name kept.
    slot.setSample(makeTestSample(2, 4), 44100.0, "kept.wav");

    // None of these texts decodes, so readXml leaves the slot exactly as it was.
    for (const auto* text : { "2000000000.AAAA", "-5.AAAA", "99999999999999999999.A", "12", "", ".AAAA", " 4.AAAAAA" })
    {
        slot.readXml(sampleElement(text).get());
        ASSERT_TRUE(slot.holdsSample()) << text; // refused: the slot keeps what it had
        EXPECT_EQ(slot.fileName, "kept.wav") << text;
    }

    // A count that the characters do fill is JUCE's form and decodes.
    juce::MemoryBlock decoded;
    // Base-64 written by JUCE decodes through SectionText::decodeBase64 to the same bytes.
    EXPECT_TRUE(vantrel::SectionText::decodeBase64(juce::MemoryBlock("abc", 3).toBase64Encoding(), decoded));
    EXPECT_EQ(decoded.toString(), "abc");
}

TEST(SectionHostileSample, BytesThatAreNoUsableWavEmptyTheSlot)
{
    juce::Random random(7);
    juce::MemoryBlock noise(300);
    // 300 bytes from a fixed seed, so the noise is the same on every run.
    random.fillBitsRandomly(noise.getData(), noise.getSize());

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "random bytes", noise },
        { "data chunk claims 2 GB", handMadeWav(2, 16, [](auto& out) { out.write("data", 4); out.writeInt(0x7ffffff0); out.writeInt(0); }) },
        // JUCE's reader loops for ever on a label list that runs past the end of the data.
        { "label list past the end", handMadeWav(1, 16, [](auto& out) {
              // A 4-byte data chunk, then a LIST claiming 400 bytes with only the four-byte list
              // type present.
              out.write("data", 4); out.writeInt(4); out.writeInt(0);
              out.write("LIST", 4); out.writeInt(400); out.write("adtl", 4); }) },
        { "label list of odd length", handMadeWav(1, 16, [](auto& out) {
              // A LIST of odd length 13 holding one label entry.
              out.write("data", 4); out.writeInt(4); out.writeInt(0);
              out.write("LIST", 4); out.writeInt(13); out.write("adtl", 4); out.write("labl", 4); out.writeInt(1); out.writeByte(0); }) },
        // A frame wider than JUCE's read buffer makes its reader loop for ever.
        { "2000 channels", handMadeWav(2000, 32, [](auto& out) { out.write("data", 4); out.writeInt(8000); out.writeRepeatedByte(0, 8000); }) },
        { "12-bit samples", handMadeWav(1, 12, [](auto& out) { out.write("data", 4); out.writeInt(6); out.writeRepeatedByte(0, 6); }) },
        { "no samples", handMadeWav(1, 16, [](auto& out) { out.write("data", 4); out.writeInt(0); }) },
        { "no format", [] { auto w = handMadeWav(1, 16, [](auto&) {}); w.setSize(12); return w; }() },
    };

    // Unlike a refused base-64 text, which leaves the slot alone, bytes that decode but make no
    // usable WAV empty the slot.
    for (const auto& [what, bytes] : cases)
    {
        vantrel::SampleSlot slot("Sample1");
        slot.setSample(makeTestSample(2, 4), 44100.0, "old.wav");
        slot.readXml(sampleElement(bytes.toBase64Encoding()).get());
        EXPECT_FALSE(slot.holdsSample()) << what;
    }
}

TEST(SectionHostileSample, TruncatedWavReadsOnlyTheFramesPresent)
{
    auto wav = handMadeWav(1, 16, [](auto& out) {
        out.write("data", 4);
        out.writeInt(20); // ten frames claimed, all ten present
        for (short i = 0; i < 10; ++i)
            out.writeShort((short) (i * 1000));
    });

    vantrel::SampleSlot slot("Sample1");
    // Length claims 1000000, but only the ten frames present are read.
    slot.readXml(sampleElement(wav.toBase64Encoding(), 1000000).get());
    ASSERT_TRUE(slot.holdsSample());
    EXPECT_EQ(slot.length, 10);
    // The mono data is read into channel 1 as well; frame 9 holds 9000, and 16-bit PCM divided by
    // 32768 gives 9000 / 32768.
    EXPECT_FLOAT_EQ(slot.buffer->getSample(1, 9), 9000.0f / 32768.0f);
    expectConsistent(slot);
}

TEST(SectionHostileWavetable, SizeIsBoundedByTheFloatsPresent)
{
    RecordingFileSlot slot("Wave1", true);
    const float four[] = { 1.0f, 2.0f, 3.0f, 4.0f };
    // Four floats, 16 bytes, encoded in JUCE's base-64 form.
    const auto text = juce::MemoryBlock(four, sizeof(four)).toBase64Encoding();

    // Each pair gives a size attribute and the expected table size. A huge size is bounded by the
    // four floats present, 3 takes three, and a negative size or junk gives none.
    const std::pair<const char*, int> cases[] = { { "1000000000", 4 }, { "3", 3 }, { "-3", 0 }, { "junk", 0 } };
    for (const auto& [size, expected] : cases)
    {
        juce::XmlElement tree("PluginState");
        auto* child = tree.createNewChildElement("Wave1");
        child->setAttribute("size", size);
        child->setAttribute("wavetable", text);
        slot.readFrom(tree, {}, true);
        EXPECT_EQ(slot.getTableSize(), expected) << size;
    }

    juce::XmlElement tree("PluginState");
    auto* child = tree.createNewChildElement("Wave1");
    child->setAttribute("size", 4);
    // The table kept is the empty one left by the "junk" case, hence a size of 0; the name is not
    // taken either.
    child->setAttribute("wavetable", "1000000000.AAAA"); // refused: keeps its table
    child->setAttribute("name", "Evil");
    slot.readFrom(tree, {}, true);
    EXPECT_EQ(slot.getTableSize(), 0);
    EXPECT_NE(slot.getTableName(), "Evil");
}

TEST(SectionHostileTokens, MillionEntryListsAreCutToTheirCaps)
{
    SectionTestProcessor p;
    // A million "7" tokens, far beyond every list cap tested below.
    const auto million = repeatedTokens("7", 1000000);

    juce::XmlElement tree("PluginState");
    tree.setAttribute("KeyMap", million);
    tree.setAttribute("Levels", million);
    auto* env = tree.createNewChildElement("Env1");
    env->setAttribute("times", million);
    env->setAttribute("amps", million);
    env->setAttribute("curveTypes", million);
    env->setAttribute("curves", million);
    auto* seq = tree.createNewChildElement("SeqPreset");
    seq->setAttribute("Version", 2);
    // 250000 groups of four tokens, beside a Steps count of 2000000000.
    seq->setAttribute("Seq", repeatedTokens("60,100,0.5,1", 250000));
    seq->setAttribute("Steps", 2000000000);
    auto* lanes = tree.createNewChildElement("Lanes");
    lanes->setAttribute("size", 2000000000);
    lanes->setAttribute("Lanes0", million);
    lanes->setAttribute("Lanes1", "1,2,3");

    p.envelope().renderTable = true;
    p.envelope().tableSize = 256;
    p.state.loadStateXml(&tree);

    EXPECT_EQ(p.keyMap().size(), vantrel::IntListProperty::maxEntries);
    // Levels reads only as many tokens as it has entries, four here.
    EXPECT_EQ(p.levels().toText(), "7,7,7,7");
    EXPECT_EQ(p.envelope().times.size(), vantrel::Envelope::maxListEntries);
    EXPECT_EQ(p.envelope().curveTypes.size(), vantrel::Envelope::maxListEntries);
    EXPECT_EQ(p.envelope().table.size(), 256);
    EXPECT_EQ(p.state.sequencer.getSteps().size(), vantrel::Sequencer::maxSteps);
    EXPECT_EQ(p.state.sequencer.stepCount, vantrel::Sequencer::maxSteps);
    // The size attribute claims 2000000000, but the three attributes present bound the number of
    // arrays.
    EXPECT_LE(p.lanes().getNumArrays(), 3); // no more arrays than attributes present
    EXPECT_EQ(p.lanes().getArray(1)->toText(), "1,2,3");
}

TEST(SectionHostilePaths, FileSlotPathsNeverLeaveTheContentFolder)
{
    SectionTestProcessor p;
    const auto product = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Product");
    p.state.setProductFolder(product);
    const auto expansions = product.getChildFile("Expansions");

    // Each path here climbs out of the folder, starts from a home directory or names a drive, so
    // it is refused.
    const char* refused[] = {
        "../../../etc/passwd", "Shapes/../../../../home/x", "..", "a/..", "..\\..\\Windows\\x",
        "~/secret", "~root/x", "C:/Windows/x", "Shapes/D:evil",
    };
    for (const auto* path : refused)
    {
        // Reset before each load, so a refusal shows as nothing loaded and the old filePath kept.
        p.lfoShape().filePath = "kept";
        p.lfoShape().loadedFiles.clear();

        juce::XmlElement tree("PluginState");
        tree.setAttribute("LfoShape", path);
        p.state.loadStateXml(&tree);
        EXPECT_TRUE(p.lfoShape().loadedFiles.empty()) << path;
        EXPECT_EQ(p.lfoShape().filePath, "kept") << path;
    }

    // Each path is normalised to the second string and resolved under Expansions.
    const std::pair<const char*, const char*> allowed[] = {
        { "/etc/passwd", "etc/passwd" }, // a leading separator stays inside
        { "Pack//Bells/./Bell.wav", "Pack/Bells/Bell.wav" },
        { "...", "..." },
        { "Pack\\Bell.wav", "Pack/Bell.wav" },
    };
    for (const auto& [path, inside] : allowed)
    {
        juce::XmlElement tree("PluginState");
        tree.setAttribute("LfoShape", path);
        p.state.loadStateXml(&tree);
        ASSERT_FALSE(p.lfoShape().loadedFiles.empty()) << path;
        // Compares full path names, so separators and "." segments must already be normalised.
        EXPECT_EQ(p.lfoShape().loadedFiles.back().getFullPathName(), expansions.getChildFile(inside).getFullPathName());
        EXPECT_TRUE(p.lfoShape().loadedFiles.back().isAChildOf(expansions));
    }

    juce::XmlElement tree("PluginState");
    // 3000 segments of "a/", 6000 characters in all, load nothing.
    tree.setAttribute("LfoShape", juce::String::repeatedString("a/", 3000));
    p.lfoShape().loadedFiles.clear();
    p.state.loadStateXml(&tree);
    EXPECT_TRUE(p.lfoShape().loadedFiles.empty());
}

TEST(SectionHostileNumbers, NonFiniteNumbersKeepOrZeroTheirFields)
{
    SectionTestProcessor p;
    // Known values set beforehand show which fields a bad number leaves alone.
    p.state.sequencer.speed = 1.5;
    p.matrix().setRow(0, 1, 2, "A", "B");

    const auto tree = parseXml("<PluginState Levels=\"nan,inf,-inf,1e99\">"
                               "<Matrix Row0modAmt=\"inf\" Row0dest=\"99999999999\"/>"
                               "<SeqPreset Version=\"2\" Speed=\"nan\" Seq=\"1,2,nan,1\"/></PluginState>");
    p.state.loadStateXml(tree.get());

    // A NaN speed leaves the earlier 1.5 in place.
    EXPECT_EQ(p.state.sequencer.speed, 1.5);
    // The step's third token is NaN, so its gate reads as 0.
    EXPECT_EQ(p.state.sequencer.getSteps()[0].gate, 0.0f);
    EXPECT_EQ(p.matrix().getRow(0).modAmt, 1.0f);
    // 99999999999 clamps to the int maximum instead of wrapping.
    EXPECT_EQ(p.matrix().getRow(0).dest, std::numeric_limits<int>::max());
    // NaN and both infinities read as 0, while 1e99 clamps to the float maximum, written as
    // "3.40282e+38".
    EXPECT_EQ(p.levels().toText(), "0,0,0,3.40282e+38");
}
