/*
 * Plays a buffer through a juce::AudioProcessor in the order a host uses. First comes a mono or
 * stereo bus layout, then rate and block size, prepareToPlay, processBlock on consecutive blocks
 * and releaseResources. renderThroughProcessor allocates room for the longest tail, processes the
 * copied input in place and makes the scheduled parameter changes before the block that reaches
 * them. With an automatic tail it stops at the first block end where peakOfWindowEndingAt finds
 * the last window quiet.
 */
#include "tools/render/Rendering.h"

#include <cmath>

bool prepareLayoutForChannels(juce::AudioProcessor& processor, int numChannels)
{
    // Other channel counts are refused before the processor is asked.
    if (numChannels != 1 && numChannels != 2)
        return false;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return processor.setBusesLayout(layout);
}

float peakOfWindowEndingAt(const juce::AudioBuffer<float>& audio, int end, int windowLength)
{
    // The window is clipped at the buffer's start: end 50 with a 4410-sample window reads samples
    // 0..49, and end 0 gives 0.
    const int start = juce::jmax(0, end - windowLength);
    return end > start ? audio.getMagnitude(start, end - start) : 0.0f;
}

juce::AudioBuffer<float> renderThroughProcessor(juce::AudioProcessor& processor,
                                                const juce::AudioBuffer<float>& input,
                                                double sampleRate,
                                                int blockSize,
                                                const TailRule& tail,
                                                const RenderProgress& progress,
                                                const std::vector<ScheduledChange>& changes)
{
    const int numChannels = input.getNumChannels();
    const int inputLength = input.getNumSamples();
    const bool automaticTail = ! tail.fixedSeconds.has_value();
    // An automatic tail reserves the full 20 s, 960000 samples at 48 kHz, and the buffer is
    // trimmed to what was rendered; a fixed tail of 0 keeps the input's length.
    const int tailLength = (int) std::llround(sampleRate * (automaticTail ? TailRule::maximumAutomaticSeconds
                                                                          : *tail.fixedSeconds));
    const int totalLength = inputLength + tailLength;

    // The whole output lives in one buffer; the input is copied in and processed in place, and
    // the tail part starts as silence.
    juce::AudioBuffer<float> output(numChannels, totalLength);
    // The clear makes the part after the input silence, which is fed to the processor as its tail
    // input.
    output.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        output.copyFrom(ch, 0, input, ch, 0, inputLength);

    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    // At 48 kHz with a 48000-sample input and a 0.05 s onset this gives a 4800-sample window and
    // earliestEnd 48000 + 2400 + 4800 = 55200. stopBelow is -96 dB, about 1.6e-5.
    const int silenceWindow = juce::jmax(1, (int) std::llround(sampleRate * TailRule::silenceWindowSeconds));
    const juce::int64 earliestEnd = inputLength + std::llround(sampleRate * tail.latestOnsetSeconds) + silenceWindow;
    const float stopBelow = juce::Decibels::decibelsToGain(TailRule::stopBelowDb, -1000.0f);

    juce::MidiBuffer midi;
    int done = 0;
    size_t nextChange = 0;
    while (done < totalLength)
    {
        // Changes at or before the current position are applied before the block. One at sample
        // 1000 with 512-sample blocks is taken before the block starting at 1024. The list must be
        // sorted, because the loop stops at the first change still ahead.
        for (; nextChange < changes.size() && changes[nextChange].sample <= done; ++nextChange)
            changes[nextChange].parameter->setValue(changes[nextChange].value);

        const int n = juce::jmin(blockSize, totalLength - done);
        // This buffer refers to the output's memory at offset `done`, so processBlock writes its
        // result straight into the output.
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), numChannels, done, n);
        processor.processBlock(block, midi);
        // Cleared so that nothing a processor may have put into the MIDI buffer reaches the next
        // block.
        midi.clear();
        done += n;

        if (progress)
            progress(done, totalLength);

        // Silence is only tested at block ends, so the automatic tail ends on a block boundary.
        if (automaticTail && done >= earliestEnd && peakOfWindowEndingAt(output, done, silenceWindow) < stopBelow)
            break;
    }

    processor.releaseResources();
    // Keeps the existing samples and trims the unused part of the reserved tail.
    output.setSize(numChannels, done, true);
    return output;
}
