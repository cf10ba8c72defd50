#include "tools/render/AudioFiles.h"

#include "tools/render/OutputFiles.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// About 3 hours at 48 kHz: far more than anyone renders, far less than a float buffer can hold.
constexpr juce::int64 maximumInputSamples = (juce::int64) 1 << 29;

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
    if (! file.existsAsFile())
    {
        error = "cannot read " + file.getFullPathName() + ": no such file";
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": not a WAV or AIFF file this program can decode";
        return false;
    }
    if (reader->numChannels < 1 || ! (reader->sampleRate >= 1.0 && reader->sampleRate <= 1.0e6))
    {
        error = "cannot read " + file.getFullPathName() + ": no channels or no valid sample rate";
        return false;
    }
    auto promised = reader->lengthInSamples;
    if (const auto held = framesHeldWhenCutShort(file, *reader))
    {
        loaded.warnings.add(file.getFileName() + " is cut short: its header promises " + juce::String(promised)
                            + " frames, the file holds " + juce::String(*held) + "; rendering those");
        promised = *held;
    }
    if (promised < 0 || promised > maximumInputSamples)
    {
        error = "cannot read " + file.getFullPathName() + ": too long";
        return false;
    }

    const int numChannels = (int) reader->numChannels;
    const int length = (int) promised;
    loaded.samples.setSize(numChannels, length);
    loaded.samples.clear();
    if (length > 0 && ! reader->read(&loaded.samples, 0, length, 0, true, true))
    {
        error = "cannot read " + file.getFullPathName() + ": the audio data is damaged";
        return false;
    }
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
    return writeThroughTemporaryFile(
        file,
        [&](const juce::File& temporary)
        {
            auto stream = temporary.createOutputStream();
            if (stream == nullptr)
                return juce::String("the folder is not writable");
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));
            if (writer == nullptr)
                return juce::String("WAV cannot hold this rate or channel count");
            stream.release(); // the writer owns it now
            if (! writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()))
                return juce::String("the disk refused the data");
            return juce::String();
        },
        error);
}
