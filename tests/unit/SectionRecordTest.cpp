/*
 * Checks each section record on its own: a small parsed XML fixture is read in, the resulting
 * fields are compared, and some records are written back and compared as text. The records covered
 * are the sequencer, envelope, int list, value arrays and their group, sample slot and modulation
 * matrix. These tests also cover listener order and the SectionText number and token helpers.
 * element parses each fixture and records a failure if the text does not parse.
 */
#include <gtest/gtest.h>

#include "tests/support/SectionTestProcessor.h"
#include "framework/state/SectionText.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Each section record read from and written to small fixture trees.

namespace
{
// Parses the text and reports a failure when parsing fails; it then returns null, which a record
// reads as no child.
std::unique_ptr<juce::XmlElement> element(const juce::String& text)
{
    auto xml = juce::XmlDocument::parse(text);
    EXPECT_NE(xml, nullptr) << text;
    return xml;
}
} // namespace

TEST(SectionSequencer, StepTokensFollowTheVersion)
{
    // Each case gives the fixture, the expected step count and the version expected after reading.
    struct Case
    {
        const char* xml;
        int steps;
        int version;
    };
    // Version 1 takes three tokens per step and version 2 takes four. The seven version-1 tokens
    // make two whole steps and drop the single token left over. The six version-2 tokens make one
    // step and drop the two left over.
    const Case cases[] = {
        { "<SeqPreset Seq=\"60,100,0.50000\"/>", 1, 1 },                        // no Version: three tokens
        { "<SeqPreset Version=\"2\" Seq=\"60,100,0.50000,1,62,90\"/>", 1, 2 }, // incomplete last step ignored
        { "<SeqPreset Version=\"1\" Seq=\"60,100,0.5,62,90,0.25,1\"/>", 2, 1 },
        { "<SeqPreset Version=\"2\" Seq=\"\"/>", 0, 2 },
        { "<Sequence Version=\"2\" Seq=\"1,2,3,4\"/>", 0, 2 }, // another tag: nothing happens
    };

    for (const auto& c : cases)
    {
        vantrel::Sequencer seq;
        // Starting from version 2 shows that a missing Version attribute resets it to 1, while a
        // different tag leaves 2 in place.
        seq.version = 2;
        seq.readXml(element(c.xml).get());
        EXPECT_EQ(seq.getSteps().size(), c.steps) << c.xml;
        EXPECT_EQ(seq.version, c.version) << c.xml;
    }

    vantrel::Sequencer seq;
    seq.readXml(element("<SeqPreset Seq=\"60,100,0.50000\"/>").get());
    const auto step = seq.getSteps()[0];
    EXPECT_EQ(step.note, 60);
    EXPECT_EQ(step.velocity, 100);
    EXPECT_EQ(step.gate, 0.5f);
    // A version-1 step carries no enabled token, so it reads as false.
    EXPECT_FALSE(step.enabled);

    // Written back, the record says version 2 and four tokens per step.
    const auto written = seq.createXml();
    EXPECT_EQ(seq.version, 2);
    EXPECT_EQ(written->getStringAttribute("Version"), "2");
    // Gate is written with five decimals, and the enabled flag is written as 0.
    EXPECT_EQ(written->getStringAttribute("Seq"), "60,100,0.50000,0");
}

TEST(SectionSequencer, MissingAttributesKeepTheirValues)
{
    struct Settings { double speed; int stepCount, arpMode; const char* name; bool human; };
    auto expectSettings = [](const vantrel::Sequencer& seq, const Settings& expected, const char* when)
    {
        EXPECT_EQ(seq.speed, expected.speed) << when;
        EXPECT_EQ(seq.stepCount, expected.stepCount) << when;
        EXPECT_EQ(seq.arpMode, expected.arpMode) << when;
        EXPECT_EQ(seq.name, expected.name) << when;
        EXPECT_EQ(seq.human, expected.human) << when;
    };

    vantrel::Sequencer seq;
    seq.speed = 3.0;
    seq.stepCount = 7;
    seq.arpMode = 2;
    seq.name = "Mine";
    seq.human = true;
    seq.readXml(element("<SeqPreset Version=\"2\"/>").get());
    expectSettings(seq, { 3.0, 7, 2, "Mine", true }, "nothing given");

    // An empty Name and a Human of 0 are taken as given, not treated as missing.
    seq.readXml(element("<SeqPreset Speed=\"0.25\" Steps=\"32\" ArpMode=\"1\" Name=\"\" Human=\"0\"/>").get());
    expectSettings(seq, { 0.25, 32, 1, "", false }, "everything given");
}

TEST(SectionEnvelope, ModeTableOverridesTheStoredSustain)
{
    struct Case
    {
        int mode;
        const char* sustain;
        bool sustainOn, first, second;
    };
    // Modes 0 to 3 set sustain regardless of the stored SustainOn value. Mode 7 keeps what was
    // read, and both mode flags follow the mode.
    const Case cases[] = {
        { 0, "1", false, false, false },
        { 1, "0", true, false, false },
        { 2, "0", true, true, false },
        { 3, "1", false, true, true },
        { 7, "1", true, false, false }, // other modes keep what was read
    };

    for (const auto& c : cases)
    {
        vantrel::Envelope env("Env1");
        env.readXml(element("<Env1 Mode=\"" + juce::String(c.mode) + "\" SustainOn=\"" + c.sustain + "\"/>").get());
        EXPECT_EQ(env.mode, c.mode);
        EXPECT_EQ(env.sustainOn, c.sustainOn) << c.mode;
        EXPECT_EQ(env.getFirstModeFlag(), c.first) << c.mode;
        EXPECT_EQ(env.getSecondModeFlag(), c.second) << c.mode;
    }
}

TEST(SectionEnvelope, ReadsListsInOrderAndKeepsPresetNameWhenMissing)
{
    vantrel::Envelope env("Env1");
    env.presetName = "Kept";
    env.times = { 9.0f };
    // The fixture has no times attribute, so times is cleared, whereas the missing preset name is
    // kept.
    env.readXml(element("<Env1 LoopStart=\"1\" LoopEnd=\"2\" Polarity=\"1\" Grid=\"3\" Trigger=\"4\" Source=\"5\""
                        " amps=\"0.5,1e-3,-2\" curveTypes=\"1,2\" curves=\"0.25,junk\"/>")
                    .get());
    EXPECT_EQ(env.presetName, "Kept");
    EXPECT_TRUE(env.times.isEmpty());
    EXPECT_EQ(env.amps, (juce::Array<float> { 0.5f, 0.001f, -2.0f }));
    EXPECT_EQ(env.curveTypes, (juce::Array<int> { 1, 2 }));
    // The unparseable token "junk" reads as 0.
    EXPECT_EQ(env.curves, (juce::Array<float> { 0.25f, 0.0f }));
    EXPECT_EQ(env.loopEnd, 2);
    EXPECT_EQ(env.source, 5);

    env.readXml(nullptr); // no child: left alone
    EXPECT_EQ(env.amps.size(), 3);
}

TEST(SectionEnvelope, RendersItsTable)
{
    vantrel::Envelope env("Env1");
    env.renderTable = true;
    env.tableSize = 4;
    env.readXml(element("<Env1 times=\"0,1\" amps=\"0,1\" curves=\"0.5\"/>").get());
    // Entry k samples the curve at k / tableSize, so four entries on a straight 0-to-1 line stop
    // at 0.75, not 1.
    EXPECT_EQ(env.table, (juce::Array<float> { 0.0f, 0.25f, 0.5f, 0.75f }));

    // Two segments of 2 entries each; past the last point the last segment goes on.
    env.times = { 0.0f, 0.25f, 0.5f };
    env.amps = { 0.0f, 1.0f, 0.0f };
    env.curves = { 0.5f, 0.5f };
    env.tableSize = 8;
    env.renderLookupTable();
    // Entries fall every 0.125: the first segment rises 0.5 per entry to 1 at 0.25, and the second
    // falls to 0 at 0.5. Past 0.5 the second segment's slope continues to -1.5.
    EXPECT_EQ(env.table, (juce::Array<float> { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -1.5f }));

    // A bent segment stays between its levels and is monotonic.
    env.times = { 0.0f, 1.0f };
    env.amps = { 0.0f, 1.0f };
    env.curves = { 0.9f };
    env.tableSize = 64;
    env.renderLookupTable();
    for (int k = 1; k < 64; ++k)
    {
        EXPECT_GT(env.table[k], env.table[k - 1]);
        EXPECT_LT(env.table[k], 1.0f);
    }
    // Curve 0.9 bends the rise so that the midpoint stays below the straight-line value of 0.5.
    EXPECT_LT(env.table[32], 0.5f);
}

TEST(SectionIntList, TokensFillEntriesAndTheRestTakeTheirIndex)
{
    struct Case
    {
        const char* text;
        juce::Array<int> expected;
    };
    // The list starts at {40, 41, 42, 43}, yet entries without a token take their index, not those
    // defaults. A longer text grows the list. The trailing comma in " -4,x,5y," yields a fourth,
    // empty token that reads as 0.
    const Case cases[] = {
        { "7,8", { 7, 8, 2, 3 } },
        { "7,8,9,10,11,12", { 7, 8, 9, 10, 11, 12 } },
        { "", { 0, 1, 2, 3 } },
        { " -4,x,5y,", { -4, 0, 5, 0 } },
        { "99999999999", { 2147483647, 1, 2, 3 } }, // clamped, never wrapped
    };

    for (const auto& c : cases)
    {
        vantrel::IntListProperty list("Map", { 40, 41, 42, 43 });
        juce::XmlElement tree("PluginState");
        tree.setAttribute("Map", c.text);
        list.readFrom(tree);
        EXPECT_EQ(list.getValues(), c.expected) << c.text;
    }
}

TEST(SectionValueArray, IntegerModeStoresHundredths)
{
    // With false as the last argument, values are stored as hundredths and truncated: 0.257 gives
    // 25, -0.999 gives -99 and 1.5 gives 150.
    vantrel::ValueArray array("Pans", 3, 0.0f, false);
    array.setValue(0, 0.257f);
    array.setValue(1, -0.999f);
    array.setValue(2, 1.5f);
    EXPECT_EQ(array.toText(), "25,-99,150");

    vantrel::ValueArray loaded("Pans", 3, 1.0f, false);
    loaded.readText(array.toText());
    EXPECT_EQ(loaded.getValue(0), 0.25f);
    EXPECT_EQ(loaded.getValue(1), -0.99f);
    EXPECT_EQ(loaded.toText(), "25,-99,150");

    // Every value read back from hundredths writes the same hundredths again: 0.53f is
    // 52.999996 hundredths, which plain truncation would save as 52, losing a hundredth on every
    // save and load.
    vantrel::ValueArray each("Each", 1, 0.0f, false);
    // Checks all 200001 hundredths from -100000 to 100000 for an exact round trip.
    for (int k = -100000; k <= 100000; ++k)
    {
        each.readText(juce::String(k));
        ASSERT_EQ(each.toText(), juce::String(k));
    }
}

TEST(SectionValueArray, FloatModeUsesShortFloatsAndOnlyTheFirstCountTokens)
{
    vantrel::ValueArray array("Levels", 3, 0.5f);
    EXPECT_EQ(array.toText(), "0.5,0.5,0.5");
    // The array's data starts on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.getData()) % 16, 0u);

    array.readText("0.1234567,2,3,4,5");
    // Only the first three tokens are read, and values are written with six significant digits.
    EXPECT_EQ(array.toText(), "0.123457,2,3");

    array.readText(""); // empty text: unchanged
    EXPECT_EQ(array.getValue(1), 2.0f);
    // A single token sets only the first value; the rest stay as they were.
    array.readText("7");
    EXPECT_EQ(array.toText(), "7,2,3");
}

TEST(SectionValueArrayGroup, RebuildsItsArraysFromTheChild)
{
    vantrel::ValueArrayGroup group("Lanes", 2);
    // The group holds three arrays before the read; reading rebuilds it from the child, so
    // "Custom" does not survive.
    group.addArray("Custom", 0.5f);

    group.readXml(element("<Lanes size=\"3\" Lanes0=\"1,2\" Lanes2=\"0.5\"/>").get());
    ASSERT_EQ(group.getNumArrays(), 3);
    EXPECT_EQ(group.getArray(0)->name, "Lanes0");
    EXPECT_EQ(group.getArray(0)->toText(), "1,2");
    EXPECT_EQ(group.getArray(1)->toText(), "0,0");
    // Each array keeps the group's length of 2. A missing array, or a missing token, reads as 0,
    // not as Custom's 0.5.
    EXPECT_EQ(group.getArray(2)->toText(), "0.5,0");

    const auto written = group.createXml();
    EXPECT_EQ(written->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<Lanes size=\"3\" Lanes0=\"1,2\" Lanes1=\"0,0\" Lanes2=\"0.5,0\"/>");

    group.readXml(nullptr); // no child: left alone
    EXPECT_EQ(group.getNumArrays(), 3);
}

TEST(SectionSample, RoundTripThroughBase64Wav)
{
    vantrel::SampleSlot slot("Sample1");
    slot.setSample(makeTestSample(2, 100), 96000.0, "pad.wav");
    slot.loopStart = 10;
    slot.loopEnd = 90;
    const auto xml = slot.createXml();

    // The attribute is JUCE's base-64 of a complete 32-bit float WAV file.
    juce::MemoryBlock wav;
    ASSERT_TRUE(wav.fromBase64Encoding(xml->getStringAttribute("AudioBuffer")));
    // JUCE's base-64 form begins with the byte count and a dot.
    EXPECT_TRUE(xml->getStringAttribute("AudioBuffer").startsWith(juce::String((int) wav.getSize()) + "."));
    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(new juce::MemoryInputStream(wav, false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->bitsPerSample, 32u);
    EXPECT_TRUE(reader->usesFloatingPointData);
    EXPECT_EQ(reader->lengthInSamples, 100);
    EXPECT_EQ(reader->sampleRate, 96000.0);
    EXPECT_EQ(xml->getStringAttribute("Length"), "100");

    vantrel::SampleSlot loaded("Sample1");
    loaded.readXml(xml.get());
    ASSERT_TRUE(loaded.holdsSample());
    EXPECT_EQ(loaded.length, 100);
    EXPECT_EQ(loaded.loopStart, 10);
    EXPECT_EQ(loaded.loopEnd, 90);
    EXPECT_EQ(loaded.sampleRate, 96000.0);
    EXPECT_EQ(loaded.fileName, "pad.wav");
    // Samples must match bit for bit, which 32-bit float data allows.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(loaded.buffer->getSample(c, i), slot.buffer->getSample(c, i));
}

TEST(SectionSample, MonoSampleFillsBothChannelsAndMissingLoopEndIsTheLastSample)
{
    vantrel::SampleSlot slot("S");
    slot.setSample(makeTestSample(1, 8), 44100.0, "mono.wav");
    auto xml = slot.createXml();
    // Without LoopEnd, the loop end defaults to the last sample, index 7.
    xml->removeAttribute("LoopEnd");

    vantrel::SampleSlot loaded("S");
    loaded.readXml(xml.get());
    ASSERT_EQ(loaded.buffer->getNumChannels(), 2);
    EXPECT_EQ(loaded.loopEnd, 7);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loaded.buffer->getSample(1, i), slot.buffer->getSample(0, i));
}

TEST(SectionSample, EmptySlotWritesNothingAndMissingChildEmptiesTheSlot)
{
    vantrel::SampleSlot slot("S");
    EXPECT_EQ(slot.createXml(), nullptr);

    slot.setSample(makeTestSample(2, 4), 44100.0, "a.wav");
    // Unlike the envelope and the array group, a sample slot given no child empties itself.
    slot.readXml(nullptr);
    EXPECT_FALSE(slot.holdsSample());
}

TEST(SectionMatrix, SetRowFollowsTheNamesGiven)
{
    SectionTestProcessor p;
    auto& m = p.matrix();

    m.setRow(1, 2, 5, "LFO 1", "Cutoff");
    auto row = m.getRow(1);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.source, 2);
    EXPECT_EQ(row.dest, 5);
    EXPECT_EQ(row.activeDest, 5);
    EXPECT_EQ(row.index, 1);

    m.setRow(1, 7, 6, "---", "Resonance"); // only the source cleared: routing kept, names taken
    row = m.getRow(1);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.source, 2);
    EXPECT_EQ(row.dest, 5);
    EXPECT_EQ(row.sourceName, "---");
    EXPECT_EQ(row.destName, "Resonance");
    EXPECT_EQ(row.activeDest, 6);

    // A destination name of "---" clears the routing: the row is disabled and its source and
    // destination are zeroed, while activeDest still takes 4.
    m.setRow(1, 3, 4, "Env", "---");
    row = m.getRow(1);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(row.source, 0);
    EXPECT_EQ(row.dest, 0);
    EXPECT_EQ(row.activeDest, 4);

    // Rows outside the matrix are ignored; the test only requires that the calls complete.
    m.setRow(99, 1, 1, "a", "b"); // out of range: ignored
    m.setRow(-1, 1, 1, "a", "b");
}

TEST(SectionMatrix, ClearRowAndFindFreeRow)
{
    SectionTestProcessor p;
    auto& m = p.matrix();
    m.setRow(0, 1, 2, "A", "B");
    m.setRow(1, 1, 3, "A", "C");

    // Rows 0 and 1 are taken, so the search from 0 finds row 2. With 1 as its second argument it
    // finds none. Row 3 is free when asked for directly, and arguments out of range still give row
    // 2.
    EXPECT_EQ(m.findFreeRow(0), 2);
    EXPECT_EQ(m.findFreeRow(0, 1), -1);
    EXPECT_EQ(m.findFreeRow(3, -1), 3);
    EXPECT_EQ(m.findFreeRow(-5, 100), 2);

    m.clearRow(0, "---");
    const auto row = m.getRow(0);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(row.dest, 0);
    EXPECT_EQ(row.activeDest, 0);
    EXPECT_EQ(row.destName, "---");
    EXPECT_EQ(m.findFreeRow(0), 0);

    // Pointers exist for indices below numModulatedParameters, and the index equal to it gives
    // null.
    EXPECT_NE(m.getModulationValuePointer(SectionTestProcessor::numModulatedParameters - 1), nullptr);
    EXPECT_EQ(m.getModulationValuePointer(SectionTestProcessor::numModulatedParameters), nullptr);
}

TEST(SectionMatrix, ListenersHearTheSourceThenTheRowUnderTheCallbackLock)
{
    SectionTestProcessor p;
    struct Recorder : vantrel::ModulationMatrix::Listener
    {
        juce::AudioProcessor* processor = nullptr;
        juce::StringArray calls;
        void modulationSourceChanged(int source, bool inUse) override
        {
            calls.add("source " + juce::String(source) + (inUse ? " used" : " unused"));
        }
        void modulationRowChanged(vantrel::ModulationMatrix&, int row) override
        {
            // Another thread cannot take the callback lock while a row changes.
            std::atomic<bool> taken { true };
            // The lock is tried from a second thread because JUCE's CriticalSection is re-entrant,
            // so the calling thread would always get it.
            std::thread([&] { taken = processor->getCallbackLock().tryEnter(); if (taken) processor->getCallbackLock().exit(); }).join();
            calls.add("row " + juce::String(row) + (taken ? " unlocked" : " locked"));
        }
    } recorder;
    recorder.processor = &p;
    p.matrix().addListener(&recorder);

    p.matrix().setRow(2, 4, 1, "Mod", "Pitch");
    p.matrix().setRow(2, 4, 1, "Mod", "---");
    // Each change reports the source first, then the row; clearing the destination reports source
    // 4 as unused.
    EXPECT_EQ(recorder.calls.joinIntoString("; "),
              "source 4 used; row 2 locked; source 4 unused; row 2 locked");
}

TEST(SectionListeners, CalledLastToFirstAndMayRemoveThemselves)
{
    vantrel::IntListProperty list("Map");
    juce::StringArray calls;
    struct Named : vantrel::IntListProperty::Listener
    {
        juce::String name;
        juce::StringArray* calls = nullptr;
        std::function<void()> onCall;
        void intListChanged(vantrel::IntListProperty&) override
        {
            calls->add(name);
            if (onCall)
                onCall();
        }
    } a, b, c;
    a.name = "a", b.name = "b", c.name = "c";
    a.calls = b.calls = c.calls = &calls;
    list.addListener(&a);
    list.addListener(&b);
    list.addListener(&c);
    // Adding b a second time does not add a second entry.
    list.addListener(&b); // once only

    // Listeners are called from last added to first. During its call c removes itself and a, so
    // the first read calls c then b, and a never runs.
    c.onCall = [&] { list.removeListener(&c); list.removeListener(&a); };
    juce::XmlElement tree("PluginState");
    // Reading a tree with no Map attribute still notifies the listeners.
    list.readFrom(tree);
    EXPECT_EQ(calls.joinIntoString(""), "cb");

    calls.clear();
    list.readFrom(tree);
    EXPECT_EQ(calls.joinIntoString(""), "b");
}

TEST(SectionText, NumberFormsAndTokens)
{
    // shortFloat writes six significant digits and drops trailing zeros.
    EXPECT_EQ(vantrel::SectionText::shortFloat(1.0f / 3.0f), "0.333333");
    EXPECT_EQ(vantrel::SectionText::shortFloat(1.0f), "1");
    EXPECT_EQ(vantrel::SectionText::shortFloat(1.0e-7f), "1e-07");
    // Leading spaces are skipped, and the number ends at the first character that is not a digit.
    EXPECT_EQ(vantrel::SectionText::parseInt("  12abc"), 12);
    EXPECT_EQ(vantrel::SectionText::parseInt("-99999999999"), std::numeric_limits<int>::min());
    // NaN reads as 0, and a value beyond float range clamps to the float maximum.
    EXPECT_EQ(vantrel::SectionText::parseFloat("nan"), 0.0f);
    EXPECT_EQ(vantrel::SectionText::parseFloat("1e300"), std::numeric_limits<float>::max());

    juce::StringArray tokens;
    const auto count = vantrel::SectionText::forEachToken("a,,b,", 10, [&](const juce::String& t) { tokens.add(t); });
    // Empty tokens count, the trailing one included, so "a,,b," gives four.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(tokens.joinIntoString("|"), "a||b|");
    // The limit of 2 stops the walk after two tokens.
    EXPECT_EQ(vantrel::SectionText::forEachToken("a,b,c", 2, [](const juce::String&) {}), 2);
}
