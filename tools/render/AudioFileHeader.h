#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What a WAV or AIFF file's header says about its audio, read by hand before any decoder sees the
// file: a decoder trusts these fields to size its buffers, so a hostile header (65535 channels, a
// frame of 3 bytes for 16-bit stereo) must be refused first.

struct AudioFileHeader
{
    int channels = 0;
    int bitsPerSample = 0;
    int bytesPerFrame = 0; ///< as the file states it (WAV: block align; AIFF: implied)
    double sampleRate = 0.0;
    bool floatingPoint = false;
    juce::int64 dataStart = 0; ///< where the first sample lies in the file
    juce::int64 dataBytes = 0; ///< the size the data chunk declares (the file may end sooner)
};

/** The header of a WAV (RIFF or RF64) or AIFF/AIFC stream: its first format chunk and where its
    samples lie. None, with the reason in `problem`, when the stream is neither, has no complete
    format chunk or no data chunk, a WAV's data chunk comes before its format chunk, or a chunk
    other than the data declares more bytes than the file holds (a decoder would skip past the
    audio and give silence). */
std::optional<AudioFileHeader> readAudioFileHeader(juce::InputStream& in, juce::String& problem);

/** Why the renderer cannot take audio with this header, in one phrase ("the reverb takes mono or
    stereo audio, the file has 3 channels"); empty when it can: 1 or 2 channels, 8/16/24/32-bit
    PCM or 32/64-bit float, a frame exactly that size, a rate from minimumRate to maximumRate. */
juce::String refuseAudioFileHeader(const AudioFileHeader& header, double minimumRate, double maximumRate);
