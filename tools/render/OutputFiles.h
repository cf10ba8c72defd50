#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Every file tz5-render writes (the WAV, the plot, the snapshot) is checked before any work and
// written through a temporary file; each reports a problem as one line in `error`.
//
// A symbolic link is written through, to the file it leads to. A pipe or a device (/dev/null, a
// FIFO another program reads) is written into front to back, as any stream: only a regular file,
// or nothing, is ever replaced. Folders are never created: the folder must exist, as for cp.

/** Whether `file` could be written, checked before any work and without leaving anything behind:
    it (or where its links lead) is no folder or socket, a pipe or device is writable, and the
    folder it lies in exists and takes a new file. False with `error` set otherwise. */
bool canWriteFile(const juce::File& file, juce::String& error);

/** Lets `write` fill a temporary file beside the file (where its links lead) and then puts the
    temporary in its place, so a failed write leaves any earlier file as it was; a pipe or device
    is written directly. False, with `error` set, when anything on the way fails (the disk or the
    device refusing the data included). */
bool writeThroughTemporaryFile(const juce::File& file, const std::function<void(juce::OutputStream&)>& write,
                               juce::String& error);

/** Writes the image as PNG through a temporary file. */
bool writePng(const juce::File& file, const juce::Image& image, juce::String& error);

/** True when both names lead to the same file on disk (links and relative paths included). */
bool isSameFileOnDisk(const juce::File& a, const juce::File& b);
