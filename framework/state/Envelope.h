#pragma once

#include "framework/core/ReverseListenerList.h"

#include <juce_core/juce_core.h>

namespace vantrel
{

/** A breakpoint envelope of an instrument product, kept in the state tree as a child element
    whose tag is the envelope's name. Optionally keeps a rendered lookup table of its shape.
    The reverb has no envelopes.

    Written and read on the thread that saves or loads the state.
*/
class Envelope final
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A load changed the envelope called envelopeName. Called on the loading thread. */
        virtual void envelopeChanged(const juce::String& envelopeName) = 0;
    };

    explicit Envelope(const juce::String& envelopeName);

    /** Sets the mode and, for modes 0 to 3, the sustain switch and the two mode flags:
        0 none; 1 sustain; 2 sustain and the first flag; 3 both flags, no sustain. */
    void setMode(int newMode);

    bool getFirstModeFlag() const noexcept  { return firstModeFlag; }
    bool getSecondModeFlag() const noexcept { return secondModeFlag; }

    /** Renders tableSize entries of the shape into table. Segment j runs from point j to j + 1
        and is bent by curves[j] (0.5 straight); past the last point the last segment goes on.
        Fewer than two points render a flat table (the first level, or 0). */
    void renderLookupTable();

    /** The envelope's child element. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Loads from the child found for this envelope; null leaves it alone. Lists longer than
        maxListEntries are cut there. */
    void readXml(const juce::XmlElement* element);

    void addListener(Listener* l)    { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    /** Most entries a load keeps in each of the point lists. */
    static constexpr int maxListEntries = 4096;

    juce::String name;
    int mode = 0;
    int polarity = 0;
    int grid = 0;
    int trigger = 0;
    int source = 0;
    juce::String presetName;
    int loopStart = 0;
    int loopEnd = 0;
    bool sustainOn = false;
    juce::Array<float> times;     // point positions, fractions of the envelope's length
    juce::Array<float> amps;      // point levels
    juce::Array<int> curveTypes;  // one per segment, stored only
    juce::Array<float> curves;    // one per segment, 0 to 1, 0.5 straight
    int tableSize = 0;
    bool renderTable = false;
    juce::Array<float> table;

private:
    bool firstModeFlag = false;
    bool secondModeFlag = false;
    ReverseListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(Envelope)
};

} // namespace vantrel
