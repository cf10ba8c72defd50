#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reading the input and writing the result. Both report a problem as one line in `error`.

struct LoadedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::StringArray warnings; // one line each: what was read differs from what the file claims
};

/** Reads a WAV or AIFF file completely. Returns false with `error` set when the file is missing,
    unreadable, empty of channels, longer than the renderer handles, or has no valid rate. A WAV
    cut short (its header promises more frames than it holds) gives the frames it holds and a
    warning. */
bool readAudioFile(const juce::File& file, LoadedAudio& loaded, juce::String& error);

/** Reads audio to render or analyse: as readAudioFile, with NaN and infinite samples set to 0
    (a single one would run through the reverb's feedback and spoil everything after it) and
    counted in a warning. */
bool readInputAudio(const juce::File& file, LoadedAudio& loaded, juce::String& error);

/** Writes 32-bit float WAV through a temporary file (writeThroughTemporaryFile). */
bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error);
