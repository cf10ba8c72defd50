#pragma once

#include "framework/core/ReverseListenerList.h"

#include <juce_core/juce_core.h>

namespace vantrel
{

/** A wavetable or a file reference of an instrument product. A wavetable slot is kept in the
    state tree as a child element whose tag is the slot's name, carrying the table's raw floats
    in JUCE's base-64 form; any other slot as an attribute of the state element holding a path
    relative to one of the product's content folders ("Expansions" or "LFOs" under the product
    folder). The reverb has no file slots.

    Products derive from this class to load tables and files their own way. Loads run on the
    thread that loads the state.
*/
class FileSlot
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A load gave the slot a new table. Called on the loading thread. */
        virtual void fileSlotChanged(FileSlot& slot) = 0;
    };

    FileSlot(const juce::String& slotName, bool holdsWavetable, bool inExpansion = false);
    virtual ~FileSlot() = default;

    /** Takes a table of size floats. The default copies it into the slot's own table. */
    virtual void loadTable(const float* data, int size);

    /** Loads a file that lies inside a content folder; isExpansionFile tells whether the slot
        itself is an expansion slot. The default does nothing. */
    virtual void loadFile(const juce::File& file, bool isExpansionFile);

    /** The table's name; safe to call from any thread. */
    juce::String getTableName() const;
    void setTableName(const juce::String& newName);

    /** The slot's own table (tableSize floats) as the default loadTable keeps it. */
    const float* getTableData() const noexcept { return tableData.get(); }
    int getTableSize() const noexcept          { return tableSize; }

    /** Appends the wavetable child, or sets the path attribute, on the state element. */
    void writeTo(juce::XmlElement& stateTree) const;

    /** Loads from the state element. A wavetable whose text does not decode keeps what the
        slot had, and its table length never exceeds the floats really present. A path
        resolves inside Expansions (expansion slots, or any slot while filesInExpansions is
        set) or LFOs under productFolder; a path that would leave that folder ("..", a drive,
        "~", or more than maxPathLength bytes) is refused and the slot is not asked to load anything. */
    void readFrom(const juce::XmlElement& stateTree, const juce::File& productFolder, bool filesInExpansions);

    /** The file a stored path names inside contentFolder, or none (a default juce::File) when
        the path would leave it. Empty text names the folder itself. */
    static juce::File resolveInside(const juce::File& contentFolder, const juce::String& relativePath);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    /** Longest stored path accepted, in bytes. */
    static constexpr int maxPathLength = 4096;
    /** Most floats a wavetable load hands on (16 MB). */
    static constexpr int maxTableSize = 1 << 22;

    const juce::String name;
    const bool isWavetable;
    const bool isExpansion;
    juce::String filePath; // relative to a content folder, "/"-separated

protected:
    juce::HeapBlock<float> tableData;
    int tableSize = 0;

private:
    void readWavetable(const juce::XmlElement* element);
    void readFilePath(const juce::XmlElement& stateTree, const juce::File& productFolder, bool filesInExpansions);

    mutable juce::SpinLock tableNameLock;
    juce::String tableName; // guarded by tableNameLock: the editor shows it while loads replace it
    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(FileSlot)
};

} // namespace vantrel
