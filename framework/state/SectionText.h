#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vantrel
{

/** Number and list text shared by the instrument sections of the state tree.

    Every reader here is bounded by the text actually present and by an explicit cap, because
    state trees travel between users as preset files and must never make us allocate without
    limit or read past a buffer. Call from any thread; nothing here keeps state.
*/
namespace SectionText
{
    /** Integer text as the C library reads it (leading blanks, sign, digits, stops at the first
        other character), clamped to the int range instead of wrapping. Not a number gives 0. */
    int parseInt(const juce::String& text);

    /** Float text as JUCE reads a double, narrowed to float and clamped to the float range.
        Not a number, "nan" and "inf" give 0, so no section value is ever non-finite. */
    float parseFloat(const juce::String& text);

    /** The named attribute as JUCE reads a double, or fallback when the attribute is missing
        or not finite. */
    double readDoubleAttribute(const juce::XmlElement& element, juce::StringRef name, double fallback);

    /** The named attribute as parseInt reads it, or fallback when the attribute is missing. */
    int readIntAttribute(const juce::XmlElement& element, juce::StringRef name, int fallback);

    /** Short float text: six significant digits ("0.25", "1", "0.333333"). */
    juce::String shortFloat(float value);

    /** Values joined by ",", as decimal integers. */
    juce::String joinInts(const juce::Array<int>& values);

    /** Values joined by ",", as short floats. */
    juce::String joinShortFloats(const juce::Array<float>& values);

    /** Calls visit(token) for each ","-separated token of text, at most maxTokens times, and
        returns how many tokens it visited. Empty text has no tokens; "1,,2" has three. Walks the
        text once and never builds the whole token list, so a list of a million entries costs
        only the tokens that are used. */
    template <typename Visitor>
    int forEachToken(const juce::String& text, int maxTokens, Visitor&& visit)
    {
        if (text.isEmpty() || maxTokens <= 0)
            return 0;

        int visited = 0;
        auto tokenStart = text.getCharPointer();

        for (auto p = tokenStart;; ++p)
        {
            const auto c = *p;

            if (c == ',' || c == 0)
            {
                visit(juce::String(tokenStart, p));

                if (++visited >= maxTokens || c == 0)
                    return visited;

                tokenStart = p + 1;
            }
        }
    }

    /** Largest block decodeBase64 accepts, in bytes (128 MiB). */
    constexpr std::size_t maxDecodedBytes = std::size_t(1) << 27;

    /** Decodes JUCE's own base-64 form ("<byte count>.<six bits per character>") with
        juce::MemoryBlock::fromBase64Encoding, after checking that the byte count is a plain
        decimal number that the characters present can fill and that stays within maxBytes.
        JUCE itself sizes the block from the count alone, so "2000000000.A" would otherwise
        allocate two gigabytes. Returns false, leaving out untouched, when the text is refused. */
    bool decodeBase64(const juce::String& text, juce::MemoryBlock& out,
                       std::size_t maxBytes = maxDecodedBytes);
}

} // namespace vantrel
