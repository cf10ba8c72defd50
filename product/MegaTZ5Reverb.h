#pragma once

#include "framework/dsp/LadderFilterLanes.h"
#include "framework/dsp/ReverbBase.h"
#include "product/VantrelPlateReverb.h"

/** The reverb the plug-in hears: band-limited input into four plate networks (an early path of
    two plates in series, a main plate and a longer one), their wet sum high-passed and mixed
    with the dry input by the dry/wet and width law.

    Threads: every call on the audio thread, or while audio is stopped (the processor hands
    parameter changes over at block start). No locks, no allocation outside setSampleRate().
*/
class MegaTZ5Reverb : public vantrel::ReverbBase
{
public:
    MegaTZ5Reverb();
    ~MegaTZ5Reverb() override = default;

    /** Processes a stereo block in place; blocks longer than the internal buses are processed
        in successive slices. Non-finite input samples are replaced by 0 (in place), so one bad
        sample from the host cannot poison the feedback loops. */
    void processStereo(float* left, float* right, int numSamples) override;

    /** Prepares for a rate in Hz: ramps, plates, filters, and the bandwidth and damping
        coefficients recomputed for the new rate. Allocates; not on the audio path while audio
        runs. A rate that is not a finite number in (0, 768000] is ignored. */
    void setSampleRate(double newSampleRate) override;

    /** "predelay": 0 to 300 ms. */
    void setPreDelay(float milliseconds) override;
    /** "band": input bandwidth, 1000 to 21000 Hz. */
    void setBandwidth(float hertz) override;
    /** "size": 0.1 to 1. */
    void setSize(float value) override;
    /** "damp": 1500 to 15000 Hz. */
    void setDamping(float hertz) override;
    /** "mix": 0 (dry) to 1 (wet). */
    void setMix(float value) override;
    /** "mod": modulation depth, 0 to 2 ms. */
    void setModulation(double milliseconds) override;
    /** "width": 0 to 1. */
    void setWidth(float value) override;
    /** Clears the four plates (the filters are cleared by setSampleRate()). */
    void reset() override;

    /** "earlySize": 0.1 to 0.5, the early plate's decay. */
    void setEarlySize(float value);
    /** "earlyLevel": 0 to 1.5, gain of the early path from the next block on, unsmoothed. */
    void setEarlyLevel(float value);

    enum class Plate { early, chained, longer, main };
    /** One of the four plate networks, for inspection. */
    const VantrelPlateReverb& getPlate(Plate which) const noexcept;

    /** Longest slice processed at once; longer blocks are cut into slices of this length. */
    static constexpr int maxSliceLength = 4096;

private:
    using Bus = float[2][maxSliceLength];

    // Longest chunk a slice is cut into. The filters' chains overlap on all but the first two and
    // last two chunks of a slice; shorter chunks overlap more, but cost the plates more per chunk.
    static constexpr int longestChunk = 128;

    void processSlice(float* left, float* right, int numSamples);
    int chunkLength() const noexcept;
    void fillPlateBuses(int start, int length) noexcept;
    void sumWet(int start, int length) noexcept;
    void processPlates(int start, int length, int chainedStart, int chainedLength) noexcept;
    void applyBandwidth();
    void applyDamping();

    vantrel::LadderFilterLanes inputFilters; // high-pass (lanes 0, 1), then low-pass (lanes 2, 3)
    vantrel::LadderFilterLanes outputFilter; // high-pass on the summed wet signal (lanes 0, 1)
    Bus mixBus {};   // copy of the input, later the summed wet signal
    Bus mainBus {};
    Bus earlyBus {}; // input × earlyLevel through earlyPlate, then chainedPlate
    Bus longBus {};
    VantrelPlateReverb earlyPlate;
    VantrelPlateReverb mainPlate;
    VantrelPlateReverb chainedPlate;
    VantrelPlateReverb longPlate;
    float earlyLevel = 0.5f;
    // Last values given to setBandwidth()/setDamping(), so a new sample rate recomputes the plate
    // coefficients from them instead of keeping those of the old rate.
    float bandwidthHertz = 0.0f;
    float dampingHertz = 0.0f;
    bool bandwidthSet = false;
    bool dampingSet = false;
};
