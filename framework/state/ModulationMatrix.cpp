/*
 * Keeps the modulation rows and a fixed array of per-parameter modulation amounts. Every row read,
 * change, save and load takes the owning processor's callback lock. Each change ends in a
 * modulationRowChanged call made while that lock is still held. Rows are saved as flat attributes
 * of one "Matrix" element and loaded back field by field, with a missing attribute keeping the
 * row's current value.
 */
#include "framework/state/ModulationMatrix.h"

#include "framework/state/SectionText.h"

namespace vantrel
{

namespace
{
    // Name marking an empty source or destination; setRow and readXml compare with it and assign
    // it.
    const juce::String noName("---");

    // rowAttribute(2, "dest") gives "Row2dest".
    juce::String rowAttribute(int row, const char* field)
    {
        return "Row" + juce::String(row) + field;
    }
}

ModulationMatrix::ModulationMatrix(juce::AudioProcessor& owner, int numRows, int numParameters)
    : processor(owner)
{
    // Sized once here and never resized, so pointers from getModulationValuePointer stay valid; a
    // negative count gives an empty array.
    modulationValues.insertMultiple(0, 0.0f, juce::jmax(0, numParameters));

    for (int i = 0; i < numRows; ++i)
    {
        Row row;
        row.index = i;
        rows.add(row);
    }
}

ModulationMatrix::Row ModulationMatrix::getRow(int row) const
{
    const juce::ScopedLock lock(processor.getCallbackLock());
    // Copying under the lock keeps a caller from seeing a half-written row.
    return juce::isPositiveAndBelow(row, rows.size()) ? rows.getReference(row) : Row {};
}

void ModulationMatrix::setRow(int row, int sourceIndex, int destIndex, const juce::String& sourceName,
                               const juce::String& destName)
{
    // Out-of-range rows return before the lock is taken, and no listener is told.
    if (! juce::isPositiveAndBelow(row, rows.size()))
        return;

    const juce::ScopedLock lock(processor.getCallbackLock());
    auto& r = rows.getReference(row);

    // A "---" destination disables and zeroes the row; otherwise a real source enables it with the
    // given indices; a "---" source alone only renames.
    if (destName == noName)
    {
        r.enabled = false;
        r.source = 0;
        r.dest = 0;
    }
    else if (sourceName != noName)
    {
        r.enabled = true;
        r.source = sourceIndex;
        r.dest = destIndex;
    }

    r.index = row;
    r.sourceName = sourceName;
    r.destName = destName;

    // Computed after the update, so inUse counts this row's new state; sourceIndex is reported
    // even when the row did not take it.
    const auto inUse = isSourceInUse(sourceIndex);
    listeners.call([&](Listener& l) { l.modulationSourceChanged(sourceIndex, inUse); });
    tellRowChanged(row);

    // Set after the listeners ran, so listeners inside tellRowChanged still see the previous
    // activeDest.
    rows.getReference(row).activeDest = destIndex;
}

void ModulationMatrix::clearRow(int row, const juce::String& destName)
{
    if (! juce::isPositiveAndBelow(row, rows.size()))
        return;

    const juce::ScopedLock lock(processor.getCallbackLock());
    auto& r = rows.getReference(row);
    r.enabled = false;
    r.dest = 0;
    r.activeDest = 0;
    r.destName = destName;

    tellRowChanged(row);
}

int ModulationMatrix::findFreeRow(int first, int last) const
{
    const juce::ScopedLock lock(processor.getCallbackLock());
    // A negative or too-large last clamps to the final row; with no rows, end is -1 and the loop
    // never runs.
    const auto end = (last < 0 || last >= rows.size()) ? rows.size() - 1 : last;

    // Only dest is tested, so a disabled row that keeps a dest is not free.
    for (int i = juce::jmax(0, first); i <= end; ++i)
        if (rows.getReference(i).dest == 0)
            return i;

    return -1;
}

float* ModulationMatrix::getModulationValuePointer(int parameterIndex) noexcept
{
    return juce::isPositiveAndBelow(parameterIndex, modulationValues.size())
               ? modulationValues.getRawDataPointer() + parameterIndex
               : nullptr;
}

std::unique_ptr<juce::XmlElement> ModulationMatrix::createXml() const
{
    const juce::ScopedLock lock(processor.getCallbackLock());
    auto element = std::make_unique<juce::XmlElement>("Matrix");

    for (int i = 0; i < rows.size(); ++i)
    {
        const auto& r = rows.getReference(i);
        element->setAttribute(rowAttribute(i, "source"), r.source);
        element->setAttribute(rowAttribute(i, "sourceName"), r.sourceName);
        element->setAttribute(rowAttribute(i, "dest"), r.dest);
        element->setAttribute(rowAttribute(i, "destName"), r.destName);
        element->setAttribute(rowAttribute(i, "enabled"), r.enabled ? 1 : 0);
        element->setAttribute(rowAttribute(i, "modAmt"), (double) r.modAmt);
        element->setAttribute(rowAttribute(i, "index"), r.index);
    }

    return element;
}

void ModulationMatrix::readXml(const juce::XmlElement* matrixElement)
{
    const juce::ScopedLock lock(processor.getCallbackLock());

    for (int i = 0; i < rows.size(); ++i)
    {
        auto& r = rows.getReference(i);

        if (matrixElement != nullptr)
        {
            const auto& e = *matrixElement;
            r.source = SectionText::readIntAttribute(e, rowAttribute(i, "source"), r.source);
            r.sourceName = e.getStringAttribute(rowAttribute(i, "sourceName"), r.sourceName);
            r.dest = SectionText::readIntAttribute(e, rowAttribute(i, "dest"), r.dest);
            r.destName = e.getStringAttribute(rowAttribute(i, "destName"), r.destName);
            r.enabled = e.getBoolAttribute(rowAttribute(i, "enabled"), r.enabled);
            r.modAmt = (float) SectionText::readDoubleAttribute(e, rowAttribute(i, "modAmt"), (double) r.modAmt);
        }
        else
        {
            // A null element resets destinations only; source and sourceName keep their values.
            r.dest = 0;
            r.destName = noName;
            r.enabled = false;
            r.modAmt = 1.0f;
        }

        // index and activeDest are derived here, so the saved index attribute is never read back.
        r.index = i;
        r.activeDest = r.dest;
        tellRowChanged(i);
    }
}

bool ModulationMatrix::isSourceInUse(int sourceIndex) const
{
    for (const auto& r : rows)
        if (r.enabled && r.source == sourceIndex)
            return true;

    return false;
}

void ModulationMatrix::tellRowChanged(int row)
{
    listeners.call([&](Listener& l) { l.modulationRowChanged(*this, row); });
}

} // namespace vantrel
