#include "tools/render/AudioFileHeader.h"

#include <cmath>

namespace
{
// Files with more chunks than this before their format chunk are not audio anyone recorded.
constexpr int maximumChunksBeforeFormat = 1000;

juce::String readTag(juce::InputStream& in)
{
    char tag[4] {};
    return in.read(tag, 4) == 4 ? juce::String::fromUTF8(tag, 4) : juce::String();
}

/** Walks the chunks from the stream's position to the first tagged `wanted` and returns its
    size, the stream at its body; none when there is none before the end. */
std::optional<juce::int64> findChunk(juce::InputStream& in, const char* wanted, bool bigEndian)
{
    for (int chunk = 0; chunk < maximumChunksBeforeFormat && ! in.isExhausted(); ++chunk)
    {
        const auto tag = readTag(in);
        const auto size = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
        if (tag == wanted)
            return size;
        const auto next = in.getPosition() + size + (size & 1); // chunks are padded to even length
        const auto total = in.getTotalLength();
        if (tag.isEmpty() || (total >= 0 && next > total) || ! in.setPosition(next))
            break;
    }
    return std::nullopt;
}

// WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_EXTENSIBLE (whose sub-format GUID starts
// with one of the first two).
constexpr int wavPcm = 1, wavFloat = 3, wavExtensible = 0xfffe;

std::optional<AudioFileHeader> readWavFormat(juce::InputStream& in, juce::String& problem)
{
    const auto size = findChunk(in, "fmt ", false);
    if (! size || *size < 16)
    {
        problem = "it has no format chunk";
        return std::nullopt;
    }
    auto format = (int) (juce::uint16) in.readShort();
    AudioFileHeader header;
    header.channels = (int) (juce::uint16) in.readShort();
    header.sampleRate = (double) (juce::uint32) in.readInt();
    in.readInt(); // bytes per second: derived, not trusted
    header.bytesPerFrame = (int) (juce::uint16) in.readShort();
    header.bitsPerSample = (int) (juce::uint16) in.readShort();
    if (format == wavExtensible)
    {
        if (*size < 40)
        {
            problem = "its extensible format chunk is cut short";
            return std::nullopt;
        }
        in.skipNextBytes(8); // extension size, valid bits, channel mask
        format = (int) (juce::uint16) in.readShort();
    }
    if (format != wavPcm && format != wavFloat)
    {
        problem = "its samples are neither PCM nor floating point";
        return std::nullopt;
    }
    header.floatingPoint = format == wavFloat;
    return header;
}

/** An 80-bit IEEE extended number, as AIFF stores its rate; 0 for anything not a plain finite
    positive number. */
double readExtended(juce::InputStream& in)
{
    const auto signAndExponent = (int) (juce::uint16) in.readShortBigEndian();
    const auto mantissa = (juce::uint64) in.readInt64BigEndian();
    const int exponent = (signAndExponent & 0x7fff) - 16383 - 63;
    if ((signAndExponent & 0x8000) != 0 || (signAndExponent & 0x7fff) == 0x7fff || exponent > 64)
        return 0.0;
    return std::ldexp((double) mantissa, exponent);
}

std::optional<AudioFileHeader> readAiffFormat(juce::InputStream& in, bool compressed, juce::String& problem)
{
    const auto size = findChunk(in, "COMM", true);
    if (! size || *size < (compressed ? 22 : 18))
    {
        problem = "it has no COMM chunk";
        return std::nullopt;
    }
    AudioFileHeader header;
    header.channels = (int) (juce::uint16) in.readShortBigEndian();
    in.readIntBigEndian(); // frames: the data chunk decides what is read
    header.bitsPerSample = (int) (juce::uint16) in.readShortBigEndian();
    header.sampleRate = readExtended(in);
    header.bytesPerFrame = header.channels * ((header.bitsPerSample + 7) / 8);
    if (compressed)
    {
        const auto compression = readTag(in);
        header.floatingPoint = compression.equalsIgnoreCase("fl32");
        if (! header.floatingPoint && compression != "NONE" && compression != "sowt" && compression != "twos")
        {
            problem = "its samples are compressed (" + compression.trim() + ")";
            return std::nullopt;
        }
    }
    return header;
}
} // namespace

std::optional<AudioFileHeader> readAudioFileHeader(juce::InputStream& in, juce::String& problem)
{
    const auto container = readTag(in);
    in.readInt(); // the container's size: the chunks are walked as far as the file goes
    const auto kind = readTag(in);
    if ((container == "RIFF" || container == "RF64") && kind == "WAVE")
        return readWavFormat(in, problem);
    if (container == "FORM" && (kind == "AIFF" || kind == "AIFC"))
        return readAiffFormat(in, kind == "AIFC", problem);
    problem = "not a WAV or AIFF file this program can decode";
    return std::nullopt;
}

juce::String refuseAudioFileHeader(const AudioFileHeader& header, double minimumRate, double maximumRate)
{
    if (header.channels != 1 && header.channels != 2)
        return "the reverb takes mono or stereo audio, the file has " + juce::String(header.channels) + " channels";
    const auto bits = header.bitsPerSample;
    const bool sampleSizeKnown = header.floatingPoint ? (bits == 32 || bits == 64)
                                                      : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (! sampleSizeKnown)
        return "samples of " + juce::String(bits) + (header.floatingPoint ? " bits floating point" : " bits PCM")
               + " are not a size this program reads";
    if (header.bytesPerFrame != header.channels * bits / 8)
        return "its frames of " + juce::String(header.bytesPerFrame) + " bytes do not hold "
               + juce::String(header.channels) + " samples of " + juce::String(bits) + " bits";
    if (! (header.sampleRate >= minimumRate && header.sampleRate <= maximumRate))
        return "its sample rate " + juce::String(header.sampleRate, 0) + " Hz lies outside "
               + juce::String((int) minimumRate) + " to " + juce::String((int) maximumRate) + " Hz";
    return {};
}
