/*
 * Stores one slot's sample in the state tree as a base-64 WAV file and reads it back. createXml
 * renders the buffer through JUCE's WAV writer and puts the file name, loop points and length
 * beside it as attributes. readXml decodes the text with SectionText::decodeBase64. loadWav passes
 * the bytes to JUCE's reader only after hasSafeWavLayout has walked every chunk, then bounds
 * length and loop points by framesPresent. Listeners are told after a load has either emptied the
 * slot or tried the decoded bytes.
 */
#include "framework/state/SampleSlot.h"

#include "framework/state/SectionText.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vantrel
{

namespace
{
    const juce::Identifier fileNameAttribute("FileName");
    const juce::Identifier loopStartAttribute("LoopStart");
    const juce::Identifier loopEndAttribute("LoopEnd");
    const juce::Identifier lengthAttribute("Length");
    const juce::Identifier audioBufferAttribute("AudioBuffer");

    // These read the fixed-width little-endian fields that RIFF uses; every caller first checks
    // that the bytes read lie inside the data.
    juce::uint32 readLittleEndian32(const juce::uint8* p) { return juce::ByteOrder::littleEndianInt(p); }
    int readLittleEndian16(const juce::uint8* p)          { return (int) juce::ByteOrder::littleEndianShort(p); }
    bool isTag(const juce::uint8* p, const char* tag)     { return std::memcmp(p, tag, 4) == 0; }

    // chunk points past the 8-byte chunk header, at the format fields: the channel count at offset
    // 2, the sample rate at 4 and bits per sample at 14, so 16 bytes are needed to reach them all.
    bool isUsableFormatChunk(const juce::uint8* chunk, juce::uint32 chunkLength)
    {
        if (chunkLength < 16)
            return false;

        const auto channels = readLittleEndian16(chunk + 2);
        // Read as signed, so a stored rate above INT_MAX comes out negative and fails the rate > 0
        // test.
        const auto rate = (juce::int32) readLittleEndian32(chunk + 4);
        const auto bits = readLittleEndian16(chunk + 14);

        return channels >= 1 && channels <= SampleSlot::maxWavChannels && rate > 0
            && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    }

    // An "adtl" list is walked by JUCE's reader until its end; sub-chunks that do not tile the
    // list exactly leave that walk stuck at the end of the data for ever.
    bool isWellFormedLabelList(const juce::uint8* list, juce::uint32 listLength)
    {
        // Sub-chunks start at offset 4 and consist of 8-byte headers and padded bodies, so their
        // total is always even and an odd length can never be tiled exactly.
        if ((listLength & 1) != 0)
            return false;

        // list points at the chunk's data, whose first four bytes are the "adtl" type; sub-chunks
        // follow it.
        std::size_t pos = 4;

        while (pos < listLength)
        {
            if (listLength - pos < 8)
                return false;

            const auto subLength = (std::size_t) readLittleEndian32(list + pos + 4);
            pos += 8;

            const auto padded = subLength + (subLength & 1);

            // Compared against the bytes left instead of added to pos, so a huge subLength cannot
            // wrap. Example: a listLength of 18 holding one sub-chunk of length 5 pads it to 6,
            // which ends at 4 + 8 + 6 = 18.
            if (padded > listLength - pos)
                return false;

            pos += padded;
        }

        return true;
    }

    // JUCE's WAV reader trusts the chunk sizes it finds: it allocates them, and on some chunk
    // layouts loops for ever. Only bytes whose every chunk lies inside the data, with one usable
    // format chunk at least, are handed to it.
    bool hasSafeWavLayout(const juce::MemoryBlock& wav)
    {
        const auto* bytes = static_cast<const juce::uint8*>(wav.getData());
        const auto size = wav.getSize();

        if (size < 12 || ! isTag(bytes, "RIFF") || ! isTag(bytes + 8, "WAVE"))
            return false;

        bool hasFormat = false;
        std::size_t pos = 12;

        // Each pass reads one 8-byte chunk header; fewer than 8 trailing bytes are ignored.
        while (size - pos >= 8)
        {
            const auto* chunk = bytes + pos;
            const auto chunkLength = readLittleEndian32(chunk + 4);
            pos += 8;

            // Comparing with size - pos, never adding to pos, keeps a length near 4 GiB from
            // wrapping.
            if (chunkLength > size - pos)
                return false;

            if (isTag(chunk, "fmt "))
            {
                if (! isUsableFormatChunk(chunk + 8, chunkLength))
                    return false;

                hasFormat = true;
            }
            else if (isTag(chunk, "LIST") && chunkLength >= 4 && isTag(chunk + 8, "adtl"))
            {
                if (! isWellFormedLabelList(chunk + 8, chunkLength))
                    return false;
            }

            // Chunk bodies are padded to an even length.
            pos += (std::size_t) chunkLength + (chunkLength & 1);

            // An odd last chunk whose pad byte is absent leaves pos one past size; stopping here
            // keeps size - pos from wrapping in the loop test.
            if (pos >= size)
                break;
        }

        return hasFormat;
    }

    std::unique_ptr<juce::AudioFormatReader> openWav(const juce::MemoryBlock& wav)
    {
        if (! hasSafeWavLayout(wav))
            return {};

        // With keepInternalCopy false the stream reads wav's bytes in place, so wav must outlive
        // the reader; true lets JUCE delete the stream if opening fails.
        std::unique_ptr<juce::AudioFormatReader> reader(
            juce::WavAudioFormat().createReaderFor(new juce::MemoryInputStream(wav, false), true));

        // The reported header values are checked again because framesPresent divides by the frame
        // size and loadWav allocates length frames.
        if (reader == nullptr || reader->sampleRate <= 0 || reader->numChannels == 0
            || reader->lengthInSamples <= 0 || reader->bitsPerSample > 32)
            return {};

        return reader;
    }

    // Frames the WAV really holds: the smaller of what its header claims and what its bytes
    // can carry.
    int framesPresent(const juce::AudioFormatReader& reader, const juce::MemoryBlock& wav)
    {
        // Example: 2 channels of 24 bits make 6-byte frames, so a 600,000-byte file carries at
        // most 100,000 frames whatever lengthInSamples claims; header bytes count too, so this is
        // only an upper bound.
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;
        const auto byBytes = bytesPerFrame > 0 ? (juce::int64) wav.getSize() / bytesPerFrame : 0;
        // maxLength, 16,777,216 frames, caps the allocation even when both other figures are
        // larger.
        return (int) juce::jmin(reader.lengthInSamples, byBytes, (juce::int64) SampleSlot::maxLength);
    }
}

SampleSlot::SampleSlot(const juce::String& slotName) : name(slotName) {}

void SampleSlot::setSample(std::unique_ptr<juce::AudioBuffer<float>> newBuffer, double newSampleRate,
                            const juce::String& newFileName)
{
    buffer = std::move(newBuffer);
    sampleRate = newSampleRate;
    fileName = newFileName;
    // A null buffer gives a length of 0 and a loopEnd of 0.
    length = buffer != nullptr ? buffer->getNumSamples() : 0;
    loopStart = 0;
    loopEnd = juce::jmax(0, length - 1);
}

std::unique_ptr<juce::XmlElement> SampleSlot::createXml() const
{
    if (buffer == nullptr || buffer->getNumChannels() <= 0)
        return {};

    juce::MemoryBlock wav;

    {
        auto* stream = new juce::MemoryOutputStream(wav, false);
        // Once created, the writer holds stream; it is deleted here only when creation fails.
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
            stream, sampleRate, (unsigned int) buffer->getNumChannels(), 32, {}, 0));

        if (writer == nullptr)
        {
            delete stream;
            return {};
        }

        writer->writeFromAudioSampleBuffer(*buffer, 0, buffer->getNumSamples());
    } // the writer completes the header when it is deleted

    auto element = std::make_unique<juce::XmlElement>(name);
    element->setAttribute(fileNameAttribute, fileName);
    element->setAttribute(loopStartAttribute, loopStart);
    element->setAttribute(loopEndAttribute, loopEnd);
    element->setAttribute(lengthAttribute, length);
    element->setAttribute(audioBufferAttribute, wav.toBase64Encoding());
    return element;
}

void SampleSlot::readXml(const juce::XmlElement* element)
{
    if (element == nullptr)
    {
        buffer.reset();
    }
    else
    {
        juce::MemoryBlock wav;

        // Text that fails to decode returns before anything changes and before listeners are
        // called, so the slot keeps its sample.
        if (! SectionText::decodeBase64(element->getStringAttribute(audioBufferAttribute), wav))
            return;

        // The slot is emptied first, so if loadWav refuses the bytes the buffer stays null and
        // listeners still hear of it.
        buffer.reset();
        loadWav(*element, wav);
    }

    listeners.call([this](Listener& l) { l.sampleChanged(*this); });
}

void SampleSlot::loadWav(const juce::XmlElement& element, const juce::MemoryBlock& wav)
{
    const auto reader = openWav(wav);

    if (reader == nullptr)
        return;

    // The stored Length attribute is clamped to what the WAV holds, and a missing one gives 0.
    // Example: a Length of 50,000 with 40,000 frames present gives 40,000.
    length = juce::jlimit(0, framesPresent(*reader, wav),
                           SectionText::readIntAttribute(element, lengthAttribute, 0));
    fileName = element.getStringAttribute(fileNameAttribute);

    // Loop points index the buffer, so they stay inside it whatever the tree says.
    const auto lastSample = juce::jmax(0, length - 1);
    loopStart = juce::jlimit(0, lastSample, SectionText::readIntAttribute(element, loopStartAttribute, 0));
    // When length is 0 both loop points end at 0, including the -1 default.
    loopEnd = juce::jlimit(0, lastSample, SectionText::readIntAttribute(element, loopEndAttribute, length - 1));
    sampleRate = reader->sampleRate;

    // The buffer always has two channels whatever the file declares; clearing it first leaves
    // silent anything the read does not fill.
    buffer = std::make_unique<juce::AudioBuffer<float>>(2, length);
    buffer->clear();

    if (length > 0)
        reader->read(buffer.get(), 0, length, 0, true, true);
}

} // namespace vantrel
