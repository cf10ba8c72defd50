#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vantrel
{

/**
    The step-sequencer record that every state tree carries as its `SeqPreset` child. Effects
    only ever write its defaults; instrument products fill the steps.
*/
struct Sequencer
{
    /** One stored step: two integers, a float and a flag. */
    struct Step
    {
        int first = 0;
        int second = 0;
        float amount = 0.0f;
        bool flag = false;
    };

    /** Builds the `SeqPreset` element (Version, Seq, Speed, Steps, ArpMode, Name, Human). */
    std::unique_ptr<juce::XmlElement> createXml();

    juce::OwnedArray<Step> steps;
    int arpMode = 0;
    int stepCount = 16;
    double speed = 0.0;
    juce::String name { "---" };
    bool human = false;
    int version = 2;
    /** Guards `steps`. */
    juce::CriticalSection lock;
};

} // namespace vantrel
