#pragma once

#include "framework/dsp/LadderFilterLanes.h"
#include "framework/dsp/SilenceGate.h"
#include "product/FourPlateEngine.h"
#include "product/VantrelPlateReverb.h"

/** The reverb engine: band-limited input into four plate networks (an early path of two plates
    in series, a main plate and a longer one), their wet sum high-passed and mixed with the dry
    input by the dry/wet and width law. The plates run side by side in vector lanes, and the
    filters' chains overlap (see processWetSlice()). The plug-in hears it through HostRateReverb,
    which runs it at 44.1 or 48 kHz when the host runs at two or four times those rates.

    Threads: every call on the audio thread, or while audio is stopped (the processor hands
    parameter changes over at block start). No locks, no allocation outside setSampleRate().
*/
class MegaTZ5Reverb : public FourPlateEngine<VantrelPlateReverb>
{
public:
    MegaTZ5Reverb();
    ~MegaTZ5Reverb() override = default;

    /** Prepares for a rate in Hz: ramps, plates, filters, and the bandwidth and damping
        coefficients recomputed for the new rate. Allocates; not on the audio path while audio
        runs. A rate that is not a finite number in (0, 768000] is ignored. */
    void setSampleRate(double newSampleRate) override;

    /** Clears the four plates and wakes the engine (the filters are cleared by setSampleRate()). */
    void reset() override;

    /** Whether the engine sleeps: its input and its wet output stayed at or below the floor
        (vantrel::SilenceGate) for as long as the longest path takes to empty, so its state was
        cleared and its wet output is silent, at no cost, until an input block rises above the
        floor. The dry signal and the output law go on; parameter changes are taken as always, and
        the oscillators and ramps move on while it sleeps, so it wakes where it would have been. */
    bool isAsleep() const noexcept { return gate.isAsleep(); }

    /** Wakes the engine as an input above the floor does: for an owner that sees the input before
        the engine does (the engine then takes it at another rate). */
    void wake() noexcept { gate.wake(); }

private:
    using Bus = float[2][maxSliceLength];

    // Longest chunk a slice is cut into. The filters' chains overlap on all but the first two and
    // last two chunks of a slice; shorter chunks overlap more, but cost the plates more per chunk.
    static constexpr int longestChunk = 128;

    WetSlice processWetSlice(float* left, float* right, int numSamples) noexcept override;
    int chunkLength() const noexcept;
    void processPlatesAndFilters(int numSamples) noexcept;
    int longestLead() const noexcept;
    void processOutputsFirst(int numSamples) noexcept;
    void processInChunks(int numSamples) noexcept;
    void fallAsleep() noexcept;
    void fillPlateBuses(int start, int length) noexcept;
    static void sumWet(const float* chained, const float* longer, const float* main, float* into, int n) noexcept;
    void processPlates(int start, int length, int chainedStart, int chainedLength) noexcept;

    vantrel::LadderFilterLanes inputFilters; // high-pass (lanes 0, 1), then low-pass (lanes 2, 3)
    vantrel::LadderFilterLanes outputFilter; // high-pass on the summed wet signal (lanes 0, 1)
    vantrel::SilenceGate gate;
    Bus mixBus {};   // copy of the input, later the summed wet signal
    Bus mainBus {};
    Bus earlyBus {}; // input × earlyLevel through earlyPlate, then chainedPlate
    Bus longBus {};
    // A slice whose outputs come first (processOutputsFirst()): what the early plate gives, the
    // chained plate's input, and the summed wet output while the input filters still run.
    float chainedBus[2][longestChunk] {};
    float wetBus[2][longestChunk] {};
};
