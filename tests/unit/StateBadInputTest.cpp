/*
 * Feeds chunks and trees that the state did not write into the state's loaders and checks that
 * they are refused, or read only within the given bytes. The BadChunk fixture records the state
 * text after SetUp and counts observer and host notices. With that record, expectUnchanged can
 * prove that a refused input changed nothing and notified no one. wrap builds chunks whose
 * declared length can disagree with the real text, and validChunk takes a real chunk from a second
 * processor. A final test checks isWellFormedXml directly, including its nesting limit and the
 * trees the state itself writes.
 */
#include <gtest/gtest.h>

#include "tests/support/FrameworkTestProcessor.h"
#include "framework/state/XmlWellFormed.h"

// Host chunks we did not write: nothing crashes, nothing is read past the buffer, and a chunk that
// yields no PluginState tree leaves the state exactly as it was, without telling anyone.
namespace
{
struct BadChunk : public ::testing::Test
{
    FrameworkTestProcessor processor;
    StateObserver observer { processor.state };
    HostObserver host { processor };
    juce::String before;

    // SetUp moves values away from their defaults (Mode b, preset Kept, mix 0.9, editor 640 by
    // 480), so a load that reset any of them would show.
    void SetUp() override
    {
        processor.state.addStringProperty("Mode", "a");
        processor.state.setStringProperty("Mode", "b");
        processor.state.presetName = "Kept";
        processor.parameter("mix").setValue(0.9f);
        processor.editorWidth = 640;
        processor.editorHeight = 480;
        before = treeTextOf(processor.state);
    }

    // The block's own size is passed as the length, so the loader is never told there are more
    // bytes than exist.
    void load(const juce::MemoryBlock& chunk) { processor.state.loadFromBinary(chunk.getData(), (int) chunk.getSize()); }

    // A refused input must leave the tree text equal, raise no about-to-load or loaded notice and
    // no host display update, and leave the processor running.
    void expectUnchanged(const juce::String& what)
    {
        EXPECT_EQ(treeTextOf(processor.state), before) << what;
        EXPECT_EQ(observer.aboutToLoad, 0) << what;
        EXPECT_EQ(observer.loaded, 0) << what;
        EXPECT_EQ(host.displayUpdates, 0) << what;
        EXPECT_FALSE(processor.isSuspended()) << what;
    }

    // The chunk is the marker, the declared length, the text and a terminating zero, so tests can
    // declare a length that does not match the text.
    static juce::MemoryBlock wrap(const juce::String& text, int declaredLength)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356); // JUCE's binary XML marker
        out.writeInt(declaredLength);
        out << text;
        out.writeByte(0);
        out.flush();
        return block;
    }

    // The chunk comes from a processor with mix 0.1 and preset Other, so a successful load stands
    // out against SetUp's values.
    juce::MemoryBlock validChunk()
    {
        FrameworkTestProcessor other;
        other.parameter("mix").setValue(0.1f);
        other.state.presetName = "Other";
        return chunkOf(other);
    }
};
} // namespace

TEST_F(BadChunk, RandomBytesOfEveryShortLength)
{
    // A fixed seed gives the same bytes on every run, and sizes 0 to 63 include chunks shorter
    // than the eight-byte header.
    juce::Random random(42);
    for (int size = 0; size < 64; ++size)
    {
        juce::MemoryBlock chunk((size_t) size);
        random.fillBitsRandomly(chunk.getData(), chunk.getSize());
        load(chunk);
    }
    // A null pointer must be refused even when a nonzero size is given.
    processor.state.loadFromBinary(nullptr, 0);
    processor.state.loadFromBinary(nullptr, 100);
    expectUnchanged("random bytes");
}

TEST_F(BadChunk, TruncatedChunksThatCutTheText)
{
    const auto chunk = validChunk();
    const auto* bytes = static_cast<const char*>(chunk.getData());
    // The last '>' is searched for in the text after the eight-byte header, so every size below 8
    // plus that index cuts the text before the document closes.
    const auto lastClose = juce::String::fromUTF8(bytes + 8, (int) chunk.getSize() - 8).lastIndexOfChar('>');
    ASSERT_GT(lastClose, 0);

    for (int size = 0; size < 8 + lastClose; ++size)
    {
        // A copy of exactly `size` bytes, so the sanitizer sees any read past it.
        juce::HeapBlock<char> copy((size_t) juce::jmax(1, size));
        // At least one byte is allocated, so size 0 still gets a valid pointer while only size
        // bytes are filled.
        std::memcpy(copy.get(), bytes, (size_t) size);
        processor.state.loadFromBinary(copy.get(), size);
    }
    expectUnchanged("truncated");
}

TEST_F(BadChunk, DeclaredLengthNegativeOrZeroIsRefused)
{
    const auto text = validChunk();
    const auto xmlText = juce::String::fromUTF8(static_cast<const char*>(text.getData()) + 8);
    // Lengths of zero and below, down to the smallest int, are refused even though the text after
    // them is a valid tree.
    for (int declared : { 0, -1, -100000, std::numeric_limits<int>::min() })
        load(wrap(xmlText, declared));
    expectUnchanged("length <= 0");
}

TEST_F(BadChunk, HugeDeclaredLengthReadsOnlyWhatIsThere)
{
    const auto text = validChunk();
    const auto xmlText = juce::String::fromUTF8(static_cast<const char*>(text.getData()) + 8);

    // Cut text with a huge length: parsed from the bytes present only, malformed, nothing loads.
    load(wrap(xmlText.substring(0, xmlText.length() / 2), std::numeric_limits<int>::max()));
    expectUnchanged("huge length, cut text");

    // Whole text with a huge length: the bytes present are well-formed XML, so it loads.
    load(wrap(xmlText, std::numeric_limits<int>::max()));
    EXPECT_EQ(processor.state.presetName, "Other");
    EXPECT_FLOAT_EQ(processor.parameter("mix").getValue(), 0.1f);
    // Exactly one loaded notice shows that the whole-text chunk went through the normal load path
    // once.
    EXPECT_EQ(observer.loaded, 1);
}

TEST_F(BadChunk, OtherRootTagsAndMalformedXml)
{
    // The texts are other roots, a wrong-case root, a PluginState nested inside another element,
    // and text that is not one whole document. Passing loadStateXml another element, or null, must
    // also be refused.
    for (auto* text : { "<PluginStates mix=\"0.1\"/>", "<pluginstate mix=\"0.1\"/>", "<Settings SkinName=\"x\"/>",
                        "<PluginState mix=\"0.1\"", "<PluginState mix=0.1/>", "not xml at all", "",
                        "<?xml version=\"1.0\"?>", "<a><PluginState mix=\"0.1\"/></a>" })
    {
        load(wrap(text, (int) strlen(text) + 1));
        juce::XmlElement other("Other");
        processor.state.loadStateXml(&other);
        processor.state.loadStateXml(nullptr);
    }
    expectUnchanged("other root");
}

TEST_F(BadChunk, NonNumericAttributesReadAsZeroAndLoad)
{
    // Attributes that are not numbers read as zero, yet the tree still loads, and the loaded and
    // display notices each fire once.
    load(wrap("<PluginState PresetVersion=\"x\" mix=\"abc\" size=\"--\" UIWidth=\"wide\"/>", 200));
    EXPECT_FLOAT_EQ(processor.parameter("mix").getValue(), 0.0f);
    EXPECT_FLOAT_EQ(processor.parameter("size").getValue(), 0.0f);
    EXPECT_EQ(processor.state.loadedPresetVersion, 0);
    EXPECT_EQ(observer.loaded, 1);
    EXPECT_EQ(host.displayUpdates, 1);
}

TEST_F(BadChunk, RestoreThroughTheProcessorKeepsEditorSizeDefined)
{
    processor.state.addStringProperty("UIWidth", "0");
    processor.state.addStringProperty("UIHeight", "0");
    for (auto* text : { "<PluginState UIWidth=\"wide\" UIHeight=\"-\"/>",
                        "<PluginState UIWidth=\"99999999999999999999\" UIHeight=\"-99999999999999999999\"/>",
                        "<PluginState UIWidth=\"812px\" UIHeight=\" 600\"/>" })
    {
        const auto chunk = wrap(text, 400);
        processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    }
    // The third tree sets the size last: 812px reads as 812 and " 600" as 600. The first two trees
    // only had to restore without failing.
    EXPECT_EQ(processor.editorWidth.load(), 812);
    EXPECT_EQ(processor.editorHeight.load(), 600);

    // The width overflows and clamps to the largest int, while the height abc reads as 0.
    const auto chunk = wrap("<PluginState UIWidth=\"99999999999999999999\" UIHeight=\"abc\"/>", 400);
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(processor.editorWidth.load(), std::numeric_limits<int>::max());
    EXPECT_EQ(processor.editorHeight.load(), 0);
}

// JUCE's parser returns whatever it read before the text stopped; the check in front of it only
// lets whole documents through.
TEST(XmlWellFormed, WholeDocumentsOnly)
{
    struct Case
    {
        const char* text;
        bool wellFormed;
    };
    // Well-formed cases include a quoted '>', comments, CDATA and an escaped ampersand. Rejected
    // cases include unclosed tags, unquoted or valueless attributes, attributes with no space
    // between them, mismatched closing tags, trailing text, a second root and a lone declaration.
    const Case cases[] = {
        { "<PluginState/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PluginState a=\"1\" b='2'>\n  <SeqPreset Seq=\"\"/>\n</PluginState>\n", true },
        { "<!-- c --><PluginState><!-- x --><![CDATA[<not a tag>]]>text &amp; more</PluginState><!-- end -->", true },
        { "<PluginState a=\"1\"/>\0\0", true },
        { "<PluginState a = \"x > y\" />", true },
        { "", false },
        { "<PluginState", false },
        { "<PluginState a=\"1", false },
        { "<PluginState a=\"1\"", false },
        { "<PluginState a=1/>", false },
        { "<PluginState a/>", false },
        { "<PluginState a=\"1\"b=\"2\"/>", false },
        { "<PluginState><SeqPreset/>", false },
        { "<PluginState><SeqPreset/></PluginStat", false },
        { "<PluginState></Other>", false },
        { "<PluginState/> trailing", false },
        { "<PluginState/><Second/>", false },
        { "<?xml version=\"1.0\"?>", false },
        { "<!-- unclosed <PluginState/>", false },
        { "<PluginState>\0</PluginState>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vantrel::isWellFormedXml(juce::String::fromUTF8(c.text, (int) std::strlen(c.text))), c.wellFormed)
            << c.text;

    // Trailing NULs inside the declared text length are tolerated.
    EXPECT_TRUE(vantrel::isWellFormedXml(juce::String("<PluginState/>") + juce::String::charToString(0)));

    // Three hundred nested a elements exceed the default depth limit, yet they pass when the limit
    // argument is 400.
    juce::String deep;
    for (int i = 0; i < 300; ++i)
        deep << "<a>";
    for (int i = 0; i < 300; ++i)
        deep << "</a>";
    EXPECT_FALSE(vantrel::isWellFormedXml(deep)) << "nesting beyond the limit";
    EXPECT_TRUE(vantrel::isWellFormedXml(deep, 400));

    // Every tree the state writes passes.
    FrameworkTestProcessor processor;
    // Quotes, angle brackets, an ampersand, backslashes and an apostrophe in stored strings check
    // that the written tree escapes them into well-formed text.
    processor.state.presetName = "A \"quoted\" <name> & more";
    processor.state.addStringProperty("Path", "C:\\x\\y'z");
    EXPECT_TRUE(vantrel::isWellFormedXml(processor.state.createStateXml()->toString()));
    const auto chunk = chunkOf(processor);
    // decodeChunk turns the processor's own chunk back into a tree, so chunks the state writes
    // pass the same check.
    ASSERT_NE(vantrel::PluginState::decodeChunk(chunk.getData(), (int) chunk.getSize()), nullptr);
}
