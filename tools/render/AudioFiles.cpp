#include "tools/render/AudioFiles.h"

#include "tools/render/AudioFileHeader.h"
#include "tools/render/OutputFiles.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Rendering.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// About 90 minutes at 48 kHz: far more than anyone renders, and small enough that the longest
// render, stereo with the longest fixed tail at the highest rate, still fits a RIFF WAV.
constexpr juce::int64 maximumInputSamples = (juce::int64) 1 << 28;
constexpr juce::int64 riffDataLimit = 0xffffffffLL - 64; // the size fields are 32 bits
static_assert((maximumInputSamples + (juce::int64) (maximumFixedTailSeconds * maximumSampleRate)) * 2 * 4 < riffDataLimit);

/** Where a WAV file's sample data starts: just after the header of its "data" chunk. None when
    the file is no RIFF/RF64 WAV or has no data chunk. */
std::optional<juce::int64> wavDataStart(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return std::nullopt;
    auto readTag = [&in]
    {
        char tag[4] {};
        return in.read(tag, 4) == 4 ? juce::String(tag, 4) : juce::String();
    };
    const auto riff = readTag();
    if (riff != "RIFF" && riff != "RF64")
        return std::nullopt;
    in.readInt();
    if (readTag() != "WAVE")
        return std::nullopt;
    while (! in.isExhausted())
    {
        const auto tag = readTag();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        if (tag == "data")
            return in.getPosition();
        if (tag.isEmpty() || ! in.setPosition(in.getPosition() + size + (size & 1)))
            return std::nullopt;
    }
    return std::nullopt;
}

/** Frames a WAV file really holds, when that is fewer than its header promises. */
std::optional<juce::int64> framesHeldWhenCutShort(const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (reader.bitsPerSample / 8);
    const auto dataStart = wavDataStart(file);
    if (bytesPerFrame <= 0 || ! dataStart)
        return std::nullopt;
    const auto held = std::max((juce::int64) 0, (file.getSize() - *dataStart) / bytesPerFrame);
    if (held >= reader.lengthInSamples)
        return std::nullopt;
    return held;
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

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return cannotRead("not a WAV or AIFF file this program can decode");
    // The decoder takes the last format chunk, the check above the first: they must agree.
    if ((int) reader->numChannels != header.channels || (int) reader->bitsPerSample != header.bitsPerSample
        || reader->sampleRate != header.sampleRate)
        return cannotRead("its header contradicts itself");

    auto promised = reader->lengthInSamples;
    if (const auto held = framesHeldWhenCutShort(file, *reader))
    {
        loaded.warnings.add(file.getFileName() + " is cut short: its header promises " + juce::String(promised)
                            + " frames, the file holds " + juce::String(*held) + "; rendering those");
        promised = *held;
    }
    if (promised < 0 || promised > maximumInputSamples)
        return cannotRead("too long");

    const int numChannels = (int) reader->numChannels;
    const int length = (int) promised;
    loaded.samples.setSize(numChannels, length);
    loaded.samples.clear();
    if (length > 0 && ! reader->read(&loaded.samples, 0, length, 0, true, true))
        return cannotRead("the audio data is damaged");
    loaded.sampleRate = reader->sampleRate;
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
        [&](const juce::File& temporary)
        {
            juce::FileOutputStream stream(temporary);
            if (! stream.openedOk())
                return juce::String("the folder is not writable");
            // IEEE float as readers expect it (sox, libsndfile): the 18-byte format chunk with its
            // extension size (0), and the frame count in a fact chunk.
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
            stream.flush();
            if (stream.getStatus().failed())
                return juce::String("the disk refused the data");
            return juce::String();
        },
        error);
}
