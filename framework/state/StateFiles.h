#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vantrel
{

/**
    Reading the state's own files (presets, the settings file, the editor's size file): a file
    that is not a regular file (a device such as /dev/zero, a pipe) or is larger than any such
    file can be is refused before a byte of it is read, so reading always ends, and in bounded
    memory. Each refusal gives its reason in one sentence, as the preset debug file shows it.

    Threads: any; file access is synchronous.
*/
namespace StateFiles
{

/** The most a state file may hold: orders of magnitude above a preset of this product (about a
    kilobyte), with room for sections that keep a wavetable or a short sample in the tree. */
constexpr juce::int64 maximumBytes = (juce::int64) 64 << 20;

/** The whole text of `file` (read as File::loadFileAsString reads it). None, with the reason in
    `problem`, when it cannot be opened, is not a regular file (links are followed) or holds more
    than `limit` bytes. */
std::optional<juce::String> readText(const juce::File& file, juce::String& problem, juce::int64 limit = maximumBytes);

/** The root element of `file`: readText, then parseWholeXml. Null with the reason otherwise. */
std::unique_ptr<juce::XmlElement> readXml(const juce::File& file, juce::String& problem);

} // namespace StateFiles
} // namespace vantrel
