/*
 * Stores a fixed number of floats in one 16-byte aligned block and converts them to and from the
 * text kept in one state-tree attribute. getValue, setValue and both text conversions hold the
 * array's lock. readText tells the listeners only after it has released the lock.
 */
#include "framework/state/ValueArray.h"

#include "framework/state/SectionText.h"

#include <cmath>
#include <new>

namespace vantrel
{

namespace
{
    constexpr std::align_val_t valueAlignment { 16 };
    // The constructor fills these extra slots too, so a read of a whole group of four past the
    // last value sees defined numbers.
    constexpr int spareValues = 4;

    float* allocateAligned(int numValues)
    {
        return static_cast<float*>(::operator new[]((size_t) numValues * sizeof(float), valueAlignment));
    }

    // Hundredths as a whole number, truncated toward zero. A value read back from k / 100 is k
    // hundredths only within float precision (0.53f is 52.999996 of them), so a product that
    // close to a whole number counts as that number; otherwise every save and load would lose
    // a hundredth.
    int toHundredths(float value)
    {
        const auto scaled = (double) value * 100.0;

        if (! std::isfinite(scaled))
            return 0;

        const auto nearest = std::round(scaled);
        // The tolerance scales with size. For 0.53f the product is 52.999996, 4e-6 from 53 and
        // within 5.3e-5, so it counts as 53. For 0.537 the product is 53.7, which truncates to 53.
        const auto isWhole = std::abs(scaled - nearest) <= 1.0e-6 * juce::jmax(1.0, std::abs(nearest));
        const auto whole = isWhole ? nearest : std::trunc(scaled);
        return (int) juce::jlimit(-2147483647.0, 2147483647.0, whole);
    }
}

void ValueArray::AlignedFree::operator()(float* p) const noexcept
{
    ::operator delete[](p, valueAlignment);
}

ValueArray::ValueArray(const juce::String& arrayName, int numValues, float initialValue, bool storesFloats)
    : name(arrayName),
      isFloat(storesFloats),
      count(juce::jmax(0, numValues)),
      values(allocateAligned(count + spareValues))
{
    std::fill(values.get(), values.get() + count + spareValues, initialValue);
}

float ValueArray::getValue(int index) const
{
    const juce::ScopedLock sl(lock);
    return juce::isPositiveAndBelow(index, count) ? values[(size_t) index] : 0.0f;
}

void ValueArray::setValue(int index, float newValue)
{
    const juce::ScopedLock sl(lock);

    if (juce::isPositiveAndBelow(index, count))
        values[(size_t) index] = newValue;
}

juce::String ValueArray::toText() const
{
    const juce::ScopedLock sl(lock);
    juce::MemoryOutputStream out;

    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out << ',';

        if (isFloat)
            out << SectionText::shortFloat(values[(size_t) i]);
        else
            out << toHundredths(values[(size_t) i]);
    }

    return out.toUTF8();
}

void ValueArray::readText(const juce::String& text)
{
    if (text.isEmpty())
        return;

    {
        const juce::ScopedLock sl(lock);
        int i = 0;

        SectionText::forEachToken(text, count, [&](const juce::String& token)
        {
            // forEachToken is given count as its limit, so i stays below count. Values after the
            // last token keep their numbers, and in integer mode "25" reads back as 0.25.
            values[(size_t) i++] = isFloat ? SectionText::parseFloat(token)
                                           : (float) SectionText::parseInt(token) / 100.0f;
        });
    }

    listeners.call([this](Listener& l) { l.valueArrayChanged(*this); });
}

void ValueArray::writeTo(juce::XmlElement& stateTree) const
{
    stateTree.setAttribute(name, toText());
}

void ValueArray::readFrom(const juce::XmlElement& stateTree)
{
    // A missing attribute reads as empty text, which readText ignores, so the values stay and no
    // listener is told.
    readText(stateTree.getStringAttribute(name));
}

} // namespace vantrel
