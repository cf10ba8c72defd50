#pragma once

#include "framework/dsp/AllpassFilterDelay.h"
#include "framework/dsp/InterpolatedDelay.h"
#include "framework/dsp/OnePole.h"
#include "framework/dsp/ReverbBase.h"
#include "framework/dsp/SineLFO.h"
#include "product/PlateTuning.h"

#include <array>

/** One stereo plate reverb after Dattorro (1997): mono input, pre-delay, bandwidth filter and
    four input diffusers into one recirculating tank of modulated all-passes, delay lines,
    damping and a high-pass; fourteen taps inside the tank make the left and right outputs.

    Not thread-safe: setters on the audio thread or while audio is stopped. Buffers are sized in
    setSampleRate(); processStereo() never allocates.
*/
class VantrelPlateReverb : public vantrel::ReverbBase
{
public:
    VantrelPlateReverb();
    ~VantrelPlateReverb() override = default;

    /** Processes a stereo block in place (any length). */
    void processStereo(float* left, float* right, int numSamples) override;

    /** Re-derives every rate-dependent value, sizes the buffers and clears the lines. */
    void setSampleRate(double newSampleRate) override;

    /** Pre-delay in ms (0 to 500), applied at once without a ramp. */
    void setPreDelay(float milliseconds) override;
    /** Input filter coefficient (not hertz); stable for |c| < 1. */
    void setBandwidth(float coefficient) override;
    /** Damping argument d; both damping filters get d². */
    void setDamping(float value) override;
    /** Modulation depth of the tank all-passes in ms; used from the next sample on. */
    void setModulation(double milliseconds) override;
    /** Clears lines, filters and the oscillator phase; the high-pass state and the feedback
        sample survive, so a faint residue may follow. */
    void reset() override;

    /** Modulation rate in Hz; reaches the oscillator at the next setSampleRate(). */
    void setLfoRate(float hertz) noexcept { lfoRate = hertz; }
    /** Scale of every output tap. */
    void setTapGain(float gain) noexcept { tapGain = gain; }

    /** Processes up to four plates over one chunk each, in place: plates[k] takes lengths[k]
        samples of left[k] and right[k], at most its getChunkLength(). Their recursive filters run
        side by side in vector lanes; every plate gives exactly what it gives alone. */
    static void processChunks(VantrelPlateReverb* const* plates, float* const* left, float* const* right,
                              const int* lengths, int numPlates) noexcept;

    /** Longest chunk processChunks() takes, set by the sample rate. */
    int getChunkLength() const noexcept { return chunkLength; }

    float getBandwidthCoefficient() const noexcept { return bandwidthFilter.coefficient; }
    float getDampingCoefficient() const noexcept { return damping1.coefficient; }
    float getTapGain() const noexcept { return tapGain; }

private:
    using Line = plateTuning::Line;

    /** An output tap with its read offset worked out for the current sample rate. */
    struct TapReader
    {
        Line line;
        int samplesBack;
        float fraction;
        bool subtract;
    };

    static constexpr int maxChunkLength = 256;
    static constexpr int tapsPerSide = plateTuning::tapsPerSide;

    vantrel::InterpolatedDelay& line(Line which) noexcept;
    void prepareTaps();
    // The network over one chunk, in the parts between its recursive filters (see processChunks()).
    void chunkInput(const float* left, const float* right, int numSamples) noexcept;
    void chunkTankHalf1(int numSamples) noexcept;
    void chunkTankHalf2(int numSamples) noexcept;
    void chunkOutput(float* left, float* right, int numSamples) noexcept;

    float lfoRate = 0.8f;
    double modulationDepth = 0.0;
    float tapGain = 0.6f;
    float feedback = 0.0f; // last output of tankDelay4
    vantrel::SineLFO lfo;
    vantrel::InterpolatedDelay preDelay;
    vantrel::OnePole bandwidthFilter { 0.99f };
    vantrel::OnePole damping1 { 0.8f };
    vantrel::OnePole damping2 { 0.8f };
    vantrel::OnePole highPass; // low-pass whose output is subtracted; coefficient set per rate
    vantrel::InterpolatedDelay tankDelay1, tankDelay2, tankDelay3, tankDelay4;
    vantrel::AllpassFilterDelay inputDiffuser1, inputDiffuser2, inputDiffuser3, inputDiffuser4;
    vantrel::AllpassFilterDelay tankDiffuser1, tankDiffuser2;
    vantrel::AllpassFilterDelay modulatedDiffuser1, modulatedDiffuser2;

    // Derived in setSampleRate(). The network runs stage by stage over chunks short enough that
    // no stage reads what the same chunk writes out of order: no longer than the last tank delay
    // (whose output feeds back to the tank's input) and than what keeps every tap's slots intact.
    std::array<std::array<TapReader, tapsPerSide>, 2> tapReaders {};
    int chunkLength = 1;

    alignas(16) float bufferA[maxChunkLength] {};
    alignas(16) float bufferB[maxChunkLength] {};
    alignas(16) float tankEnd[maxChunkLength] {};   // output of tankDelay4 for the chunk
    alignas(16) float perSample[maxChunkLength] {}; // decay, then the modulation in ms
};
