/*
 * Keeps a slot either as a path attribute or as a child carrying the table's floats, base-64
 * encoded in little-endian order, and loads it back. readFrom picks the form by isWavetable. A
 * table is decoded, cut to the floats really present, named, handed to loadTable and announced to
 * listeners. A path is resolved inside Expansions or LFOs and passed to loadFile only if it stays
 * inside. Only the table name is guarded by a lock.
 */
#include "framework/state/FileSlot.h"

#include "framework/state/SectionText.h"

#include <utility>

namespace vantrel
{

namespace
{
    const juce::Identifier sizeAttribute("size");
    const juce::Identifier nameAttribute("name");
    const juce::Identifier wavetableAttribute("wavetable");

    // False for a segment that getChildFile would take for anything but a plain name inside the
    // folder: a step up, a home path, a drive.
    bool isPlainSegment(const juce::String& segment)
    {
        return segment != ".." && ! segment.startsWithChar('~')
            && ! segment.containsChar(':');
    }
}

FileSlot::FileSlot(const juce::String& slotName, bool holdsWavetable, bool inExpansion)
    : name(slotName), isWavetable(holdsWavetable), isExpansion(inExpansion)
{
}

void FileSlot::loadTable(const float* data, int size)
{
    // At least one float is allocated, so getTableData is non-null even for an empty table; the
    // earlier table is released.
    tableData.malloc((size_t) juce::jmax(1, size));

    if (size > 0)
        std::memcpy(tableData.get(), data, (size_t) size * sizeof(float));

    tableSize = size;
}

void FileSlot::loadFile(const juce::File&, bool) {}

juce::String FileSlot::getTableName() const
{
    const juce::SpinLock::ScopedLockType lock(tableNameLock);
    return tableName;
}

void FileSlot::setTableName(const juce::String& newName)
{
    juce::String old;

    {
        const juce::SpinLock::ScopedLockType lock(tableNameLock);
        // Only the swap happens under the spin lock, so getTableName waits briefly.
        old = std::exchange(tableName, newName);
    } // the old text is freed outside the lock
}

void FileSlot::writeTo(juce::XmlElement& stateTree) const
{
    if (! isWavetable)
    {
        stateTree.setAttribute(name, filePath);
        return;
    }

    juce::MemoryBlock raw((size_t) tableSize * sizeof(float));
    auto* bytes = static_cast<juce::uint32*>(raw.getData());

    // Each float's bits are copied out through memcpy and stored little-endian, so the text is the
    // same from any host; 3 floats give 12 bytes.
    for (int i = 0; i < tableSize; ++i)
    {
        juce::uint32 bits;
        std::memcpy(&bits, tableData.get() + i, sizeof(bits));
        bytes[i] = juce::ByteOrder::swapIfBigEndian(bits);
    }

    auto* element = stateTree.createNewChildElement(name);
    element->setAttribute(sizeAttribute, tableSize);
    element->setAttribute(nameAttribute, getTableName());
    element->setAttribute(wavetableAttribute, raw.toBase64Encoding());
}

void FileSlot::readFrom(const juce::XmlElement& stateTree, const juce::File& productFolder, bool filesInExpansions)
{
    if (isWavetable)
        readWavetable(stateTree.getChildByName(name));
    else
        readFilePath(stateTree, productFolder, filesInExpansions);
}

void FileSlot::readWavetable(const juce::XmlElement* element)
{
    juce::MemoryBlock raw;

    // Missing or undecodable text returns before anything changes: the old table and name stay and
    // listeners are not called.
    if (element == nullptr || ! SectionText::decodeBase64(element->getStringAttribute(wavetableAttribute), raw))
        return;

    // The stated size is believed only as far as the decoded floats reach.
    const auto floatsPresent = (int) juce::jmin(raw.getSize() / sizeof(float), (size_t) maxTableSize);
    // Worked: 40 decoded bytes hold 10 floats, so a stated size of 1000 loads 10, and a negative
    // one loads 0.
    const auto size = juce::jlimit(0, floatsPresent, SectionText::readIntAttribute(*element, sizeAttribute, 0));

    juce::HeapBlock<float> floats((size_t) juce::jmax(1, size));
    const auto* bytes = static_cast<const juce::uint32*>(raw.getData());

    for (int i = 0; i < size; ++i)
    {
        const auto bits = juce::ByteOrder::swapIfBigEndian(bytes[i]);
        std::memcpy(floats.get() + i, &bits, sizeof(bits));
    }

    // Name and table are both in place before listeners hear of the change.
    setTableName(element->getStringAttribute(nameAttribute));
    loadTable(floats.get(), size);
    listeners.call([this](Listener& l) { l.fileSlotChanged(*this); });
}

void FileSlot::readFilePath(const juce::XmlElement& stateTree, const juce::File& productFolder, bool filesInExpansions)
{
    const auto text = stateTree.getStringAttribute(name);
    // Either flag selects Expansions.
    const auto inExpansions = isExpansion || filesInExpansions;
    const auto folder = productFolder.getChildFile(inExpansions ? "Expansions" : "LFOs");
    const auto file = resolveInside(folder, text);

    // A refused path leaves filePath and the loaded file as they were.
    if (file == juce::File())
        return;

    filePath = text;
    loadFile(file, isExpansion);
}

juce::File FileSlot::resolveInside(const juce::File& contentFolder, const juce::String& relativePath)
{
    if (relativePath.getNumBytesAsUTF8() >(size_t) maxPathLength)
        return {};

    juce::StringArray segments;
    // Both separators split, and empty and "." segments drop out, so "a//./b" becomes a then b.
    segments.addTokens(relativePath, "/\\", {});
    segments.removeEmptyStrings();
    segments.removeString(".");

    auto file = contentFolder;

    for (const auto& segment : segments)
    {
        // One unsafe segment refuses the whole path.
        if (! isPlainSegment(segment))
            return {};

        file = file.getChildFile(segment);
    }

    // The joined result must still lie at or below contentFolder, whatever getChildFile made of
    // the segments.
    if (file != contentFolder && ! file.isAChildOf(contentFolder))
        return {};

    return file;
}

} // namespace vantrel
