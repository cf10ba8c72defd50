#include "framework/state/Sequencer.h"

namespace vantrel
{

std::unique_ptr<juce::XmlElement> Sequencer::createXml()
{
    version = 2;

    juce::StringArray tokens;
    {
        const juce::ScopedLock sl(lock);
        for (auto* step : steps)
        {
            tokens.add(juce::String(step->first));
            tokens.add(juce::String(step->second));
            tokens.add(juce::String(step->amount, 5));
            tokens.add(step->flag ? "1" : "0");
        }
    }

    auto xml = std::make_unique<juce::XmlElement>("SeqPreset");
    xml->setAttribute("Version", version);
    xml->setAttribute("Seq", tokens.joinIntoString(","));
    xml->setAttribute("Speed", speed);
    xml->setAttribute("Steps", stepCount);
    xml->setAttribute("ArpMode", arpMode);
    xml->setAttribute("Name", name);
    xml->setAttribute("Human", human ? 1 : 0);
    return xml;
}

} // namespace vantrel
