#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reading the input and writing the result. Both report a problem as one line in `error`.

struct LoadedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::StringArray warnings; // one line each: what was read differs from what the file claims
};

/** Reads a WAV or AIFF file completely. Its header is checked by hand before the decoder sees
    it (readAudioFileHeader): a channel count other than 1 or 2, a sample or frame size that does
    not fit, or a rate outside minimumSampleRate..maximumSampleRate is refused before anything is
    allocated. Returns false with `error` set ("cannot read FILE: why") for that, and when the
    file is missing, unreadable or longer than the renderer handles. A WAV cut short (its header
    promises more frames than it holds) gives the frames it holds and a warning. */
bool readAudioFile(const juce::File& file, LoadedAudio& loaded, juce::String& error);

/** Reads audio to render or analyse: as readAudioFile, with NaN and infinite samples set to 0
    (a single one would run through the reverb's feedback and spoil everything after it) and
    counted in a warning. */
bool readInputAudio(const juce::File& file, LoadedAudio& loaded, juce::String& error);

/** Writes 32-bit float WAV through a temporary file (writeThroughTemporaryFile), with the format
    chunk readers expect of float (18 bytes, extension size 0) and a fact chunk. */
bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error);
