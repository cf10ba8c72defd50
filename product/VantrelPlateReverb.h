#pragma once

#include "product/PlateNetwork.h"

#include <array>

/** The plate network (PlateNetwork) run stage by stage over chunks of samples: mono input into
    the tank, fourteen taps inside the tank make the left and right outputs.

    Not thread-safe: setters on the audio thread or while audio is stopped. Buffers are sized in
    setSampleRate(); processStereo() never allocates.
*/
class VantrelPlateReverb : public PlateNetwork
{
public:
    VantrelPlateReverb();
    ~VantrelPlateReverb() override = default;

    /** Processes a stereo block in place (any length). */
    void processStereo(float* left, float* right, int numSamples) override;

    /** Re-derives every rate-dependent value, sizes the buffers, clears the lines and works
        out where the output taps read. */
    void setSampleRate(double newSampleRate) override;

    /** Processes up to four plates over one chunk each, in place: plates[k] takes lengths[k]
        samples of left[k] and right[k], at most its getChunkLength(). Their recursive filters run
        side by side in vector lanes; every plate gives exactly what it gives alone. */
    static void processChunks(VantrelPlateReverb* const* plates, float* const* left, float* const* right,
                              const int* lengths, int numPlates) noexcept;

    /** Longest chunk processChunks() takes, set by the sample rate. */
    int getChunkLength() const noexcept { return chunkLength; }

    /** The plate's output for its next numSamples samples, mixed in place over left and right
        (the dry signal of its mix: their input, or silence where outputLeavesInputOut()) before
        processChunks() takes their input. At most getOutputAheadLimit() samples; the next
        processChunks() must take numSamples samples and then gives no output of its own. */
    void outputAhead(float* left, float* right, int numSamples) noexcept;

    /** Longest stretch outputAhead() takes: one sample less than the shortest tap reaches back,
        so every tap reads what the lines hold already. */
    int getOutputAheadLimit() const noexcept { return outputAheadLimit; }

    /** Whether the plate's output leaves its input out: its dry gain is 0 and stays there. Then
        outputAhead() may mix over silence in place of the input, which changes nothing but the
        sign of a zero, and the output is known before the input is. */
    bool outputLeavesInputOut() const noexcept { return dryGain.target == 0.0f && ! dryGain.isRamping(); }

private:
    /** An output tap with its read offset worked out for the current sample rate. */
    struct TapReader
    {
        Line line;
        int samplesBack;
        float fraction;
        bool subtract;
    };
    using SideTaps = vantrel::InterpolatedDelay::PreparedTaps<plateTuning::tapsPerSide>;

    static constexpr int maxChunkLength = 256;
    static constexpr int tapsPerSide = plateTuning::tapsPerSide;

    void prepareTaps();
    /** The taps' sums made ready for the current tap gain. */
    void prepareTapSums() noexcept;
    // The network over one chunk, in the parts between its recursive filters (see processChunks()).
    void chunkInput(const float* left, const float* right, int numSamples) noexcept;
    void chunkTankHalf1(int numSamples) noexcept;
    void chunkTankHalf2(int numSamples) noexcept;
    void chunkOutput(float* left, float* right, int numSamples) noexcept;
    void mixTaps(float* left, float* right, int numSamples, bool ahead) noexcept;
    void modulatedAllpass(vantrel::AllpassFilterDelay& allpass, Line which, const float* input, float* output,
                          int numSamples) noexcept;

    // Derived in setSampleRate(). The network runs stage by stage over chunks short enough that
    // no stage reads what the same chunk writes out of order: no longer than the last tank delay
    // (whose output feeds back to the tank's input) and than what keeps every tap's slots intact.
    std::array<std::array<TapReader, tapsPerSide>, 2> tapReaders {};
    std::array<SideTaps, 2> sideTaps {};
    float preparedTapGain = 0.0f; // the tap gain sideTaps hold
    int chunkLength = 1;
    int outputAheadLimit = 0;
    bool outputGivenAhead = false; // outputAhead() gave the output of the chunk processChunks() takes next

    alignas(16) float bufferA[maxChunkLength] {};
    alignas(16) float bufferB[maxChunkLength] {};
    alignas(16) float tankEnd[maxChunkLength] {};   // output of tankDelay4 for the chunk
    alignas(16) float perSample[maxChunkLength] {}; // decay, then the modulation in ms
    bool modulated = true; // whether perSample holds the chunk's modulation (else it is 0 throughout)
};
