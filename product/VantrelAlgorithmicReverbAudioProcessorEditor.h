#pragma once

#include "framework/core/LevelMeter.h"
#include "framework/ui/ObloAudioProcessorEditor.h"

class MainUI;
class VantrelAlgorithmicReverbAudioProcessor;

/** The reverb's editor: the main panel, scaled by the framework editor, with its two meters fed
    from the processor's level meter. Message thread only. */
class VantrelAlgorithmicReverbAudioProcessorEditor : public vantrel::ObloAudioProcessorEditor,
                                                     public vantrel::LevelMeter::Listener
{
public:
    explicit VantrelAlgorithmicReverbAudioProcessorEditor(VantrelAlgorithmicReverbAudioProcessor& processor);
    ~VantrelAlgorithmicReverbAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;

    /** Shows the input and output peak levels (linear) on the panel's meters, in dB. */
    void levelsChanged(float input, float output) override;
    void rmsLevelsChanged(float, float) override {}

    MainUI& getPanel() const noexcept { return *panel; }

    /** A linear level in decibels, as the level meter counts them (LevelMeter::toDecibels). */
    static double toDecibels(float level);

private:
    VantrelAlgorithmicReverbAudioProcessor* reverb;
    MainUI* panel = nullptr; // owned by mainComponent

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantrelAlgorithmicReverbAudioProcessorEditor)
};
