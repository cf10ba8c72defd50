#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reading the input and writing the result. Both report a problem as one line in `error`.

struct LoadedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a WAV or AIFF file completely. Returns false with `error` set when the file is missing,
    unreadable, empty of channels, longer than the renderer handles, or has no valid rate. */
bool readAudioFile(const juce::File& file, LoadedAudio& loaded, juce::String& error);

/** Writes 32-bit float WAV. The samples go to a temporary file beside the target first, which
    then replaces the target, so a failed write leaves any earlier file as it was. */
bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error);

/** True when both names lead to the same file on disk (links and relative paths included). */
bool isSameFileOnDisk(const juce::File& a, const juce::File& b);
