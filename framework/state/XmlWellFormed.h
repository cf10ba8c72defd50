#pragma once

#include <juce_core/juce_core.h>

namespace vantrel
{

/**
    True when the text is one complete XML document: optional declaration, comments and
    processing instructions, exactly one root element whose tags all close in order, quoted
    attribute values, and nothing but white space, comments or NUL bytes after the root.

    JUCE's own parser accepts text that stops half way (an unclosed root, an attribute cut in
    its quotes) and returns what it read so far; a state loaded from such text would silently
    reset everything that was cut off. Nesting deeper than maxDepth is refused too, so hostile
    text cannot exhaust the stack of the recursive parser that reads it afterwards.
*/
bool isWellFormedXml(const juce::String& text, int maxDepth = 256);

} // namespace vantrel
