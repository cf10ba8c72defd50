/*
 * Tests that the plugin state writes instrument sections into its XML tree and reads them back.
 * Each test builds a processor, usually fills every section with fillEverySection, and then does
 * one of two things. It either inspects the tree from createStateXml or its text from treeTextOf,
 * or it feeds a tree built by parseXml to loadStateXml. The checks cover a full round trip, the
 * fixed order of children and root attributes, and what a tree without sections does to each
 * section. They also cover the skipSequencerOnLoad switch and how relative file slot paths are
 * joined to the product folder.
 */
#include <gtest/gtest.h>

#include "tests/support/FrameworkTestProcessor.h"
#include "tests/support/SectionTestProcessor.h"

// Trees with instrument sections, written and read through the plugin state.

TEST(SectionTree, ReverbTreeCarriesOnlyTheDefaultSequencer)
{
    // A processor with no instrument sections writes a tree whose only child is the sequencer
    // preset, holding defaults: empty Seq, 16 steps and the name ---.
    FrameworkTestProcessor reverb;
    const auto tree = reverb.state.createStateXml();

    ASSERT_EQ(tree->getNumChildElements(), 1);
    EXPECT_EQ(tree->getFirstChildElement()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<SeqPreset Version=\"2\" Seq=\"\" Speed=\"0.0\" Steps=\"16\" ArpMode=\"0\" Name=\"---\" Human=\"0\"/>");
}

TEST(SectionTree, EverySectionSurvivesARoundTrip)
{
    SectionTestProcessor source;
    fillEverySection(source);
    const auto text = treeTextOf(source.state);

    // A fresh target loads the parsed text, so every value checked below must have come through
    // the tree rather than from the filled source.
    SectionTestProcessor target;
    target.state.loadStateXml(parseXml(text).get());

    // Writing the loaded state again gives the same text, so every stored field came back.
    EXPECT_EQ(treeTextOf(target.state), text);

    // The sample is compared value by value over both channels and all 16 frames; the streamed
    // channel and index name the first mismatch, where ASSERT stops.
    const auto& sample = *target.sample().buffer;
    ASSERT_EQ(sample.getNumSamples(), 16);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(sample.getSample(c, i), source.sample().buffer->getSample(c, i)) << c << ", " << i;
    EXPECT_EQ(target.sample().sampleRate, 48000.0);
    EXPECT_EQ(target.sample().fileName, "kick.wav");
    EXPECT_EQ(target.sample().loopStart, 3);
    EXPECT_EQ(target.sample().loopEnd, 12);

    EXPECT_TRUE(target.envelope().sustainOn);
    EXPECT_TRUE(target.envelope().getFirstModeFlag());
    // The third amplitude is compared exactly, so the text form it is stored in must read back to
    // the same float.
    EXPECT_EQ(target.envelope().amps, (juce::Array<float> { 0.0f, 1.0f, 0.333333f }));
    EXPECT_EQ(target.envelope().presetName, "Pluck");

    EXPECT_EQ(target.keyMap().getValues(), (juce::Array<int> { 5, 6, 7, 8, 9 }));
    ASSERT_EQ(target.wavetable().getTableSize(), 4);
    // A value as small as 1.0e-7 is compared exactly, so the table must be written with enough
    // digits to return the same float.
    EXPECT_EQ(target.wavetable().getTableData()[2], 1.0e-7f);
    EXPECT_EQ(target.wavetable().getTableName(), "Saw");
    EXPECT_EQ(target.lfoShape().filePath, "Shapes/Ramp.lfo");

    // Row 2 must return enabled, with source 1 and with destination 3 as both its stored and its
    // active destination.
    const auto row = target.matrix().getRow(2);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.source, 1);
    EXPECT_EQ(row.dest, 3);
    EXPECT_EQ(row.activeDest, 3);
    EXPECT_EQ(row.destName, "Pitch");

    EXPECT_EQ(target.levels().getValue(3), 0.7f);
    EXPECT_EQ(target.pans().getValue(2), 0.33f);
    EXPECT_EQ(target.lanes().getArray(1)->getValue(2), 0.25f);

    // Step 1's gate of 0.25 and its disabled flag show that each step's fields are read back in
    // order.
    const auto steps = target.state.sequencer.getSteps();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[1].note, 62);
    EXPECT_EQ(steps[1].velocity, 90);
    EXPECT_EQ(steps[1].gate, 0.25f);
    EXPECT_FALSE(steps[1].enabled);
    EXPECT_TRUE(steps[0].enabled);
    EXPECT_EQ(target.state.sequencer.name, "Walk");
    EXPECT_TRUE(target.state.sequencer.human);
}

TEST(SectionTree, SectionsAppearInTheirFixedOrder)
{
    SectionTestProcessor p;
    fillEverySection(p);
    const auto tree = p.state.createStateXml();

    juce::StringArray children;
    for (auto* child : tree->getChildIterator())
        children.add(child->getTagName());
    // Only these six sections are child elements; key map, LFO shape, expansion sound, levels and
    // pans are written as root attributes instead.
    EXPECT_EQ(children.joinIntoString(" "), "Sample1 Env1 Wave1 Matrix SeqPreset Lanes");

    juce::StringArray attributes;
    for (int i = 0; i < tree->getNumAttributes(); ++i)
        attributes.add(tree->getAttributeName(i));
    EXPECT_EQ(attributes.joinIntoString(" "),
              "preset bank PresetVersion KeyMap LfoShape ExpansionSound Levels Pans");

    EXPECT_EQ(tree->getStringAttribute("KeyMap"), "5,6,7,8,9");
    // Level 0.7 at index 3 is written as 0.7, while pan 0.33 at index 2 appears as 33, so pans are
    // stored scaled by 100.
    EXPECT_EQ(tree->getStringAttribute("Levels"), "0.125,0,0,0.7");
    EXPECT_EQ(tree->getStringAttribute("Pans"), "0,-50,33,0");
    EXPECT_EQ(tree->getChildByName("Env1")->getStringAttribute("times"), "0,0.25,1");
    // Seq holds four fields per step: note, velocity, gate with five decimals, and enabled as 1 or
    // 0. Two steps give eight fields.
    EXPECT_EQ(tree->getChildByName("SeqPreset")->getStringAttribute("Seq"), "60,100,0.50000,1,62,90,0.25000,0");

    const auto* matrix = tree->getChildByName("Matrix");
    // Matrix attributes are named Row, the row number and a field, and row 0's index field comes
    // seventh.
    EXPECT_EQ(matrix->getAttributeName(0), "Row0source");
    EXPECT_EQ(matrix->getAttributeName(6), "Row0index");
    // A mod amount of 1 is written as 1.0, and a row without a destination name is written as ---.
    EXPECT_EQ(matrix->getStringAttribute("Row0modAmt"), "1.0");
    EXPECT_EQ(matrix->getStringAttribute("Row1destName"), "---");
}

TEST(SectionTree, TreeWithoutSectionsResetsMatrixAndEmptiesSamplesButKeepsTheRest)
{
    SectionTestProcessor p;
    fillEverySection(p);
    // Row 1 gets its own source name, Velocity, so the checks below can show that a load resets
    // destinations but keeps sources.
    p.matrix().setRow(1, 4, 0, "Velocity", "---");
    // An empty PluginState root has no children and no attributes, so each section takes its path
    // for missing input.
    p.state.loadStateXml(parseXml("<PluginState/>").get());

    // Every row returns to its defaults: no destination, disabled, a mod amount of 1 and an index
    // equal to its row number.
    for (int i = 0; i < SectionTestProcessor::numRows; ++i)
    {
        const auto row = p.matrix().getRow(i);
        EXPECT_EQ(row.destName, "---") << i;
        EXPECT_EQ(row.dest, 0);
        EXPECT_EQ(row.activeDest, 0);
        EXPECT_FALSE(row.enabled);
        EXPECT_EQ(row.modAmt, 1.0f);
        EXPECT_EQ(row.index, i);
    }
    EXPECT_EQ(p.matrix().getRow(0).sourceName, "LFO 1"); // sources stay
    EXPECT_EQ(p.matrix().getRow(1).sourceName, "Velocity");

    // A missing sample child empties the sample, yet a missing envelope child leaves the envelope
    // alone, so sections treat absence differently.
    EXPECT_FALSE(p.sample().holdsSample());
    EXPECT_EQ(p.envelope().presetName, "Pluck");              // no child: left alone
    EXPECT_EQ(p.keyMap().getValues(), (juce::Array<int> { 0, 1, 2, 3, 4 })); // no text: own index
    EXPECT_EQ(p.wavetable().getTableName(), "Saw");
    EXPECT_EQ(p.levels().getValue(3), 0.7f);
    EXPECT_EQ(p.state.sequencer.getSteps().size(), 2);     // no SeqPreset: unchanged
}

TEST(SectionTree, SkipSequencerOnLoadLeavesTheSequencerAlone)
{
    SectionTestProcessor p;
    // With the flag set, a tree that holds a valid one-step SeqPreset leaves the sequencer empty
    // and named ---.
    p.state.skipSequencerOnLoad = true;
    p.state.loadStateXml(parseXml("<PluginState><SeqPreset Version=\"2\" Seq=\"1,2,0.5,1\" Name=\"X\"/></PluginState>").get());
    EXPECT_TRUE(p.state.sequencer.getSteps().isEmpty());
    EXPECT_EQ(p.state.sequencer.name, "---");

    p.state.skipSequencerOnLoad = false;
    // The same tree with the flag cleared loads one step and the name X, so the first refusal came
    // from the flag and not from the input.
    p.state.loadStateXml(parseXml("<PluginState><SeqPreset Version=\"2\" Seq=\"1,2,0.5,1\" Name=\"X\"/></PluginState>").get());
    EXPECT_EQ(p.state.sequencer.getSteps().size(), 1);
    EXPECT_EQ(p.state.sequencer.name, "X");
}

TEST(SectionTree, FileSlotPathsResolveInsideTheProductsContentFolders)
{
    SectionTestProcessor p;
    const auto product = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Product");
    // The tree's file slot paths are relative and are resolved under this folder in the temp
    // directory.
    p.state.setProductFolder(product);
    const auto tree = parseXml("<PluginState LfoShape=\"Shapes/Ramp.lfo\" ExpansionSound=\"Pack/Bell.wav\"/>");

    // By default both slots resolve under Expansions; only the expansion sound slot reports its
    // expansion flag as true.
    p.state.loadStateXml(tree.get());
    EXPECT_EQ(p.lfoShape().loadedFiles.back(), product.getChildFile("Expansions/Shapes/Ramp.lfo"));
    EXPECT_FALSE(p.lfoShape().expansionFlags.back());
    EXPECT_EQ(p.expansionSound().loadedFiles.back(), product.getChildFile("Expansions/Pack/Bell.wav"));
    EXPECT_TRUE(p.expansionSound().expansionFlags.back());

    // With fileSlotsInExpansions cleared, only the LFO shape moves to the LFOs folder, and the
    // expansion sound still resolves under Expansions.
    p.state.fileSlotsInExpansions = false;
    p.state.loadStateXml(tree.get());
    EXPECT_EQ(p.lfoShape().loadedFiles.back(), product.getChildFile("LFOs/Shapes/Ramp.lfo"));
    EXPECT_EQ(p.expansionSound().loadedFiles.back(), product.getChildFile("Expansions/Pack/Bell.wav"));

    p.state.loadStateXml(parseXml("<PluginState/>").get()); // missing: the folder itself
    EXPECT_EQ(p.lfoShape().loadedFiles.back(), product.getChildFile("LFOs"));
}
