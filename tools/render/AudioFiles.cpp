#include "tools/render/AudioFiles.h"

#include "tools/render/AudioFileHeader.h"
#include "tools/render/OutputFiles.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Rendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// About 90 minutes at 48 kHz: far more than anyone renders, and small enough that the longest
// render, stereo with the longest fixed tail at the highest rate, still fits a RIFF WAV.
constexpr juce::int64 maximumInputSamples = (juce::int64) 1 << 28;
constexpr juce::int64 riffDataLimit = 0xffffffffLL - 64; // the size fields are 32 bits
static_assert((maximumInputSamples + (juce::int64) (maximumFixedTailSeconds * maximumSampleRate)) * 2 * 4 < riffDataLimit);

/** Frames the file really holds, when that is fewer than `promised`. */
std::optional<juce::int64> framesHeldWhenCutShort(const juce::File& file, const AudioFileHeader& header,
                                                  juce::int64 promised)
{
    if (header.bytesPerFrame <= 0)
        return std::nullopt;
    const auto held = std::max((juce::int64) 0, (file.getSize() - header.dataStart) / header.bytesPerFrame);
    if (held >= promised)
        return std::nullopt;
    return held;
}

/** Reads 64-bit float samples, which JUCE's reader does not take, from where the header places
    them: `frames` frames, converted to float. */
bool readFloat64Samples(const juce::File& file, const AudioFileHeader& header, int frames,
                        juce::AudioBuffer<float>& samples)
{
    juce::FileInputStream in(file);
    if (! in.openedOk() || ! in.setPosition(header.dataStart))
        return false;
    constexpr int framesPerRead = 4096;
    juce::HeapBlock<juce::uint64> words((size_t) framesPerRead * (size_t) header.channels);
    for (int start = 0; start < frames; start += framesPerRead)
    {
        const int n = std::min(framesPerRead, frames - start);
        const auto bytes = (size_t) n * (size_t) header.bytesPerFrame;
        if (in.read(words.get(), bytes) != (int) bytes)
            return false;
        for (int frame = 0; frame < n; ++frame)
            for (int ch = 0; ch < header.channels; ++ch)
            {
                const auto bits = juce::ByteOrder::swapIfBigEndian(words[(size_t) (frame * header.channels + ch)]);
                double value;
                std::memcpy(&value, &bits, sizeof(value));
                samples.setSample(ch, start + frame, (float) value);
            }
    }
    return true;
}

/** Sets NaN and infinite samples to 0; returns how many there were. */
int silenceNonFiniteSamples(juce::AudioBuffer<float>& audio)
{
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* samples = audio.getWritePointer(ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite(samples[i]))
            {
                samples[i] = 0.0f;
                ++count;
            }
    }
    return count;
}
} // namespace

bool readAudioFile(const juce::File& file, LoadedAudio& loaded, juce::String& error)
{
    const auto cannotRead = [&](const juce::String& why)
    {
        error = "cannot read " + file.getFullPathName() + ": " + why;
        return false;
    };
    if (! file.existsAsFile())
        return cannotRead("no such file");

    // The header is checked by hand first: the decoder sizes its buffers from it.
    AudioFileHeader header;
    {
        juce::FileInputStream in(file);
        if (! in.openedOk())
            return cannotRead("the file cannot be opened");
        juce::String problem;
        const auto read = readAudioFileHeader(in, problem);
        if (! read)
            return cannotRead(problem);
        header = *read;
        if (const auto refusal = refuseAudioFileHeader(header, minimumSampleRate, maximumSampleRate); refusal.isNotEmpty())
            return cannotRead(refusal);
    }

    // JUCE's decoder reads up to 32 bits; 64-bit float WAVs are read here.
    const bool float64 = header.floatingPoint && header.bitsPerSample == 64;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(float64 ? nullptr : formats.createReaderFor(file));
    if (! float64 && reader == nullptr)
        return cannotRead("not a WAV or AIFF file this program can decode");
    // The decoder takes the last format chunk, the check above the first: they must agree.
    if (reader != nullptr
        && ((int) reader->numChannels != header.channels || (int) reader->bitsPerSample != header.bitsPerSample
            || reader->sampleRate != header.sampleRate))
        return cannotRead("its header contradicts itself");

    auto promised = reader != nullptr ? reader->lengthInSamples : header.dataBytes / header.bytesPerFrame;
    if (const auto held = framesHeldWhenCutShort(file, header, promised))
    {
        loaded.warnings.add(file.getFileName() + " is cut short: its header promises " + juce::String(promised)
                            + " frames, the file holds " + juce::String(*held) + "; rendering those");
        promised = *held;
    }
    if (promised < 0 || promised > maximumInputSamples)
        return cannotRead("too long");

    const int length = (int) promised;
    loaded.samples.setSize(header.channels, length);
    loaded.samples.clear();
    const bool read = length == 0
                      || (reader != nullptr ? reader->read(&loaded.samples, 0, length, 0, true, true)
                                            : readFloat64Samples(file, header, length, loaded.samples));
    if (! read)
        return cannotRead("the audio data is damaged");
    loaded.sampleRate = header.sampleRate;
    return true;
}

bool readInputAudio(const juce::File& file, LoadedAudio& loaded, juce::String& error)
{
    if (! readAudioFile(file, loaded, error))
        return false;
    if (const int count = silenceNonFiniteSamples(loaded.samples); count > 0)
        loaded.warnings.add(juce::String(count)
                            + (count == 1 ? " input sample is not finite (NaN or infinite); it is"
                                          : " input samples are not finite (NaN or infinite); they are")
                            + " taken as silence");
    return true;
}

bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error)
{
    const int channels = samples.getNumChannels(), frames = samples.getNumSamples();
    const auto dataBytes = (juce::int64) channels * frames * (juce::int64) sizeof(float);
    if (dataBytes > riffDataLimit)
    {
        error = "cannot write " + file.getFullPathName() + ": too long for a WAV file";
        return false;
    }
    return writeThroughTemporaryFile(
        file,
        [&](juce::OutputStream& stream)
        {
            // IEEE float as readers expect it (sox, libsndfile): the 18-byte format chunk with its
            // extension size (0), and the frame count in a fact chunk. Every size is known before
            // the first byte, so a pipe gets the same bytes as a file.
            constexpr int formatBytes = 18, factBytes = 4;
            stream.write("RIFF", 4);
            stream.writeInt((int) (4 + (8 + formatBytes) + (8 + factBytes) + 8 + dataBytes));
            stream.write("WAVEfmt ", 8);
            stream.writeInt(formatBytes);
            stream.writeShort(3); // WAVE_FORMAT_IEEE_FLOAT
            stream.writeShort((short) channels);
            stream.writeInt((int) sampleRate);
            stream.writeInt((int) sampleRate * channels * (int) sizeof(float));
            stream.writeShort((short) (channels * (int) sizeof(float)));
            stream.writeShort(32);
            stream.writeShort(0);
            stream.write("fact", 4);
            stream.writeInt(factBytes);
            stream.writeInt(frames);
            stream.write("data", 4);
            stream.writeInt((int) dataBytes);
            for (int n = 0; n < frames; ++n)
                for (int ch = 0; ch < channels; ++ch)
                    stream.writeFloat(samples.getSample(ch, n));
        },
        error);
}
