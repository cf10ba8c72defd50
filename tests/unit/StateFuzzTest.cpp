/*
 * Random bytes, chunks with a forged header, damaged copies of a real chunk and edited XML text
 * are all fed through setStateInformation, and the same checks run after each one. ChunkFuzzer
 * owns one processor that has two string properties and a non-default mix. It keeps the
 * processor's own chunk as the seed and the text inside that chunk. feed judges each chunk against
 * the tree text that the previous chunk left behind, so damage that slips through is caught at the
 * next feed. ASSERTs inside feed return only from feed, so every test checks HasFatalFailure
 * itself to stop at the first broken chunk.
 */
#include <gtest/gtest.h>

#include "tests/support/FrameworkTestProcessor.h"

// Thousands of random and mutated host chunks through loadFromBinary (run under ASan + UBSan by
// `./test.sh asan`). After every chunk: a chunk that decodes to no tree changed nothing and told
// no one; one that loaded left every parameter finite and inside 0..1; processing is resumed.
namespace
{
class ChunkFuzzer
{
public:
    // Builds the starting point that all four tests mutate or compare against.
    ChunkFuzzer()
    {
        // These two properties give the count check in feed something to hold, since a load never
        // adds properties.
        processor.state.addStringProperty("UIWidth", "800");
        processor.state.addStringProperty("UIHeight", "600");
        // A non-default value makes the seed differ from a defaults-only tree.
        processor.parameter("mix").setValue(0.42f);
        seed = chunkOf(processor);
        // Offset 8 and size minus 9 drop eight leading bytes and one trailing byte, the same
        // marker word, length word and terminating zero that wrap lays out. For example, a
        // 100-byte chunk yields 91 bytes of text.
        seedText = juce::String::fromUTF8(static_cast<const char*>(seed.getData()) + 8, (int) seed.getSize() - 9);
        snapshot = treeTextOf(processor.state);
    }

    // decodeChunk is asked separately from the load, so every load can be checked against the
    // decoder's own verdict.
    void feed(const juce::MemoryBlock& chunk)
    {
        const auto loadsBefore = observer.loaded;
        const auto updatesBefore = host.displayUpdates;
        const auto decodes = vantrel::PluginState::decodeChunk(chunk.getData(), (int) chunk.getSize()) != nullptr;

        // An exact-size copy, so any read past the chunk is caught by the sanitizer.
        juce::HeapBlock<char> exact(juce::jmax((size_t) 1, chunk.getSize()));
        // The block holds at least one byte, so an empty chunk still passes a usable pointer, and
        // then nothing is copied.
        if (chunk.getSize() > 0)
            std::memcpy(exact.get(), chunk.getData(), chunk.getSize());
        processor.setStateInformation(exact.get(), (int) chunk.getSize());

        const auto now = treeTextOf(processor.state);
        const auto loadedATree = observer.loaded != loadsBefore;
        // The observer's load count, not the decode result, decides which set of checks runs. A
        // chunk that decodes but does not load must still leave the tree unchanged.
        if (! loadedATree)
        {
            ASSERT_EQ(now, snapshot) << "chunk changed the state without loading";
            ASSERT_EQ(host.displayUpdates, updatesBefore);
        }
        else
        {
            ++loads;
            ASSERT_TRUE(decodes);
            // A load must raise exactly one loaded notification and one display update, never
            // more.
            ASSERT_EQ(observer.loaded, loadsBefore + 1);
            ASSERT_EQ(host.displayUpdates, updatesBefore + 1);
        }
        // The range check runs after every chunk, loaded or not.
        for (auto* p : processor.state.parameters)
        {
            const auto v = p->getValue();
            ASSERT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << p->parameterID << " = " << v;
        }
        // These are the two properties made in the constructor; a load must neither add nor drop
        // any.
        ASSERT_EQ(processor.state.stringProperties.size(), 2);
        ASSERT_FALSE(processor.isSuspended());
        // The next chunk is compared against whatever this one left.
        snapshot = now;
        ++fed;
    }

    // Writes a marker word, a declared length that may disagree with the text, the UTF-8 text and
    // a zero byte. writeInt stores little-endian, the same order the raw-byte test forces with
    // swapIfBigEndian.
    static juce::MemoryBlock wrap(const juce::String& text, int declaredLength)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt(declaredLength);
        out << text;
        out.writeByte(0);
        out.flush();
        return block;
    }

    // Declared first, so the observers below are built against an already constructed processor.
    FrameworkTestProcessor processor;
    StateObserver observer { processor.state };
    HostObserver host { processor };
    juce::MemoryBlock seed;
    juce::String seedText, snapshot;
    // fed counts feeds that finished; loads counts those that loaded a tree.
    int fed = 0, loads = 0;
};

juce::MemoryBlock randomBytes(juce::Random& random, int size)
{
    juce::MemoryBlock block((size_t) size);
    random.fillBitsRandomly(block.getData(), block.getSize());
    return block;
}

// Applies one to four random edits and stops early once the text is empty. hostile holds attribute
// values that overflow, leave the range or are not numbers; fragments holds pieces of markup.
juce::String mutateText(juce::Random& random, juce::String text)
{
    static const char* const hostile[] = { "nan", "-inf", "inf", "1e999", "-1e999", "5.0", "-3", "abc", "",
                                           "0x10", "1e-320", "99999999999999999999", "\"", "<", "&amp;", "&#0;" };
    static const char* const fragments[] = { "<", ">", "/>", "</PluginState>", "\"", "'", "=", " x=\"1\"",
                                             "<SeqPreset", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "\t" };
    const auto edits = 1 + random.nextInt(4);
    for (int e = 0; e < edits && text.isNotEmpty(); ++e)
    {
        // The position may equal the length, so insertions can land at the very end.
        const auto at = random.nextInt(text.length() + 1);
        switch (random.nextInt(5))
        {
            case 0: // replace an attribute value
            {
                const auto quote = text.indexOfChar(at, '"');
                // Replaces whatever lies between the next two quotes at or after the position.
                // With no closing quote, close stays -1 or below quote and nothing changes.
                const auto close = quote >= 0 ? text.indexOfChar(quote + 1, '"') : -1;
                if (close > quote)
                    text = text.replaceSection(quote + 1, close - quote - 1, hostile[random.nextInt(juce::numElementsInArray(hostile))]);
                break;
            }
            case 1: // delete a range
                // The span is capped at both 40 and the remaining length. At the end of the text
                // the cap is 0, so nextInt(1) deletes nothing.
                text = text.replaceSection(at, random.nextInt(juce::jmin(40, text.length() - at) + 1), {});
                break;
            case 2: // insert markup
                text = text.replaceSection(at, 0, fragments[random.nextInt(juce::numElementsInArray(fragments))]);
                break;
            case 3: // cut the text off
                // At position 0 this empties the text, which ends the loop.
                text = text.substring(0, at);
                break;
            default: // insert random characters, NULs included
            {
                juce::String junk;
                // Inserts zero to seven characters, each with a code from 0 to 255.
                for (int i = random.nextInt(8); --i >= 0;)
                    junk += juce::String::charToString((juce::juce_wchar) random.nextInt(256));
                text = text.replaceSection(at, 0, junk);
                break;
            }
        }
    }
    return text;
}
} // namespace

// A fixed seed makes every failing chunk reproducible. Sizes run from 0 to 599 bytes.
TEST(StateFuzz, RandomBytes)
{
    ChunkFuzzer fuzzer;
    juce::Random random(20240601);
    for (int i = 0; i < 1000; ++i)
    {
        fuzzer.feed(randomBytes(random, random.nextInt(600)));
        if (HasFatalFailure())
            return;
    }
    // Confirms that all 1000 chunks ran through feed without an early return.
    EXPECT_EQ(fuzzer.fed, 1000);
}

TEST(StateFuzz, RandomBytesBehindTheMarker)
{
    ChunkFuzzer fuzzer;
    juce::Random random(77);
    // Lengths of zero, negative, larger than any chunk, and the int extremes. Half of the chunks
    // use these; the others use 0 to 399.
    const int lengths[] = { 0, -1, 1, 8, 100000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };
    for (int i = 0; i < 1000; ++i)
    {
        // At least 8 bytes, so the two header words always fit.
        auto chunk = randomBytes(random, 8 + random.nextInt(300));
        auto* words = static_cast<juce::uint32*>(chunk.getData());
        words[0] = juce::ByteOrder::swapIfBigEndian((juce::uint32) 0x21324356);
        const auto declared = random.nextBool() ? lengths[random.nextInt(juce::numElementsInArray(lengths))]
                                                : random.nextInt(400);
        words[1] = juce::ByteOrder::swapIfBigEndian((juce::uint32) declared);
        fuzzer.feed(chunk);
        if (HasFatalFailure())
            return;
    }
}

TEST(StateFuzz, MutatedBytesOfARealChunk)
{
    ChunkFuzzer fuzzer;
    juce::Random random(5);
    for (int i = 0; i < 1500; ++i)
    {
        // Each iteration starts again from the clean seed, so damage does not accumulate.
        juce::MemoryBlock chunk(fuzzer.seed);
        auto* bytes = static_cast<juce::uint8*>(chunk.getData());
        switch (random.nextInt(4))
        {
            case 0:
                for (int flips = 1 + random.nextInt(8); --flips >= 0;)
                    bytes[random.nextInt((int) chunk.getSize())] ^= (juce::uint8) (1 << random.nextInt(8));
                break;
            case 1:
                // Truncates to a size from 0 up to one byte less than the seed.
                chunk.setSize((size_t) random.nextInt((int) chunk.getSize()));
                break;
            case 2:
            {
                const auto junk = randomBytes(random, 1 + random.nextInt(16));
                chunk.insert(junk.getData(), junk.getSize(), (size_t) random.nextInt((int) chunk.getSize()));
                break;
            }
            default:
                // Rewrites one of bytes 4 to 7, which leaves the marker intact.
                bytes[4 + random.nextInt(4)] = (juce::uint8) random.nextInt(256); // the declared length
                break;
        }
        fuzzer.feed(chunk);
        if (HasFatalFailure())
            return;
    }
}

TEST(StateFuzz, MutatedXmlText)
{
    ChunkFuzzer fuzzer;
    juce::Random random(99);
    for (int i = 0; i < 1500; ++i)
    {
        const auto text = mutateText(random, fuzzer.seedText);
        // The declared length matches the text's real UTF-8 size, so the header is valid and the
        // edited XML reaches the parser.
        fuzzer.feed(ChunkFuzzer::wrap(text, (int) text.getNumBytesAsUTF8()));
        if (HasFatalFailure())
            return;
    }
    // Without enough successful loads, this test would only exercise rejection.
    EXPECT_GT(fuzzer.loads, 100) << "the mutations should also reach the loading path";
    RecordProperty("loads", fuzzer.loads);
}
