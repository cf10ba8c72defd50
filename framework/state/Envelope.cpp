/*
 * Stores a breakpoint envelope as one XML element of attributes, with its point lists written as
 * text, and renders its shape into a lookup table. readXml clears the lists and reads every
 * attribute with a default. It then lets setMode derive the sustain switch and flags, renders the
 * table when renderTable is set, and only then tells listeners. renderLookupTable walks the table
 * one entry at a time and moves to the next segment when the current one's length in entries runs
 * out.
 */
#include "framework/state/Envelope.h"

#include "framework/state/SectionText.h"

namespace vantrel
{

namespace
{
    const juce::Identifier loopStartAttribute("LoopStart");
    const juce::Identifier loopEndAttribute("LoopEnd");
    const juce::Identifier sustainOnAttribute("SustainOn");
    const juce::Identifier polarityAttribute("Polarity");
    const juce::Identifier modeAttribute("Mode");
    const juce::Identifier gridAttribute("Grid");
    const juce::Identifier triggerAttribute("Trigger");
    const juce::Identifier presetNameAttribute("PresetName");
    const juce::Identifier timesAttribute("times");
    const juce::Identifier ampsAttribute("amps");
    const juce::Identifier curveTypesAttribute("curveTypes");
    const juce::Identifier curvesAttribute("curves");
    const juce::Identifier sourceAttribute("Source");

    // Appends to list rather than replacing it, so readXml clears the lists first; tokens past
    // maxListEntries are not read.
    void readFloats(const juce::XmlElement& element, const juce::Identifier& name, juce::Array<float>& list)
    {
        SectionText::forEachToken(element.getStringAttribute(name), Envelope::maxListEntries,
                                   [&](const juce::String& t) { list.add(SectionText::parseFloat(t)); });
    }

    void readInts(const juce::XmlElement& element, const juce::Identifier& name, juce::Array<int>& list)
    {
        SectionText::forEachToken(element.getStringAttribute(name), Envelope::maxListEntries,
                                   [&](const juce::String& t) { list.add(SectionText::parseInt(t)); });
    }

    // The bend of one segment at x in [0, 1): a rational curve through (0, 0) and (1, 1) that
    // is straight for c = 0.5.
    float bend(float x, float curve)
    {
        // c = 1 - curve, kept within [0.005, 0.999]: the floor keeps 1 / c finite and the ceiling
        // keeps the denominator from being x alone, which is 0 at x = 0. Worked: curve 0.5 gives c
        // 0.5 and a denominator of 1, so y = x; curve 0.75 gives c 0.25, and at x 0.5 a
        // denominator of 2, so y is 0.25, below the line.
        auto c = juce::jmin(1.0f - curve, 0.999f);
        c = juce::jmax(c, 0.005f);
        return x / ((1.0f - 1.0f / c) * (x - 1.0f) + x);
    }
}

Envelope::Envelope(const juce::String& envelopeName) : name(envelopeName) {}

void Envelope::setMode(int newMode)
{
    // The mode is kept even outside 0 to 3, where the sustain switch and flags stay as they were.
    mode = newMode;

    switch (newMode)
    {
        case 0: sustainOn = false; firstModeFlag = false; secondModeFlag = false; break;
        case 1: sustainOn = true;  firstModeFlag = false; secondModeFlag = false; break;
        case 2: sustainOn = true;  firstModeFlag = true;  secondModeFlag = false; break;
        case 3: sustainOn = false; firstModeFlag = true;  secondModeFlag = true;  break;
        default: break;
    }
}

void Envelope::renderLookupTable()
{
    // A negative tableSize gives an empty table.
    const auto entries = juce::jmax(0, tableSize);
    table.resize(entries);

    // Entries beyond the shorter of times and amps are ignored.
    const auto points = juce::jmin(times.size(), amps.size());

    if (points < 2)
    {
        table.fill(amps.isEmpty() ? 0.0f : amps.getFirst());
        return;
    }

    const auto n = (float) entries;
    const auto lastSegment = points - 2;
    // A segment's length in table entries is at least one, so g / d stays finite for a zero-length
    // or reversed segment; segment 0 is measured from position 0, not times[0]. Worked: 100
    // entries and times {0, 0.25, 1} give 25 and 75.
    auto segmentLength = [&](int j)
    {
        return j == 0 ? juce::jmax(1.0f, n * times[1])
                      : juce::jmax(1.0f, n * times[j + 1] - n * times[j]);
    };

    int segment = 0;
    auto d = segmentLength(0);
    float g = 0.0f;

    for (int k = 0; k < entries; ++k)
    {
        // Segments without a curve value are straight.
        const auto curve = segment < curves.size() ? curves[segment] : 0.5f;
        const auto y = bend(g / d, curve);
        table.setUnchecked(k, amps[segment] + y * (amps[segment + 1] - amps[segment]));

        // g counts entries already spent in the segment: with d 25, entries 0 to 24 take x from 0
        // to 24/25, and the next moves on. The last segment never moves on, so x grows past 1
        // there.
        if (g + 1.0f >= d && segment < lastSegment)
        {
            ++segment;
            d = segmentLength(segment);
            g = 0.0f;
        }
        else
        {
            g += 1.0f;
        }
    }
}

std::unique_ptr<juce::XmlElement> Envelope::createXml() const
{
    auto element = std::make_unique<juce::XmlElement>(name);
    element->setAttribute(loopStartAttribute, loopStart);
    element->setAttribute(loopEndAttribute, loopEnd);
    element->setAttribute(sustainOnAttribute, sustainOn ? 1 : 0);
    element->setAttribute(polarityAttribute, polarity);
    element->setAttribute(modeAttribute, mode);
    element->setAttribute(gridAttribute, grid);
    element->setAttribute(triggerAttribute, trigger);
    element->setAttribute(presetNameAttribute, presetName);
    element->setAttribute(timesAttribute, SectionText::joinShortFloats(times));
    element->setAttribute(ampsAttribute, SectionText::joinShortFloats(amps));
    element->setAttribute(curveTypesAttribute, SectionText::joinInts(curveTypes));
    element->setAttribute(curvesAttribute, SectionText::joinShortFloats(curves));
    element->setAttribute(sourceAttribute, source);
    return element;
}

void Envelope::readXml(const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // Cleared so that a missing list attribute leaves an empty list, not the previous points.
    times.clearQuick();
    amps.clearQuick();
    curveTypes.clearQuick();
    curves.clearQuick();

    loopStart = SectionText::readIntAttribute(*element, loopStartAttribute, 0);
    loopEnd = SectionText::readIntAttribute(*element, loopEndAttribute, 0);
    polarity = SectionText::readIntAttribute(*element, polarityAttribute, 0);
    mode = SectionText::readIntAttribute(*element, modeAttribute, 0);
    grid = SectionText::readIntAttribute(*element, gridAttribute, 0);
    trigger = SectionText::readIntAttribute(*element, triggerAttribute, 0);
    source = SectionText::readIntAttribute(*element, sourceAttribute, 0);
    sustainOn = element->getBoolAttribute(sustainOnAttribute, false);

    // presetName is kept when absent, unlike the other fields, which fall back to 0.
    if (element->hasAttribute(presetNameAttribute))
        presetName = element->getStringAttribute(presetNameAttribute);

    readFloats(*element, timesAttribute, times);
    readFloats(*element, ampsAttribute, amps);
    readInts(*element, curveTypesAttribute, curveTypes);
    readFloats(*element, curvesAttribute, curves);

    setMode(mode); // modes 0 to 3 override the stored sustain switch

    // Rendered before listeners are told, so that they never see the previous shape's table.
    if (renderTable)
        renderLookupTable();

    listeners.call([this](Listener& l) { l.envelopeChanged(name); });
}

} // namespace vantrel
