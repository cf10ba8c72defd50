/*
 * Keeps a step sequencer's steps and settings and moves them to and from a SeqPreset element.
 * Steps travel as comma-separated fields, four per step in version 2 and three in any other
 * version. parseSteps groups the tokens into steps, and stepsText writes the four-field layout
 * back. stepLock guards only the step list, while copying, assigning, printing and swapping it;
 * the other settings are plain fields that readXml sets before it notifies listeners.
 */
#include "framework/state/Sequencer.h"

#include "framework/state/SectionText.h"

namespace vantrel
{

namespace
{
    const juce::Identifier seqPresetTag("SeqPreset");
    const juce::Identifier versionAttribute("Version");
    const juce::Identifier seqAttribute("Seq");
    const juce::Identifier speedAttribute("Speed");
    const juce::Identifier stepsAttribute("Steps");
    const juce::Identifier arpModeAttribute("ArpMode");
    const juce::Identifier nameAttribute("Name");
    const juce::Identifier humanAttribute("Human");

    constexpr int currentVersion = 2;

    juce::Array<Sequencer::Step> parseSteps(const juce::String& text, int version)
    {
        // Any other version, including the default 1 for a missing attribute, reads three fields
        // per step and leaves enabled at Step's default.
        const auto tokensPerStep = version == currentVersion ? 4 : 3;
        juce::Array<Sequencer::Step> parsed;
        Sequencer::Step step;
        int field = 0;

        // The token cap stops the walk after maxSteps whole steps, however long the text is.
        SectionText::forEachToken(text, Sequencer::maxSteps * tokensPerStep, [&](const juce::String& token)
        {
            switch (field)
            {
                case 0:  step.note = SectionText::parseInt(token); break;
                case 1:  step.velocity = SectionText::parseInt(token); break;
                case 2:  step.gate = SectionText::parseFloat(token); break;
                default: step.enabled = SectionText::parseInt(token) != 0; break;
            }

            // Example: "60,100,0.5,1,62,90" in version 2 gives one step, and the two trailing
            // tokens are dropped.
            if (++field == tokensPerStep)
            {
                parsed.add(step);
                // Each step starts again from Step's defaults, which is what sets enabled in
                // three-field text.
                step = {};
                field = 0;
            }
        });

        return parsed; // a trailing group with too few tokens never reaches the list
    }
}

juce::Array<Sequencer::Step> Sequencer::getSteps() const
{
    const juce::ScopedLock lock(stepLock);
    return steps;
}

void Sequencer::setSteps(const juce::Array<Step>& newSteps)
{
    const juce::ScopedLock lock(stepLock);
    steps = newSteps;
}

juce::String Sequencer::stepsText() const
{
    const juce::ScopedLock lock(stepLock);
    juce::MemoryOutputStream out;

    for (int i = 0; i < steps.size(); ++i)
    {
        const auto& s = steps.getReference(i);

        if (i > 0)
            out << ',';

        // gate is printed with five decimals, and the four fields per step match the version-2
        // layout that createXml declares.
        out << s.note << ',' << s.velocity << ',' << juce::String(s.gate, 5) << ',' << (s.enabled ? 1 : 0);
    }

    return out.toUTF8();
}

std::unique_ptr<juce::XmlElement> Sequencer::createXml()
{
    // version follows what was last written, matching the four-field text that stepsText produces.
    version = currentVersion;

    auto element = std::make_unique<juce::XmlElement>(seqPresetTag);
    element->setAttribute(versionAttribute, currentVersion);
    element->setAttribute(seqAttribute, stepsText());
    element->setAttribute(speedAttribute, speed);
    element->setAttribute(stepsAttribute, stepCount);
    element->setAttribute(arpModeAttribute, arpMode);
    element->setAttribute(nameAttribute, name);
    element->setAttribute(humanAttribute, human ? 1 : 0);
    return element;
}

void Sequencer::readXml(const juce::XmlElement* element)
{
    // A wrong tag leaves every field unchanged and calls no listener.
    if (element == nullptr || ! element->hasTagName(seqPresetTag))
        return;

    version = SectionText::readIntAttribute(*element, versionAttribute, 1);

    // Parsed outside the lock, so a player copying the steps waits only for the swap.
    auto parsed = parseSteps(element->getStringAttribute(seqAttribute), version);

    {
        const juce::ScopedLock lock(stepLock);
        // A missing Seq attribute parses to no steps, so the list is emptied.
        steps.swapWith(parsed);
    }

    // Each setting keeps its current value when its attribute is missing. speed also keeps it when
    // the text is not finite, and stepCount is held between 0 and maxSteps.
    speed = SectionText::readDoubleAttribute(*element, speedAttribute, speed);
    stepCount = juce::jlimit(0, maxSteps, SectionText::readIntAttribute(*element, stepsAttribute, stepCount));
    arpMode = SectionText::readIntAttribute(*element, arpModeAttribute, arpMode);
    name = element->getStringAttribute(nameAttribute, name);

    // human changes only when the attribute is present; any nonzero integer text counts as true.
    if (element->hasAttribute(humanAttribute))
        human = SectionText::parseInt(element->getStringAttribute(humanAttribute)) != 0;

    // Listeners run last, after the steps and all settings are updated.
    listeners.call([this](Listener& l) { l.sequencerChanged(*this); });
}

} // namespace vantrel
