#include "tools/render/AudioFiles.h"

#include <sys/stat.h>

namespace
{
// About 3 hours at 48 kHz: far more than anyone renders, far less than a float buffer can hold.
constexpr juce::int64 maximumInputSamples = (juce::int64) 1 << 29;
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
    if (reader->lengthInSamples < 0 || reader->lengthInSamples > maximumInputSamples)
    {
        error = "cannot read " + file.getFullPathName() + ": too long";
        return false;
    }

    const int numChannels = (int) reader->numChannels;
    const int length = (int) reader->lengthInSamples;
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

bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error)
{
    if (! file.getParentDirectory().createDirectory())
    {
        error = "cannot write " + file.getFullPathName() + ": cannot create its folder";
        return false;
    }

    juce::TemporaryFile temporary(file);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
        {
            error = "cannot write " + file.getFullPathName() + ": the folder is not writable";
            return false;
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot write " + file.getFullPathName() + ": WAV cannot hold this rate or channel count";
            return false;
        }
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()))
        {
            error = "cannot write " + file.getFullPathName() + ": the disk refused the data";
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName() + ": cannot replace the file";
        return false;
    }
    return true;
}

bool isSameFileOnDisk(const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    if (stat(a.getFullPathName().toRawUTF8(), &sa) != 0 || stat(b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
