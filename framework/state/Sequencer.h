#pragma once

#include "framework/core/ReverseListenerList.h"

#include <juce_core/juce_core.h>

namespace vantrel
{

/** The step sequencer record, kept in every state tree as the child element "SeqPreset". In
    the reverb it only ever holds its defaults (version 2, 16 steps, name "---", no steps), which
    instrument products fill.

    The steps are guarded by their own lock, so a player may copy them on another thread while
    a load replaces them. The other fields belong to the thread that saves or loads the state.
*/
class Sequencer final
{
public:
    struct Step
    {
        int note = 0;
        int velocity = 0;
        float gate = 0.0f;
        bool enabled = false;  // stored by version 2 only
        bool playing = false;  // play position marker, never stored
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A load replaced the sequence. Called on the loading thread. */
        virtual void sequencerChanged(Sequencer& sequencer) = 0;
    };

    Sequencer() = default;

    /** A copy of the steps, taken under the step lock. */
    juce::Array<Step> getSteps() const;

    /** Replaces the steps under the step lock. */
    void setSteps(const juce::Array<Step>& newSteps);

    /** The "SeqPreset" element. Always writes format version 2, which it also makes the
        record's own version. */
    std::unique_ptr<juce::XmlElement> createXml();

    /** Loads from the element found for the sequencer; anything but a "SeqPreset" element
        (null included) changes nothing. A missing Version reads as version 1 (steps of three
        tokens, no flag); an incomplete last step is ignored; at most maxSteps steps are kept. */
    void readXml(const juce::XmlElement* element);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    /** Most steps a load keeps, and the range of stepCount. */
    static constexpr int maxSteps = 4096;

    int arpMode = 0;
    int stepCount = 16;
    double speed = 0.0;
    juce::String name { "---" };
    bool human = false;
    int version = 2;

private:
    juce::String stepsText() const;

    mutable juce::CriticalSection stepLock;
    juce::Array<Step> steps; // guarded by stepLock
    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(Sequencer)
};

} // namespace vantrel
