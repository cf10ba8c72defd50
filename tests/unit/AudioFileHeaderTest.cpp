// tz5-render's input files: headers are checked before a decoder trusts them, hostile or damaged
// ones (WAV and AIFF) are refused with one line and never crash, and the float WAVs it writes
// carry the format chunk other readers expect.

#include "tools/render/AudioFiles.h"
#include "tools/render/RenderCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
juce::AudioBuffer<float> testTone(int channels, int frames)
{
    juce::AudioBuffer<float> audio(channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < frames; ++n)
            audio.setSample(ch, n, 0.5f * std::sin(0.05f * (float) (n + 7 * ch)));
    return audio;
}

/** A file as JUCE's writer makes it; `layout` set gives WAV its extensible format chunk. */
juce::MemoryBlock encode(juce::AudioFormat& format, int channels, int bits, bool extensible = false)
{
    juce::MemoryBlock bytes;
    {
        // The stream replaces the contents of bytes. The writer owns the stream only once it has
        // been created, so until then the unique_ptr keeps it, and it deletes the stream if
        // creation fails.
        auto stream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            extensible ? format.createWriterFor(stream.get(), 48000.0, juce::AudioChannelSet::canonicalChannelSet(channels),
                                                bits, {}, 0)
                       : format.createWriterFor(stream.get(), 48000.0, (unsigned int) channels, bits, {}, 0));
        // The result is an empty block when the format will not write this channel count or bit
        // depth.
        if (writer == nullptr)
            return {};
        // Ownership has passed to the writer, so the stream must not be freed a second time here.
        stream.release();
        const auto audio = testTone(channels, 300);
        // The closing brace destroys the writer before bytes is returned, so everything it writes
        // when it closes is already in the block.
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    return bytes;
}

/** Where a chunk's tag starts (the first after the container's 12 bytes); -1 when none. */
long chunkAt(const juce::MemoryBlock& bytes, const char* tag)
{
    const auto* begin = static_cast<const char*>(bytes.getData());
    const auto* end = begin + bytes.getSize();
    // Starting at 12 skips the container header (tag, size and form type). The first match wins,
    // even if the four bytes turn up inside earlier data. A format chunk that directly follows the
    // header gives 12.
    const auto* found = std::search(begin + 12, end, tag, tag + 4);
    return found == end ? -1 : found - begin;
}

// Writes the low 16 bits of value, little-endian by default and big-endian for AIFF: 0x1234 gives
// 34 12, or 12 34 when bigEndian. Bits above 16 are dropped.
void put16(juce::MemoryBlock& bytes, long at, unsigned value, bool bigEndian = false)
{
    bytes[(size_t) at + (bigEndian ? 1 : 0)] = (char) (value & 0xff);
    bytes[(size_t) at + (bigEndian ? 0 : 1)] = (char) ((value >> 8) & 0xff);
}

// Little-endian only, so it serves WAV fields and the RIFF size: 0x00010203 gives 03 02 01 00.
void put32(juce::MemoryBlock& bytes, long at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[(size_t) at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

// Each test gets a fresh folder under the temp directory. It is created before the test and
// deleted with its contents afterwards, and it is also the folder handed to runRenderCommand.
class AudioFileTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    // A failed write marks the test failed but still returns the file.
    juce::File write(const juce::MemoryBlock& bytes, const juce::String& name = "input.wav")
    {
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }

    // getNonexistentChildFile picks a name not yet taken, so a left-over folder from an earlier
    // run does not clash.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("tz5-audio-file-test", "", false);
};
} // namespace

// Fields a decoder sizes its buffers from, set to what no recorder writes: each is refused with
// one line before anything is allocated, and through the command line with exit 1.
TEST_F(AudioFileTest, HostileHeaderFieldsAreRefusedWithOneLine)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    // One hostile field: the file it starts from, the chunk that holds the field, where the field
    // starts counted from the chunk's tag, how wide it is, the value written, and text the error
    // must contain.
    struct Case
    {
        const char* what;
        juce::MemoryBlock (*base)(juce::AudioFormat&, juce::AudioFormat&);
        const char* chunk;
        int offset; // from the chunk's tag
        int bytes;  // 2 or 4, little-endian for WAV, big-endian (2 only) for AIFF
        juce::uint32 value;
        const char* message;
    };
    // Non-capturing lambdas, so they convert to the Case function pointer; each ignores the format
    // it does not need.
    auto pcmWav = [](juce::AudioFormat& w, juce::AudioFormat&) { return encode(w, 2, 16); };
    auto floatWav = [](juce::AudioFormat& w, juce::AudioFormat&) { return encode(w, 2, 32); };
    auto extensibleWav = [](juce::AudioFormat& w, juce::AudioFormat&) { return encode(w, 2, 24, true); };
    auto pcmAiff = [](juce::AudioFormat&, juce::AudioFormat& a) { return encode(a, 2, 16); };
    // The offsets follow the standard chunk layouts. In 'fmt ' the format tag is at 8, channels at
    // 10, sample rate at 12, block align at 20 and bits at 22. In 'COMM' channels are at 8, sample
    // size at 14, and the sign and exponent of the extended-precision rate at 16. 0xfffffff0 Hz is
    // 4294967280 Hz, so only 'sample rate' is matched.
    const Case cases[] = {
        { "channels 0xFFFF", pcmWav, "fmt ", 10, 2, 0xffff, "65535 channels" },
        { "channels 0xCF02", floatWav, "fmt ", 10, 2, 0xcf02, "52994 channels" },
        { "channels 0x8402", extensibleWav, "fmt ", 10, 2, 0x8402, "33794 channels" },
        { "channels 0xD602", pcmWav, "fmt ", 10, 2, 0xd602, "54786 channels" },
        { "no channels", pcmWav, "fmt ", 10, 2, 0, "0 channels" },
        { "three channels", floatWav, "fmt ", 10, 2, 3, "3 channels" },
        { "12-bit samples", pcmWav, "fmt ", 22, 2, 12, "12 bits" },
        { "0-bit samples", floatWav, "fmt ", 22, 2, 0, "0 bits" },
        { "frame of 3 bytes", pcmWav, "fmt ", 20, 2, 3, "frames of 3 bytes" },
        { "frame of 65535 bytes", extensibleWav, "fmt ", 20, 2, 0xffff, "frames of 65535 bytes" },
        { "rate 0", floatWav, "fmt ", 12, 4, 0, "sample rate 0 Hz" },
        { "rate 4 GHz", pcmWav, "fmt ", 12, 4, 0xfffffff0u, "sample rate" },
        { "compressed format", pcmWav, "fmt ", 8, 2, 2, "neither PCM nor floating point" },
        { "AIFF channels 0xFFFF", pcmAiff, "COMM", 8, 2, 0xffff, "65535 channels" },
        { "AIFF 13-bit samples", pcmAiff, "COMM", 14, 2, 13, "13 bits" },
        { "AIFF rate exponent 0", pcmAiff, "COMM", 16, 2, 0, "sample rate 0 Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto bytes = c.base(wav, aiff);
        // This is an ASSERT: patching relative to -1 would change the wrong bytes and test
        // nothing.
        const auto at = chunkAt(bytes, c.chunk);
        ASSERT_GT(at, 0);
        // Only AIFF uses the 'COMM' tag, so it selects big-endian patching and an .aiff file name.
        const bool bigEndian = juce::String(c.chunk) == "COMM";
        if (c.bytes == 4)
            put32(bytes, at + c.offset, c.value);
        else
            put16(bytes, at + c.offset, c.value, bigEndian);
        const auto file = write(bytes, bigEndian ? "input.aiff" : "input.wav");

        LoadedAudio loaded;
        juce::String error;
        EXPECT_FALSE(readAudioFile(file, loaded, error));
        // The error must be one line that starts with 'cannot read ' and names the bad value:
        // 'channels 0xFFFF' must mention '65535 channels'.
        EXPECT_TRUE(error.startsWith("cannot read ") && error.contains(c.message)) << error;
        EXPECT_FALSE(error.containsChar('\n')) << error;

        std::ostringstream out, err;
        // The command gets the bare file name and the test folder. It must exit with 1, print
        // exactly the reader's message after 'tz5-render: ', and write no output file.
        EXPECT_EQ(runRenderCommand({ file.getFileName(), "-o", "out.wav" }, folder, out, err), 1);
        EXPECT_EQ(juce::String(err.str()).trimEnd(), "tz5-render: " + error);
        EXPECT_FALSE(folder.getChildFile("out.wav").exists());
    }
}

namespace
{
/** A WAV made of the given chunks, in order, behind the RIFF header. */
juce::MemoryBlock wavOfChunks(std::initializer_list<std::pair<const char*, juce::MemoryBlock>> chunks,
                              std::initializer_list<std::pair<const char*, juce::uint32>> declaredSizes = {})
{
    // The RIFF size is written as 0 and patched at the end, once the total length is known.
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    out.writeInt(0);
    out.write("WAVE", 4);
    for (const auto& [tag, body] : chunks)
    {
        // A declared size replaces the chunk's real length but not its body, so the header can
        // claim far more bytes than the file holds. No pad byte is written after a body of odd
        // length.
        auto size = (juce::uint32) body.getSize();
        for (const auto& [sizeTag, declared] : declaredSizes)
            if (std::strcmp(sizeTag, tag) == 0)
                size = declared;
        out.write(tag, 4);
        out.writeInt((int) size);
        out.write(body.getData(), body.getSize());
    }
    auto bytes = out.getMemoryBlock();
    // The RIFF size counts everything after its own 8 bytes. A 16-byte format chunk and 400 bytes
    // of data give 12 + 24 + 408 = 444 bytes in all, so 436 here.
    put32(bytes, 4, (juce::uint32) bytes.getSize() - 8);
    return bytes;
}

/** A format chunk: `format` 1 (PCM) or 3 (float), 48 kHz. */
juce::MemoryBlock formatChunk(int format, int channels, int bits)
{
    // A plain 16-byte format chunk without the extension size field, written little-endian: 2
    // channels of 16 bits give 192000 bytes per second and a block align of 4.
    juce::MemoryOutputStream out;
    out.writeShort((short) format);
    out.writeShort((short) channels);
    out.writeInt(48000);
    out.writeInt(48000 * channels * bits / 8);
    out.writeShort((short) (channels * bits / 8));
    out.writeShort((short) bits);
    return out.getMemoryBlock();
}

juce::MemoryBlock pcm16(int frames)
{
    // Zero-filled, 4 bytes per frame as stereo 16-bit: 100 frames are 400 bytes of silence.
    juce::MemoryBlock data((size_t) frames * 4, true);
    return data;
}
} // namespace

// Headers that sox and libsndfile refuse, and that a decoder would read as silence of no length:
// each is refused in one line, and the render with exit 1.
TEST_F(AudioFileTest, HeadersThatHideTheAudioAreRefusedWithOneLine)
{
    // wavOfChunks assembles each file, so chunk order and declared sizes can be set freely.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* message;
    } cases[] = {
        { "format chunk declaring 1 GB", wavOfChunks({ { "fmt ", formatChunk(1, 2, 16) }, { "data", pcm16(100) } }, { { "fmt ", 1u << 30 } }),
          "'fmt' chunk declares 1073741824 bytes" },
        { "chunk before the data declaring 4 GB", wavOfChunks({ { "fmt ", formatChunk(1, 2, 16) }, { "junk", juce::MemoryBlock(10, true) }, { "data", pcm16(100) } },
                                                              { { "junk", 0xfffffff0u } }),
          "'junk' chunk declares 4294967280 bytes" },
        { "data before format", wavOfChunks({ { "data", pcm16(100) }, { "fmt ", formatChunk(1, 2, 16) } }),
          "data chunk comes before its format chunk" },
        { "no data chunk", wavOfChunks({ { "fmt ", formatChunk(1, 2, 16) } }), "no data chunk" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto file = write(c.bytes);
        LoadedAudio loaded;
        juce::String error;
        EXPECT_FALSE(readAudioFile(file, loaded, error));
        // Only containment is checked here, not the 'cannot read ' prefix. The messages quote the
        // declared size; 1u << 30 is 1073741824.
        EXPECT_TRUE(error.contains(c.message)) << error;

        std::ostringstream out, err;
        EXPECT_EQ(runRenderCommand({ file.getFileName(), "-o", "out.wav" }, folder, out, err), 1);
        EXPECT_EQ(juce::String(err.str()).trimEnd(), "tz5-render: " + error);
    }
}

// 64-bit float WAV, which JUCE's decoder does not take, is read sample for sample (as float).
TEST_F(AudioFileTest, SixtyFourBitFloatWavIsRead)
{
    const auto audio = testTone(2, 777);
    // The samples are interleaved frame by frame, left then right, as 8-byte little-endian
    // doubles, to match the 64-bit float format chunk.
    juce::MemoryOutputStream samples;
    for (int n = 0; n < audio.getNumSamples(); ++n)
        for (int ch = 0; ch < 2; ++ch)
            samples.writeDouble((double) audio.getSample(ch, n));
    const auto file = write(wavOfChunks({ { "fmt ", formatChunk(3, 2, 64) }, { "data", samples.getMemoryBlock() } }));

    LoadedAudio loaded;
    juce::String error;
    ASSERT_TRUE(readAudioFile(file, loaded, error)) << error;
    EXPECT_EQ(loaded.sampleRate, 48000.0);
    ASSERT_EQ(loaded.samples.getNumChannels(), 2);
    ASSERT_EQ(loaded.samples.getNumSamples(), 777);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::memcmp(loaded.samples.getReadPointer(ch), audio.getReadPointer(ch), 777 * sizeof(float)), 0);
    // A clean file must also read without warnings.
    EXPECT_TRUE(loaded.warnings.isEmpty());
}

// The WAVs tz5-render writes: IEEE float with the 18-byte format chunk (its extension size 0)
// and a fact chunk holding the frame count, which sox and libsndfile expect of any format other
// than PCM; the samples read back exactly.
TEST_F(AudioFileTest, FloatWavCarriesTheFormatChunkReadersExpect)
{
    const auto audio = testTone(2, 1234);
    juce::String error;
    const auto file = folder.getChildFile("out.wav");
    ASSERT_TRUE(writeFloatWav(file, audio, 96000.0, error)) << error;

    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // Little-endian readers over the written bytes; going through uint8 keeps bytes above 0x7f
    // from sign-extending.
    auto u16 = [&](long at) { return (int) (juce::uint8) bytes[(size_t) at] | (int) (juce::uint8) bytes[(size_t) at + 1] << 8; };
    auto u32 = [&](long at) { return (juce::uint32) u16(at) | (juce::uint32) u16(at + 2) << 16; };
    const auto fmt = chunkAt(bytes, "fmt "), fact = chunkAt(bytes, "fact"), data = chunkAt(bytes, "data");
    ASSERT_EQ(fmt, 12) << "the format chunk comes first";
    EXPECT_EQ(u32(fmt + 4), 18u);
    EXPECT_EQ(u16(fmt + 8), 3) << "WAVE_FORMAT_IEEE_FLOAT";
    EXPECT_EQ(u16(fmt + 10), 2);
    EXPECT_EQ(u32(fmt + 12), 96000u);
    // The byte rate is the rate times 8 bytes per frame (2 channels of 4-byte floats), and 8 is
    // also the block align checked next.
    EXPECT_EQ(u32(fmt + 16), 96000u * 8u);
    EXPECT_EQ(u16(fmt + 20), 8);
    EXPECT_EQ(u16(fmt + 22), 32);
    // An 18-byte chunk is the 16 standard bytes plus this 2-byte extension size, which must be 0.
    EXPECT_EQ(u16(fmt + 24), 0) << "extension size";
    ASSERT_GT(fact, fmt);
    // The fact chunk holds one 4-byte field, the frame count.
    EXPECT_EQ(u32(fact + 4), 4u);
    EXPECT_EQ(u32(fact + 8), 1234u);
    ASSERT_GT(data, fact);
    EXPECT_EQ(u32(data + 4), 1234u * 8u);
    EXPECT_EQ(u32(4), (juce::uint32) bytes.getSize() - 8u) << "the RIFF size";
    // Nothing follows the data: the file ends after the data chunk's 8-byte header and 1234 frames
    // of 8 bytes, which is 9872 bytes.
    EXPECT_EQ(bytes.getSize(), (size_t) data + 8 + 1234 * 8);

    LoadedAudio loaded;
    ASSERT_TRUE(readAudioFile(file, loaded, error)) << error;
    EXPECT_EQ(loaded.sampleRate, 96000.0);
    ASSERT_EQ(loaded.samples.getNumSamples(), 1234);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::memcmp(loaded.samples.getReadPointer(ch), audio.getReadPointer(ch), 1234 * sizeof(float)), 0);
}

// Mutated WAV and AIFF files (flipped bits, header fields set to extremes, cut off, padded):
// reading never crashes (this suite runs under AddressSanitizer), and what it accepts is audio
// the reverb takes.
TEST(AudioFileFuzz, MutatedHeadersAreReadOrRefusedNeverCrash)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::MemoryOutputStream doubles;
    for (int n = 0; n < 300; ++n)
        doubles.writeDouble(0.25 * std::sin(0.05 * n));
    // Eight starting files: WAV and AIFF, mono and stereo, 8 to 32 bits, the extensible format
    // chunk, and a hand-built mono 64-bit float WAV. iteration % 8 cycles through them, so each
    // gets 150 of the 1200 mutations.
    const juce::MemoryBlock bases[] = { encode(wav, 1, 16), encode(wav, 2, 32), encode(wav, 2, 24, true),
                                        encode(wav, 1, 8), encode(aiff, 2, 16), encode(aiff, 1, 24),
                                        encode(aiff, 2, 8),
                                        wavOfChunks({ { "fmt ", formatChunk(3, 1, 64) }, { "data", doubles.getMemoryBlock() } }) };
    // Values at and around the sign and width limits of 8-, 16- and 32-bit fields.
    const juce::uint32 extremes[] = { 0, 1, 2, 3, 0x7f, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000u, 0xffffffffu };
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("tz5-audio-file-fuzz", ".wav", false);
    // The fixed seed makes every run apply the same mutations, so a failing iteration number can
    // be reproduced.
    juce::Random random(2026);
    int accepted = 0, refused = 0;
    for (int iteration = 0; iteration < 1200; ++iteration)
    {
        auto bytes = bases[iteration % (int) std::size(bases)];
        // Mutations aim at the first 96 bytes, where the chunk headers lie, or at the whole file
        // when it is shorter.
        const int headerBytes = juce::jmin(96, (int) bytes.getSize());
        switch (random.nextInt(4))
        {
            case 0: // flipped bits in the header
                // Flips 1 to 4 bits; the same bit can be picked twice and flip back.
                for (int n = 1 + random.nextInt(4); --n >= 0;)
                    bytes[(size_t) random.nextInt(headerBytes)] ^= (char) (1 << random.nextInt(8));
                break;
            case 1: // a 16- or 32-bit field set to an extreme
            {
                // The position is at most headerBytes - 5, so a 4-byte write stays inside the
                // header region.
                const auto at = (long) random.nextInt(headerBytes - 4);
                const auto value = extremes[random.nextInt((int) std::size(extremes))];
                if (random.nextBool())
                    put32(bytes, at, value);
                else
                    put16(bytes, at, value & 0xffff, random.nextBool());
                break;
            }
            case 2: // cut off anywhere
                // The new length is anything from 0 to one byte short of the original, so an empty
                // file is possible.
                bytes.setSize((size_t) random.nextInt((int) bytes.getSize()));
                break;
            default: // padded with noise, and a header byte changed
            {
                const auto size = bytes.getSize();
                // Adds 1 to 300 bytes of random data at the end, then sets one random header byte.
                bytes.setSize(size + (size_t) random.nextInt(300) + 1, true);
                for (auto i = size; i < bytes.getSize(); ++i)
                    bytes[i] = (char) random.nextInt(256);
                bytes[(size_t) random.nextInt(headerBytes)] = (char) random.nextInt(256);
                break;
            }
        }
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

        LoadedAudio loaded;
        juce::String error;
        // Whatever readInputAudio accepts must have 1 or 2 channels and a rate from 8 kHz to 384
        // kHz. Whatever it refuses must come with a non-empty one-line message.
        if (readInputAudio(file, loaded, error))
        {
            ++accepted;
            ASSERT_TRUE(loaded.samples.getNumChannels() == 1 || loaded.samples.getNumChannels() == 2) << iteration;
            ASSERT_TRUE(loaded.sampleRate >= 8000.0 && loaded.sampleRate <= 384000.0) << iteration;
        }
        else
        {
            ++refused;
            ASSERT_TRUE(error.isNotEmpty() && ! error.containsChar('\n')) << iteration << ": " << error;
        }
    }
    file.deleteFile();
    // Both counts above 100 show that the mutations reach both outcomes.
    EXPECT_GT(accepted, 100) << "mutations that leave the audio readable are read";
    EXPECT_GT(refused, 100);
    // Records the accepted count as a property in gtest's XML report.
    RecordProperty("accepted", accepted);
}
