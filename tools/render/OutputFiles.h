#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Every file tz5-render writes (the WAV, the plot, the snapshot) is checked before any work and
// written through a temporary file; each reports a problem as one line in `error`.

/** Whether `file` could be written, checked before any work and without creating anything: it
    is not a folder, and its nearest existing folder takes a new file (missing folders below it
    are created when writing). False with `error` set otherwise. */
bool canWriteFile(const juce::File& file, juce::String& error);

/** Creates the file's missing folders, lets `write` fill a temporary file beside it and then
    puts the temporary in its place, so a failed write leaves any earlier file as it was.
    `write` returns why it failed ("the disk refused the data"), or an empty string. */
bool writeThroughTemporaryFile(const juce::File& file, const std::function<juce::String(const juce::File&)>& write,
                               juce::String& error);

/** Writes the image as PNG through a temporary file. */
bool writePng(const juce::File& file, const juce::Image& image, juce::String& error);

/** True when both names lead to the same file on disk (links and relative paths included). */
bool isSameFileOnDisk(const juce::File& a, const juce::File& b);
