#pragma once

#include "framework/core/ReverseListenerList.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantrel
{

/** The modulation matrix of an instrument product: rows that route a modulation source to a
    parameter, kept in the state tree as the child element "Matrix", plus the current
    modulation amount per parameter that knobs display. The reverb has none.

    Rows change only under the processor's callback lock, so the audio callback never sees a
    half-changed row. Listeners are called with that lock held.
*/
class ModulationMatrix final
{
public:
    struct Row
    {
        bool enabled = false;
        int source = 0;              // index of the modulation source
        juce::String sourceName;
        int dest = 0;                // destination parameter; 0 with destName "---" is none
        juce::String destName { "---" };
        int index = 0;               // the row's own position
        float modAmt = 1.0f;
        int activeDest = 0;          // copy of dest taken whenever the row is set or loaded
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** After setRow: sourceIndex was given to a row; inUse tells whether any enabled row now
            takes that source. */
        virtual void modulationSourceChanged(int sourceIndex, bool inUse) { juce::ignoreUnused(sourceIndex, inUse); }

        /** A row was set, cleared or loaded. */
        virtual void modulationRowChanged(ModulationMatrix& matrix, int row) = 0;
    };

    /** numRows empty rows (destination "---", amount 1.0) and one modulation amount, 0, for
        each of numParameters parameter indices. */
    ModulationMatrix(juce::AudioProcessor& owner, int numRows, int numParameters);

    /** A copy of row, taken under the callback lock; a default row when out of range. */
    Row getRow(int row) const;

    /** Routes a source to a destination (message thread, from a parameter's menu). With both
        names given the row becomes enabled; a destination of "---" disables it with source and
        destination 0; a source of "---" alone keeps enabled, source and destination. */
    void setRow(int row, int sourceIndex, int destIndex, const juce::String& sourceName,
                 const juce::String& destName);

    /** Disables a row and clears its destination, naming it destName. */
    void clearRow(int row, const juce::String& destName);

    /** The first row from first to last (-1: to the end) with no destination, or -1. */
    int findFreeRow(int first, int last = -1) const;

    /** Where a parameter's current modulation amount lives, for a knob to show; null when the
        index is out of range. The array is sized once, so the pointer stays valid. */
    float* getModulationValuePointer(int parameterIndex) noexcept;

    /** The "Matrix" child element. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Loads the rows from the "Matrix" child; null resets every row's destination (sources
        stay) to "---", disabled, amount 1.0. */
    void readXml(const juce::XmlElement* matrixElement);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

private:
    bool isSourceInUse(int sourceIndex) const;
    void tellRowChanged(int row);

    juce::AudioProcessor& processor;
    juce::Array<float> modulationValues;
    juce::Array<Row> rows;
    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(ModulationMatrix)
};

} // namespace vantrel
