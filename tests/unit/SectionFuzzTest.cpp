/*
 * Applies random damage to saved state and checks that loading it stays within every section's
 * bounds. A Fuzzer holds one seeded juce::Random, so each run replays the same damage, and
 * SCOPED_TRACE gives the failing iteration. The first test copies one seed tree and mutates it in
 * a few places. It loads the copy into a SectionTestProcessor, checks it with expectWithinBounds,
 * then writes it out, reloads it and checks it again. The second test damages characters in the
 * serialized text and loads only the trees that still parse.
 */
#include <gtest/gtest.h>

#include "tests/support/SectionTestProcessor.h"
#include "framework/state/SectionText.h"

// Mutated trees, as a careless or hostile preset would carry them: a tree holding every section
// is changed in a few places (hostile numbers, damaged token lists, damaged or re-chunked WAV
// bytes, removed or duplicated children) and loaded. Nothing may crash, hang, read out of
// bounds (the sanitizer build runs this) or leave a section outside its bounds.

namespace
{
// mutateAttribute's first case puts one of these in place of an attribute's whole value.
const char* const hostileValues[] = {
    "", " ", "-1", "0", "1", "2147483647", "-2147483648", "99999999999", "nan", "inf", "-inf", "1e39",
    "abc", "..", "../../x", "a/../../b", "~/x", "C:\\x", "/etc/passwd", ",,,,", "1,2,3", "1,2,0.5,1,3",
    "2000000000.AAAA", "-3.AAAA", "5.", "0.", ".", "4.zzzzzz", "16.++++++++++++++++++++++",
};

// Each tag is exactly four characters, because damageBytes writes four bytes of it as the header
// of the chunk it appends.
const char* const chunkTags[] = { "LIST", "cue ", "smpl", "bext", "data", "fmt ", "acid", "inst", "iXML", "JUNK" };

struct Fuzzer
{
    // A fixed seed makes the sequence of mutations the same on every run, so a failure at a traced
    // iteration can be replayed.
    explicit Fuzzer(juce::int64 seed) : random(seed) {}

    // Builds a random string of 0 to maxLength characters from the alphabet, since
    // nextInt(maxLength + 1) includes maxLength; a draw of 0 gives an empty string.
    juce::String randomText(int maxLength)
    {
        static const char alphabet[] = "0123456789,.-+eE naif/\\~:AZaz";
        juce::String text;
        for (int n = random.nextInt(maxLength + 1); --n >= 0;)
            text += juce::String::charToString((juce::juce_wchar) alphabet[random.nextInt((int) sizeof(alphabet) - 1)]);
        return text;
    }

    // Damages text at a position from 0 to length inclusive, so a cut or an insertion can fall at
    // the very end; empty text uses position 0.
    juce::String damageText(const juce::String& text)
    {
        const auto length = text.length();
        const auto at = length > 0 ? random.nextInt(length + 1) : 0;
        switch (random.nextInt(5))
        {
            case 0: return text.substring(0, at);
            case 1: return text.substring(0, at) + randomText(8) + text.substring(at);
            // Deletes 1 to 8 characters after the position, and jmin stops the start from passing
            // the end: for "abcdef" with a position of 2 and a draw of 3, substring(6) leaves
            // "ab".
            case 2: return text.substring(0, at) + text.substring(juce::jmin(length, at + 1 + random.nextInt(8)));
            // Doubling the text doubles its token count, which can push a list past its cap.
            case 3: return text + "," + text;
            // Replacing the separators leaves a list that no longer splits on commas.
            default: return text.replaceCharacter(',', random.nextBool() ? '.' : ';');
        }
    }

    // Damages decoded WAV bytes in place. Draws 3 and 4 both reach the default, so appending a
    // chunk is twice as likely as each other kind of damage.
    void damageBytes(juce::MemoryBlock& bytes)
    {
        auto* data = static_cast<juce::uint8*>(bytes.getData());
        const auto size = (int) bytes.getSize();
        switch (random.nextInt(5))
        {
            case 0: // flip bytes, mostly in the header
                // Flips 1 to 4 bytes, stopping at once if the block is empty. Half the time the
                // index falls in the first 64 bytes; XOR with 1..255 always changes the byte.
                for (int n = 1 + random.nextInt(4); --n >= 0 && size > 0;)
                    data[random.nextInt(juce::jmin(size, random.nextBool() ? 64 : size))] ^= (juce::uint8) (1 + random.nextInt(255));
                break;
            case 1: // a header field becomes large or negative
                if (size >= 8)
                {
                    // The position ranges over 0..jmin(size, 60) - 4, so the four bytes written at
                    // it stay inside the block; size >= 8 keeps that range at least five wide.
                    const auto at = random.nextInt(juce::jmin(size, 60) - 3);
                    const juce::uint32 values[] = { 0x7fffffffu, 0xffffffffu, 0x80000000u, 0u, (juce::uint32) random.nextInt() };
                    juce::ByteOrder::littleEndianInt(data + at);
                    const auto v = values[random.nextInt(5)];
                    std::memcpy(data + at, &v, 4);
                }
                break;
            case 2:
                // Truncates to any size from 0 up to the whole block.
                bytes.setSize((size_t) random.nextInt(size + 1));
                break;
            default: // an extra chunk with any length, maybe a label list
            {
                // Passing true makes the stream append after the existing bytes rather than
                // overwrite them.
                juce::MemoryOutputStream out(bytes, true);
                out.write(chunkTags[random.nextInt(juce::numElementsInArray(chunkTags))], 4);
                // The chosen length field has no link to the 0 to 39 bytes actually written after
                // it.
                const juce::uint32 lengths[] = { 0u, 4u, 13u, 0x7fffffffu, (juce::uint32) random.nextInt(64) };
                out.writeInt((int) lengths[random.nextInt(5)]);
                if (random.nextBool())
                    out.write("adtl", 4);
                for (int n = random.nextInt(40); --n >= 0;)
                    out.writeByte((char) random.nextInt(256));
                break;
            }
        }
    }

    // Changes one randomly chosen attribute of the element; an element with no attributes is left
    // as it is.
    void mutateAttribute(juce::XmlElement& e)
    {
        if (e.getNumAttributes() == 0)
            return;
        const auto name = e.getAttributeName(random.nextInt(e.getNumAttributes()));
        const auto value = e.getStringAttribute(name);

        switch (random.nextInt(5))
        {
            case 0: e.setAttribute(name, hostileValues[random.nextInt(juce::numElementsInArray(hostileValues))]); break;
            case 1: e.setAttribute(name, damageText(value)); break;
            case 2: e.removeAttribute(name); break;
            case 3: // now and then a list longer than any cap
                // One draw in eight writes 5000 repeats of a token group; the rest damage the text
                // as usual.
                e.setAttribute(name, random.nextInt(8) == 0 ? juce::String::repeatedString(random.nextBool() ? "9," : "60,100,0.5,1,", 5000)
                                                            : damageText(value));
                break;
            default:
            {
                juce::MemoryBlock bytes;
                // JUCE's own decoder would allocate whatever count a damaged text claims.
                if (vantrel::SectionText::decodeBase64(value, bytes))
                {
                    // The bytes are damaged only after they decode, and JUCE re-encodes them. The
                    // attribute therefore stays well-formed base-64 and the damage reaches the WAV
                    // reader.
                    damageBytes(bytes);
                    e.setAttribute(name, bytes.toBase64Encoding());
                }
                else
                {
                    e.setAttribute(name, damageText(value));
                }
            }
        }
    }

    // Removes a child, puts a copy in front of all children, or renames a child to the tag of
    // another child, which can produce duplicate tags. The rename can pick the same child and
    // change nothing.
    void mutateChildren(juce::XmlElement& tree)
    {
        const auto n = tree.getNumChildElements();
        if (n == 0)
            return;
        auto* child = tree.getChildElement(random.nextInt(n));
        switch (random.nextInt(3))
        {
            case 0: tree.removeChildElement(child, true); break;
            case 1: tree.prependChildElement(new juce::XmlElement(*child)); break; // a duplicate found first
            default: child->setTagName(tree.getChildElement(random.nextInt(n))->getTagName()); break;
        }
    }

    // Makes 1 to 4 edits. A draw of 0 in 10 changes the children, and 1 or 2 changes the root's
    // own attributes. Any other draw changes an attribute of a random child, or the root's when it
    // has no children.
    void mutate(juce::XmlElement& tree)
    {
        for (int n = 1 + random.nextInt(4); --n >= 0;)
        {
            const auto choice = random.nextInt(10);
            if (choice == 0)
                mutateChildren(tree);
            else if (choice < 3 || tree.getNumChildElements() == 0)
                mutateAttribute(tree);
            else
                mutateAttribute(*tree.getChildElement(random.nextInt(tree.getNumChildElements())));
        }
    }

    // Kept public so the test can draw other choices from the same seeded stream.
    juce::Random random;
};

// The ASSERTs here return only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test.
void expectWithinBounds(SectionTestProcessor& p, const juce::File& productFolder)
{
    const auto& sample = p.sample();
    if (sample.holdsSample())
    {
        ASSERT_EQ(sample.buffer->getNumChannels(), 2);
        ASSERT_EQ(sample.buffer->getNumSamples(), sample.length);
        ASSERT_LE(sample.length, vantrel::SampleSlot::maxLength);
        // jmax keeps the upper bound at 0 when the length is 0.
        ASSERT_TRUE(sample.loopStart >= 0 && sample.loopStart <= juce::jmax(0, sample.length - 1));
        ASSERT_TRUE(sample.loopEnd >= 0 && sample.loopEnd <= juce::jmax(0, sample.length - 1));
    }

    const auto& env = p.envelope();
    ASSERT_LE(env.times.size(), vantrel::Envelope::maxListEntries);
    ASSERT_LE(env.curves.size(), vantrel::Envelope::maxListEntries);
    ASSERT_EQ(env.table.size(), env.tableSize);
    for (auto v : env.amps)
        ASSERT_TRUE(std::isfinite(v));

    ASSERT_LE(p.keyMap().size(), vantrel::IntListProperty::maxEntries);
    ASSERT_LE(p.wavetable().getTableSize(), vantrel::FileSlot::maxTableSize);
    ASSERT_LE(p.state.sequencer.getSteps().size(), vantrel::Sequencer::maxSteps);
    ASSERT_LE(p.lanes().getNumArrays(), vantrel::ValueArrayGroup::maxArrays);

    // Every file each slot loaded must be the Expansions or LFOs folder or lie inside one of them.
    // The lists are then cleared, so the next check sees only its own loads.
    for (auto* slot : { &p.lfoShape(), &p.expansionSound() })
    {
        for (const auto& file : slot->loadedFiles)
        {
            const auto inExpansions = file == productFolder.getChildFile("Expansions")
                                   || file.isAChildOf(productFolder.getChildFile("Expansions"));
            const auto inLfos = file == productFolder.getChildFile("LFOs")
                             || file.isAChildOf(productFolder.getChildFile("LFOs"));
            ASSERT_TRUE(inExpansions || inLfos) << file.getFullPathName();
            ASSERT_FALSE(file.getFullPathName().contains("/../")) << file.getFullPathName();
        }
        slot->loadedFiles.clear();
        slot->expansionFlags.clear();
    }
}
} // namespace

TEST(SectionFuzz, MutatedTreesLoadWithinBounds)
{
    const auto productFolder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("FuzzProduct");

    SectionTestProcessor source;
    // The 24-frame stereo sample puts a base-64 WAV attribute in the seed tree, which gives
    // damageBytes data to work on.
    fillEverySection(source);
    source.sample().setSample(makeTestSample(2, 24), 44100.0, "a.wav");
    const auto seedTree = source.state.createStateXml();

    std::unique_ptr<SectionTestProcessor> processor;
    Fuzzer fuzzer(20261213);
    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        SCOPED_TRACE(iteration);
        if (iteration % 100 == 0) // a fresh state now and then, so grown lists do not slow every load
        {
            // Each fresh processor renders a 64-entry envelope table, so the table-size check
            // applies to every load.
            processor = std::make_unique<SectionTestProcessor>();
            processor->state.setProductFolder(productFolder);
            processor->envelope().renderTable = true;
            processor->envelope().tableSize = 64;
            processor->envelope().renderLookupTable();
        }
        auto& target = *processor;
        juce::XmlElement tree(*seedTree);
        fuzzer.mutate(tree);
        // Alternates the file-slot root at random, so both content folders get exercised.
        target.state.fileSlotsInExpansions = fuzzer.random.nextBool();

        target.state.loadStateXml(&tree);
        ASSERT_NO_FATAL_FAILURE(expectWithinBounds(target, productFolder));

        // What was loaded can be written and loaded again.
        const auto written = target.state.createStateXml();
        ASSERT_NE(written, nullptr);
        target.state.loadStateXml(written.get());
        ASSERT_NO_FATAL_FAILURE(expectWithinBounds(target, productFolder));
    }
}

TEST(SectionFuzz, DamagedTreeTextLoadsWhenItParses)
{
    SectionTestProcessor source;
    fillEverySection(source);
    const auto text = source.state.createStateXml()->toString();

    SectionTestProcessor target;
    Fuzzer fuzzer(77);
    int parsed = 0;
    for (int iteration = 0; iteration < 1500; ++iteration)
    {
        auto damaged = text.toStdString();
        for (int n = 1 + fuzzer.random.nextInt(6); --n >= 0;)
            damaged[(size_t) fuzzer.random.nextInt((int) damaged.size())] = "0123456789,.\"<>/= -"[fuzzer.random.nextInt(19)];

        // Text that no longer parses is skipped; only parsed trees reach the readers.
        if (auto tree = juce::XmlDocument::parse(juce::String(damaged)))
        {
            ++parsed;
            // The same target takes every load without a reset, so each check also covers state
            // left over from earlier damaged trees.
            target.state.loadStateXml(tree.get());
            ASSERT_NO_FATAL_FAILURE(expectWithinBounds(target, target.state.getProductFolder()));
        }
    }
    EXPECT_GT(parsed, 100); // the damage leaves enough trees that parse to exercise the readers
}
