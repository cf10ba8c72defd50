/*
 * Parses and prints the numbers and comma lists of state sections, and guards JUCE's base-64
 * decoder. Each parser clamps instead of overflowing. decodeBase64 checks the declared byte count
 * against maxBytes and against the characters present before JUCE allocates anything.
 */
#include "framework/state/SectionText.h"

#include <climits>
#include <cmath>
#include <limits>
#include <cstdlib>

namespace vantrel::SectionText
{

int parseInt(const juce::String& text)
{
    // strtoll saturates at the long long limits on overflow, so clamping afterwards cannot wrap:
    // "99999999999" gives 2147483647.
    const auto value = std::strtoll(text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit((long long) INT_MIN, (long long) INT_MAX, value);
}

float parseFloat(const juce::String& text)
{
    const auto value = text.getDoubleValue();

    if (! std::isfinite(value))
        return 0.0f;

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    // Example: "1e40" is a finite double but becomes the largest float, not infinity.
    return (float) juce::jlimit(-largest, largest, value);
}

double readDoubleAttribute(const juce::XmlElement& element, juce::StringRef name, double fallback)
{
    if (! element.hasAttribute(name))
        return fallback;

    // A present attribute that is not a number reads as 0, not as fallback.
    const auto value = element.getStringAttribute(name).getDoubleValue();
    return std::isfinite(value) ? value : fallback;
}

int readIntAttribute(const juce::XmlElement& element, juce::StringRef name, int fallback)
{
    if (! element.hasAttribute(name))
        return fallback;

    return parseInt(element.getStringAttribute(name));
}

juce::String shortFloat(float value)
{
    return juce::String(value);
}

template <typename Value, typename ToText>
static juce::String joinValues(const juce::Array<Value>& values, ToText&& toText)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            out << ',';

        out << toText(values.getUnchecked(i));
    }

    return out.toUTF8();
}

juce::String joinInts(const juce::Array<int>& values)
{
    return joinValues(values, [](int v) { return juce::String(v); });
}

juce::String joinShortFloats(const juce::Array<float>& values)
{
    return joinValues(values, [](float v) { return shortFloat(v); });
}

// The characters fromBase64Encoding turns into six bits each ('+' to 'z'); it skips all others.
static bool isBase64Character(juce::juce_wchar c)
{
    return c >= 43 && c < 43 + 80;
}

bool decodeBase64(const juce::String& text, juce::MemoryBlock& out, std::size_t maxBytes)
{
    // JUCE counts decoded bits in an int, so the characters it consumes must stay below that too.
    const auto maxCharacters = juce::jmin((maxBytes * 8 + 5) / 6 + 4, (std::size_t) (INT_MAX / 6 - 1));

    auto p = text.getCharPointer();
    std::size_t declaredBytes = 0;
    int digits = 0;

    for (; *p != '.'; ++p, ++digits)
    {
        if (! juce::CharacterFunctions::isDigit(*p))
            return false; // no dot, or a count that is not a plain number

        declaredBytes = declaredBytes * 10 + (std::size_t) (*p - '0');

        // Checked after every digit, so the count never grows past maxBytes and cannot overflow.
        if (declaredBytes > maxBytes)
            return false;
    }

    // Text that starts with the dot carries no count and is refused.
    if (digits == 0)
        return false;

    std::size_t characters = 0;

    for (++p; *p != 0; ++p)
        if (isBase64Character(*p) && ++characters > maxCharacters)
            return false;

    // Example: "3.AAAA" carries 24 bits for the 24 needed and passes; "3.AAA" carries 18 and is
    // refused.
    if (declaredBytes * 8 > characters * 6)
        return false; // claims more bytes than its characters carry

    juce::MemoryBlock decoded;

    if (! decoded.fromBase64Encoding(text))
        return false;

    out.swapWith(decoded);
    return true;
}

} // namespace vantrel::SectionText
