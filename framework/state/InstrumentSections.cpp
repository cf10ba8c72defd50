/*
 * Hands each instrument section its stretch of the state tree, going through each list in a fixed
 * order. Every object writes and reads its own element or attributes, and on loading each finds
 * its child by its own name.
 */
#include "framework/state/InstrumentSections.h"

namespace vantrel
{

void InstrumentSections::writeSamples(juce::XmlElement& tree) const
{
    // A slot with no sample returns null and adds nothing; release passes ownership to the tree.
    for (auto* slot : samples)
        if (auto sample = slot->createXml())
            tree.addChildElement(sample.release());
}

void InstrumentSections::writeEnvelopes(juce::XmlElement& tree) const
{
    for (auto* envelope : envelopes)
        tree.addChildElement(envelope->createXml().release());
}

void InstrumentSections::writeRest(juce::XmlElement& tree)
{
    for (auto* list : intListProperties)
        list->writeTo(tree);
    for (auto* slot : fileSlots)
        slot->writeTo(tree);
    if (matrix != nullptr)
        tree.addChildElement(matrix->createXml().release());

    // Written even when no other section exists, as in effects.
    tree.addChildElement(sequencer.createXml().release());

    for (auto* array : valueArrays)
        array->writeTo(tree);
    for (auto* group : valueArrayGroups)
        tree.addChildElement(group->createXml().release());
}

void InstrumentSections::readMatrix(const juce::XmlElement& tree)
{
    if (matrix != nullptr)
        matrix->readXml(tree.getChildByName("Matrix"));
}

void InstrumentSections::readBeforeParameters(const juce::XmlElement& tree)
{
    // An absent child passes null, which Envelope::readXml takes as leaving the envelope alone.
    for (auto* slot : samples)
        slot->readXml(tree.getChildByName(slot->name));
    for (auto* envelope : envelopes)
        envelope->readXml(tree.getChildByName(envelope->name));
    for (auto* list : intListProperties)
        list->readFrom(tree);
}

void InstrumentSections::readAfterParameters(const juce::XmlElement& tree, const juce::File& productFolder)
{
    if (! skipSequencerOnLoad)
        sequencer.readXml(tree.getChildByName("SeqPreset"));

    // Expansion slots look in Expansions whatever fileSlotsInExpansions says.
    for (auto* slot : fileSlots)
        slot->readFrom(tree, productFolder, fileSlotsInExpansions);
    for (auto* array : valueArrays)
        array->readFrom(tree);
    for (auto* group : valueArrayGroups)
        group->readXml(tree.getChildByName(group->name));
}

} // namespace vantrel
