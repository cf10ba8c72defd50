#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "framework/state/Envelope.h"
#include "framework/state/FileSlot.h"
#include "framework/state/IntListProperty.h"
#include "framework/state/ModulationMatrix.h"
#include "framework/state/SampleSlot.h"
#include "framework/state/Sequencer.h"
#include "framework/state/ValueArray.h"
#include "framework/state/ValueArrayGroup.h"

namespace vantrel
{

/**
    The sections the maker's instrument products hang on the state tree: sample slots, envelopes,
    integer lists, file slots, the modulation matrix, the step sequencer, value arrays and their
    groups. An effect leaves every list empty and the matrix null, so it writes the sequencer
    alone and ignores the rest of a tree it loads.

    The tree interleaves the sections with the state's own items, so each is written and read in
    stretches, in the order the tree keeps: samples before the preset's names, envelopes after
    the parameters, the rest after the string properties; on loading, samples, envelopes and
    integer lists before the parameters, the rest after them.

    Threads: the loading or saving thread, one at a time (the state's lock); the matrix changes
    its rows under the callback lock by its own contract.
*/
class InstrumentSections
{
public:
    /** Appends an AudioBuffer child per slot that holds a sample. */
    void writeSamples(juce::XmlElement& tree) const;
    /** Appends one child per envelope. */
    void writeEnvelopes(juce::XmlElement& tree) const;
    /** Integer lists, file slots, the Matrix child (when there is a matrix), the SeqPreset child
        (always), value arrays, then value-array groups. */
    void writeRest(juce::XmlElement& tree);

    /** The matrix's rows from the Matrix child, when there is a matrix. Outside the swap: the
        matrix takes the callback lock for its rows. */
    void readMatrix(const juce::XmlElement& tree);
    /** Samples, envelopes, then integer lists. */
    void readBeforeParameters(const juce::XmlElement& tree);
    /** The sequencer (unless skipSequencerOnLoad), file slots (found in `productFolder`), value
        arrays, then value-array groups. */
    void readAfterParameters(const juce::XmlElement& tree, const juce::File& productFolder);

    juce::OwnedArray<SampleSlot> samples;
    juce::OwnedArray<Envelope> envelopes;
    juce::OwnedArray<IntListProperty> intListProperties;
    juce::OwnedArray<FileSlot> fileSlots;
    /** Where plain file slots are looked for: in the product's expansions or beside it. */
    bool fileSlotsInExpansions = true;
    std::unique_ptr<ModulationMatrix> matrix; ///< null in effects
    Sequencer sequencer;
    /** When true, loading leaves the sequencer as it is. */
    bool skipSequencerOnLoad = false;
    juce::OwnedArray<ValueArray> valueArrays;
    juce::OwnedArray<ValueArrayGroup> valueArrayGroups;
};

} // namespace vantrel
