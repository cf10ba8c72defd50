#pragma once

#include <juce_core/juce_core.h>

namespace vantrel
{

/** How deep the state's own trees may nest: far deeper than any tree the state writes, and
    shallow enough for JUCE's recursive parser on any thread's stack. */
constexpr int maximumXmlDepth = 256;

/**
    True when the text is one complete XML document: optional declaration, comments and
    processing instructions, exactly one root element whose tags all close in order, quoted
    attribute values, and nothing but white space, comments or NUL bytes after the root.

    JUCE's own parser accepts text that stops half way (an unclosed root, an attribute cut in
    its quotes) and returns what it read so far; a state loaded from such text would silently
    reset everything that was cut off. Nesting deeper than maxDepth is refused too, so hostile
    text cannot exhaust the stack of the recursive parser that reads it afterwards.
*/
bool isWellFormedXml(const juce::String& text, int maxDepth = maximumXmlDepth);

/** Why isWellFormedXml refuses the text, in one sentence ("Its elements are nested more than 256
    levels deep."); empty when it does not. */
juce::String xmlDocumentProblem(const juce::String& text, int maxDepth = maximumXmlDepth);

/** The root element of text that passes isWellFormedXml, checked before JUCE's parser sees it
    (which recurses once per level of nesting). Null, with the reason in `problem`, otherwise.
    Every reader of a tree from outside (host chunks, preset and settings files) parses through
    this. Nothing is read from other files: the text alone is parsed. */
std::unique_ptr<juce::XmlElement> parseWholeXml(const juce::String& text, juce::String& problem);

} // namespace vantrel
