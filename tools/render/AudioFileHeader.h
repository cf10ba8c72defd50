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
};

/** The header of a WAV (RIFF or RF64) or AIFF/AIFC stream: its first format chunk. None, with
    the reason in `problem`, when the stream is neither or has no complete format chunk. */
std::optional<AudioFileHeader> readAudioFileHeader(juce::InputStream& in, juce::String& problem);

/** Why the renderer cannot take audio with this header, in one phrase ("the reverb takes mono or
    stereo audio, the file has 3 channels"); empty when it can: 1 or 2 channels, 8/16/24/32-bit
    PCM or 32/64-bit float, a frame exactly that size, a rate from minimumRate to maximumRate. */
juce::String refuseAudioFileHeader(const AudioFileHeader& header, double minimumRate, double maximumRate);
