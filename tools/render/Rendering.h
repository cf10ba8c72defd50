#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

// Runs audio through a processor the way a host plays a file: layout and rate first, then
// prepareToPlay, then processBlock on consecutive blocks, then silence for the tail.

/** Gives the processor the mono or stereo layout that matches the channel count. False when the
    processor refuses it (any other count is refused). Call before prepareToPlay. */
bool prepareLayoutForChannels(juce::AudioProcessor& processor, int numChannels);

/** The sample rates the renderer runs the processor at, in hertz: an input file's, and --rate's. */
constexpr double minimumSampleRate = 8000.0, maximumSampleRate = 384000.0;

struct TailRule
{
    /** Fixed length after the input, in seconds; none: until the output has died away. */
    std::optional<double> fixedSeconds;
    /** How long the processor may stay silent after its input before its response begins (its
        pre-delay and slowest path, in seconds): an automatic tail runs at least this long plus
        one silence window after the input, so the response has begun before silence ends it. */
    double latestOnsetSeconds = 0.0;

    static constexpr double maximumAutomaticSeconds = 20.0;
    static constexpr double silenceWindowSeconds = 0.1;
    /** What an automatic tail keeps: everything that peaks above this. */
    static constexpr float silenceThresholdDb = -90.0f;
    /** It stops once the last silence window peaks this far below that: a modulated tail swells
        again by up to 3.5 dB after a dip (the factory presets' long tails), and such a swell
        must not rise above silenceThresholdDb after the end. */
    static constexpr float swellMarginDb = 6.0f;
    static constexpr float stopBelowDb = silenceThresholdDb - swellMarginDb;
};

/** A parameter change during playback, made the way a host's automation makes it: setValue on the
    parameter just before a block. */
struct ScheduledChange
{
    juce::int64 sample;                        // taken by the first block that starts at or after it
    juce::AudioProcessorParameter* parameter;
    float value;                               // normalised, 0..1
};

/** Called after every block with the samples rendered so far and the most there can be. */
using RenderProgress = std::function<void(juce::int64 done, juce::int64 total)>;

/** Prepares the processor (rate, block size), plays `input` through it in blocks of `blockSize`
    samples and continues with silence as the tail rule says, making the scheduled changes (sorted
    by sample) on the way. The layout must already match the input's channel count. Returns the
    output: the input's length plus the tail. */
juce::AudioBuffer<float> renderThroughProcessor(juce::AudioProcessor& processor,
                                                const juce::AudioBuffer<float>& input,
                                                double sampleRate,
                                                int blockSize,
                                                const TailRule& tail,
                                                const RenderProgress& progress = {},
                                                const std::vector<ScheduledChange>& changes = {});

/** Peak magnitude over all channels of the `windowLength` samples that end at `end`. */
float peakOfWindowEndingAt(const juce::AudioBuffer<float>& audio, int end, int windowLength);
