#pragma once

#include "framework/dsp/LadderFilterLanes.h"

#include <juce_dsp/juce_dsp.h>

namespace reference
{

/** JUCE's ladder filter on a stereo pair, set up as the engine sets up each of its filters: what
    the reference engine runs and what LadderFilterLanes must equal sample for sample. */
class JuceLadder
{
public:
    /** Prepared for `sampleRate` (JUCE takes it as a float) and reset, set to the settings and
        enabled, then reset again so its smoothed cutoff and resonance start at their targets. */
    void prepare(const vantrel::LadderFilterLanes::Settings& settings, double sampleRate)
    {
        filter.prepare({ (double) (float) sampleRate, (juce::uint32) unusedBlockSize, 2 });
        filter.reset();
        filter.setMode(settings.mode);
        filter.setDrive(settings.drive);
        filter.setEnabled(true);
        filter.setCutoffFrequencyHz(settings.cutoffHz);
        filter.setResonance(settings.resonance);
        filter.reset();
    }

    /** Filters both channels in place. */
    void process(float* left, float* right, int numSamples)
    {
        float* channels[] = { left, right };
        juce::dsp::AudioBlock<float> block(channels, 2, (size_t) numSamples);
        filter.process(juce::dsp::ProcessContextReplacing<float>(block));
    }

    void reset() { filter.reset(); }

private:
    static constexpr int unusedBlockSize = 4096; // JUCE's ladder does not read it
    juce::dsp::LadderFilter<float> filter;
};

} // namespace reference
