#pragma once

#include "framework/dsp/HalfBandResampler.h"
#include "framework/dsp/ReverbBase.h"
#include "product/MegaTZ5Reverb.h"

/** The reverb at whatever rate the host runs. The plates lose high frequencies on every pass
    through their interpolated delays by an amount that depends on the rate, so they sound alike
    only at one rate: at 88.2 and 176.4 kHz they run at 44.1 kHz, at 96 and 192 kHz at 48 kHz.
    The engine's input is taken down to that rate and its wet signal brought back up by half-band
    filters (vantrel::HalfBandResampler); the dry signal and the dry/wet and width law with its
    30 ms ramps stay at the host rate, so the dry signal is never delayed and no latency is
    reported. The wet path's few samples of delay (docs/benchmarks.md) add to the pre-delay.

    At every other rate (44.1 and 48 kHz among them) the engine runs at the host rate and mixes
    its own output: the samples are MegaTZ5Reverb's.

    Threads: every call on the audio thread, or while audio is stopped (the processor hands
    parameter changes over at block start). No locks, no allocation outside setSampleRate().
*/
class HostRateReverb final : public vantrel::ReverbBase
{
public:
    HostRateReverb();
    ~HostRateReverb() override = default;

    /** How many host samples make one sample of the plates at a host rate in Hz: 2 at 88.2 and
        96 kHz, 4 at 176.4 and 192 kHz, 1 at every other rate. */
    static int engineRateFactor(double hostRate) noexcept;

    /** Prepares for the host's rate in Hz: the engine at the rate of its plates, the ramps of the
        output law at the host rate, the resampler cleared. Allocates; not on the audio path
        while audio runs. A rate the engine does not take is ignored (and the reverb stays
        prepared for the last one). */
    void setSampleRate(double hostRate) override;

    /** Starts afresh at the rate it is prepared for, exactly as setSampleRate at that rate
        does: ramps at their targets, filters, plates and resampler cleared. At an unchanged rate
        every delay line keeps its buffer, so nothing is allocated: the audio thread may call it
        (tests/lv2 watch it). */
    void restart() noexcept { setSampleRate(getSampleRate()); }

    /** Processes a stereo block at the host rate in place, any length. Non-finite input samples
        are replaced by 0 (in place). */
    void processStereo(float* left, float* right, int numSamples) override;

    // The engine's parameters, in the units the processor hands over (see FourPlateEngine).
    void setPreDelay(float milliseconds) override { engine.setPreDelay(milliseconds); }
    void setBandwidth(float hertz) override { engine.setBandwidth(hertz); }
    void setSize(float value) override { engine.setSize(value); }
    void setDamping(float hertz) override { engine.setDamping(hertz); }
    void setMix(float value) override;
    void setModulation(double milliseconds) override { engine.setModulation(milliseconds); }
    void setWidth(float value) override;
    void setEarlySize(float value) { engine.setEarlySize(value); }
    void setEarlyLevel(float value) { engine.setEarlyLevel(value); }

    /** Clears the plates (the filters are cleared by setSampleRate()). */
    void reset() override { engine.reset(); }

    /** The engine, for inspection: its rate is that of the plates. */
    const MegaTZ5Reverb& getEngine() const noexcept { return engine; }
    int getEngineRateFactor() const noexcept { return resampler.getFactor(); }

    /** Longest stretch processed at once; longer blocks are cut into slices of this length. */
    static constexpr int maxSliceLength = vantrel::HalfBandResampler::maxBlockLength;

private:
    void processResampledSlice(float* left, float* right, int numSamples) noexcept;

    MegaTZ5Reverb engine;
    vantrel::HalfBandResampler resampler;
    float lowBus[2][vantrel::HalfBandResampler::maxLowRateLength] {}; // the engine's input, then its wet output
    float wetBus[2][maxSliceLength] {}; // the finite input, then the wet signal at the host rate
};
