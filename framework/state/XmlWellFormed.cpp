/*
 * Checks that text is a single complete XML document before JUCE's parser sees it, walking the
 * text once with a pointer that only moves forward. document() takes leading declarations,
 * comments and a DOCTYPE, then the root element, then trailing comments and instructions, and
 * requires that only white space or NUL bytes remain. element() recurses once per nesting level
 * and stops past maxDepth. xmlDocumentProblem turns the outcome into a sentence, and parseWholeXml
 * gives the text to juce::XmlDocument only when that sentence is empty.
 */
#include "framework/state/XmlWellFormed.h"

#include <cstring>
#include <string>

namespace vantrel
{

namespace
{
class WellFormednessCheck
{
public:
    WellFormednessCheck(const std::string& text, int depthLimit)
        : p(text.data()), end(text.data() + text.size()), maxDepth(depthLimit)
    {
    }

    bool document()
    {
        if (! misc(true))
            return false;
        if (! element(0))
            return false;
        if (! misc(false))
            return false;
        // NUL bytes are let through only here, after the root; inside the root a NUL fails the
        // check.
        while (p < end && (*p == '\0' || isSpace(*p)))
            ++p;
        return p == end;
    }

    /** Set when document() fails because of nesting alone. */
    bool tooDeep = false;

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameChar(char c)
    {
        // Any byte other than white space, NUL and these marks counts, so the UTF-8 bytes of
        // non-ASCII names pass.
        return c != '\0' && ! isSpace(c) && std::strchr("<>/=\"'?!", c) == nullptr;
    }

    bool startsWith(const char* token) const
    {
        const auto length = std::strlen(token);
        // The length test comes first, so memcmp never reads beyond end.
        return (size_t) (end - p) >= length && std::memcmp(p, token, length) == 0;
    }

    bool skipPast(const char* token)
    {
        const auto length = std::strlen(token);
        for (; (size_t) (end - p) >= length; ++p)
            if (std::memcmp(p, token, length) == 0)
            {
                p += length;
                return true;
            }
        // Leaves p at end, so a token that never appears, such as the end of an unclosed comment,
        // ends the scan.
        p = end;
        return false;
    }

    void skipSpace()
    {
        while (p < end && isSpace(*p))
            ++p;
    }

    bool name(const char** start = nullptr)
    {
        if (start != nullptr)
            *start = p;
        const auto* first = p;
        while (p < end && isNameChar(*p))
            ++p;
        return p > first;
    }

    /** Comments, processing instructions and (before the root) a DOCTYPE. */
    bool misc(bool beforeRoot)
    {
        for (;;)
        {
            skipSpace();
            if (startsWith("<?"))
            {
                if (! skipPast("?>"))
                    return false;
            }
            else if (startsWith("<!--"))
            {
                if (! skipPast("-->"))
                    return false;
            }
            else if (beforeRoot && startsWith("<!DOCTYPE"))
            {
                if (! skipPast(">"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool attributeValue()
    {
        if (p >= end || (*p != '"' && *p != '\''))
            return false;
        const auto quote = *p++;
        for (; p < end; ++p)
        {
            if (*p == quote)
            {
                ++p;
                return true;
            }
            // A '<' or NUL before the closing quote rejects the value, and so does running out of
            // text, which catches an attribute cut off inside its quotes.
            if (*p == '<' || *p == '\0')
                return false;
        }
        return false;
    }

    bool element(int depth)
    {
        // The root is depth 0, so with maxDepth 256 an element 257 levels deep still passes, and
        // one more level sets tooDeep.
        if (depth > maxDepth)
        {
            tooDeep = true;
            return false;
        }
        if (p >= end || *p != '<')
            return false;
        ++p;

        const char* tag = nullptr;
        if (! name(&tag))
            return false;
        // Kept so the closing tag can be compared with it byte for byte.
        const std::string tagName(tag, p);

        for (;;)
        {
            const auto* beforeSpace = p;
            skipSpace();
            if (startsWith("/>"))
            {
                p += 2;
                return true;
            }
            if (p < end && *p == '>')
            {
                ++p;
                break;
            }
            // This is checked after "/>" and ">", so "<a/>" passes, while "<a b="1"c="2">" fails
            // at c because no white space was skipped.
            if (p == beforeSpace) // attributes are separated by white space
                return false;
            if (! name())
                return false;
            skipSpace();
            if (p >= end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (! attributeValue())
                return false;
        }

        for (;;)
        {
            while (p < end && *p != '<')
            {
                if (*p == '\0')
                    return false;
                ++p;
            }
            if (p >= end)
                return false; // the element never closes

            if (startsWith("</"))
            {
                p += 2;
                const char* closing = nullptr;
                // The closing name must equal the opening one exactly, so "<a></b>" and "<a></A>"
                // both fail.
                if (! name(&closing) || std::string(closing, p) != tagName)
                    return false;
                skipSpace();
                if (p >= end || *p != '>')
                    return false;
                ++p;
                return true;
            }
            // Inside an element, comments, CDATA sections and processing instructions are skipped
            // whole. Any other '<' opens a child one level deeper, so a "<!DOCTYPE" here fails at
            // its name.
            if (startsWith("<!--"))
            {
                if (! skipPast("-->"))
                    return false;
            }
            else if (startsWith("<![CDATA["))
            {
                if (! skipPast("]]>"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                if (! skipPast("?>"))
                    return false;
            }
            else if (! element(depth + 1))
            {
                return false;
            }
        }
    }

    const char* p;
    const char* const end;
    const int maxDepth;
};
} // namespace

juce::String xmlDocumentProblem(const juce::String& text, int maxDepth)
{
    // The scan runs over the UTF-8 bytes of the text.
    const auto utf8 = text.toStdString();
    WellFormednessCheck check(utf8, maxDepth);
    if (check.document())
        return {};
    // tooDeep is set only on the nesting failure, so it picks the depth message over the general
    // one.
    if (check.tooDeep)
        return "Its elements are nested more than " + juce::String(maxDepth) + " levels deep.";
    return "The file is not one complete XML document; it may have been cut short.";
}

bool isWellFormedXml(const juce::String& text, int maxDepth)
{
    return xmlDocumentProblem(text, maxDepth).isEmpty();
}

std::unique_ptr<juce::XmlElement> parseWholeXml(const juce::String& text, juce::String& problem)
{
    problem = xmlDocumentProblem(text);
    if (problem.isNotEmpty())
        return nullptr;
    juce::XmlDocument document(text);
    auto root = document.getDocumentElement();
    // Text that passes can still leave JUCE's parser without a root; its own error is given then,
    // or a general one when it reports none.
    if (root == nullptr)
        problem = document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                            : juce::String("The text holds no XML element.");
    return root;
}

} // namespace vantrel
