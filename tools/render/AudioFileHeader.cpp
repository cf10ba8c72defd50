#include "tools/render/AudioFileHeader.h"

#include <cmath>

namespace
{
// Files with more chunks than this before their audio are not audio anyone recorded.
constexpr int maximumChunksBeforeAudio = 1000;

juce::String readTag(juce::InputStream& in)
{
    char tag[4] {};
    return in.read(tag, 4) == 4 ? juce::String::fromUTF8(tag, 4) : juce::String();
}

/** One chunk's header: its tag, the size it declares and where its body starts. */
struct Chunk
{
    juce::String tag;
    juce::int64 size = 0;
    juce::int64 body = 0;
};

/** The container's chunks, walked from just after its 12-byte header. Each chunk but the audio
    one must end within the file: a decoder skipping a chunk that declares more than the file
    holds finds no audio, and would give silence without a word. */
class ChunkWalk
{
public:
    ChunkWalk(juce::InputStream& stream, bool bigEndianSizes) : in(stream), bigEndian(bigEndianSizes) {}

    /** The next chunk, the stream at its body; none at the end of the file. */
    std::optional<Chunk> next()
    {
        if (count++ >= maximumChunksBeforeAudio || ! in.setPosition(nextPosition) || in.isExhausted())
            return std::nullopt;
        Chunk chunk;
        chunk.tag = readTag(in);
        chunk.size = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
        chunk.body = in.getPosition();
        if (chunk.tag.isEmpty() || chunk.body != nextPosition + 8)
            return std::nullopt;
        nextPosition = chunk.body + chunk.size + (chunk.size & 1); // chunks are padded to even length
        return chunk;
    }

    /** Whether the chunk's body ends within the file. */
    bool endsWithinFile(const Chunk& chunk) const
    {
        const auto total = in.getTotalLength();
        return total < 0 || chunk.body + chunk.size <= total;
    }

    static juce::String declaresTooMuch(const Chunk& chunk)
    {
        return "its '" + chunk.tag.trimEnd() + "' chunk declares " + juce::String(chunk.size)
               + " bytes, more than the file holds";
    }

private:
    juce::InputStream& in;
    const bool bigEndian;
    juce::int64 nextPosition = 12;
    int count = 0;
};

// WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_EXTENSIBLE (whose sub-format GUID starts
// with one of the first two).
constexpr int wavPcm = 1, wavFloat = 3, wavExtensible = 0xfffe;

/** The format chunk's fields; the stream at its body. */
std::optional<AudioFileHeader> readWavFormatChunk(juce::InputStream& in, const Chunk& chunk, juce::String& problem)
{
    if (chunk.size < 16)
    {
        problem = "its format chunk is cut short";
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
        if (chunk.size < 40)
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

std::optional<AudioFileHeader> readWav(juce::InputStream& in, juce::String& problem)
{
    ChunkWalk walk(in, false);
    std::optional<AudioFileHeader> header;
    while (const auto chunk = walk.next())
    {
        if (chunk->tag == "data")
        {
            if (! header)
            {
                problem = "its data chunk comes before its format chunk";
                return std::nullopt;
            }
            // The audio may be cut short (the reader takes what there is), and an RF64 file
            // states its size elsewhere.
            header->dataStart = chunk->body;
            header->dataBytes = chunk->size;
            return header;
        }
        if (! walk.endsWithinFile(*chunk))
        {
            problem = ChunkWalk::declaresTooMuch(*chunk);
            return std::nullopt;
        }
        if (chunk->tag == "fmt " && ! header)
            if (header = readWavFormatChunk(in, *chunk, problem); ! header)
                return std::nullopt;
    }
    problem = header ? "it has no data chunk" : "it has no format chunk";
    return std::nullopt;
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

/** The COMM chunk's fields; the stream at its body. */
std::optional<AudioFileHeader> readAiffCommonChunk(juce::InputStream& in, const Chunk& chunk, bool compressed,
                                                   juce::String& problem)
{
    if (chunk.size < (compressed ? 22 : 18))
    {
        problem = "its COMM chunk is cut short";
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

std::optional<AudioFileHeader> readAiff(juce::InputStream& in, bool compressed, juce::String& problem)
{
    // The COMM and SSND chunks may come in either order.
    ChunkWalk walk(in, true);
    std::optional<AudioFileHeader> header;
    std::optional<Chunk> sound;
    while (const auto chunk = walk.next())
    {
        const bool isSound = chunk->tag == "SSND";
        if (! isSound && ! walk.endsWithinFile(*chunk))
        {
            problem = ChunkWalk::declaresTooMuch(*chunk);
            return std::nullopt;
        }
        if (isSound && ! sound)
            sound = chunk;
        if (chunk->tag == "COMM" && ! header)
            if (header = readAiffCommonChunk(in, *chunk, compressed, problem); ! header)
                return std::nullopt;
        if (header && sound)
            break;
    }
    if (! header || ! sound)
    {
        problem = header ? "it has no SSND chunk" : "it has no COMM chunk";
        return std::nullopt;
    }
    // The sound chunk's body starts with an offset to the samples and a block size.
    constexpr int soundPrefixBytes = 8;
    in.setPosition(sound->body);
    const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
    header->dataStart = sound->body + soundPrefixBytes + offset;
    header->dataBytes = juce::jmax((juce::int64) 0, sound->size - soundPrefixBytes - offset);
    return header;
}
} // namespace

std::optional<AudioFileHeader> readAudioFileHeader(juce::InputStream& in, juce::String& problem)
{
    const auto container = readTag(in);
    in.readInt(); // the container's size: the chunks are walked as far as the file goes
    const auto kind = readTag(in);
    if ((container == "RIFF" || container == "RF64") && kind == "WAVE")
        return readWav(in, problem);
    if (container == "FORM" && (kind == "AIFF" || kind == "AIFC"))
        return readAiff(in, kind == "AIFC", problem);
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
