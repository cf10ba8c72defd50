/*
 * Turns a decay analysis into text: formatDecayTable writes a fixed-width table for a terminal and
 * formatDecayJson writes one JSON object for scripts. Both go through the bands in order and,
 * within each band, through its channels. The column helpers pad every cell to a fixed width, so
 * rows line up under headingColumn's headings. decayBandName, nearRingingMark and nearRingingNote
 * are shared with the analysis plot, so the table, the JSON and the picture name bands and mark
 * figures the same way.
 */
#include "tools/render/DecayReport.h"

#include <limits>

namespace
{
using vantrel::decay::Analysis;
using vantrel::decay::ChannelDecay;
using vantrel::decay::Figures;

// A range above this is shown as ">120" rather than as its number, which covers an infinite range
// too.
constexpr double maximumShownRangeDb = 120.0;

/** "  1.23 ", or "  0.15~" for a figure near the band filter's ringing. */
juce::String secondsColumn(const Figures& figures, const std::optional<double>& seconds)
{
    if (! seconds)
        return "     n/m ";
    // The cell is two spaces, the time right-aligned in 6 characters and an optional "~", padded
    // to 9 characters. That matches the 9-character "n/m" cell and headingColumn's 2 + 6 + 1.
    return ("  " + juce::String(*seconds, 2).paddedLeft(' ', 6) + nearRingingMark(figures, seconds)).paddedRight(' ', 9);
}

juce::String headingColumn(const juce::String& name)
{
    return "  " + name.paddedLeft(' ', 6) + " ";
}

/** "  12*" for a curved decay, "   3 " for a straight one. */
juce::String curvatureColumn(const Figures& figures)
{
    const auto c = figures.curvaturePercent();
    if (! c)
        return "  n/m ";
    // The percent is right-aligned in 5 characters, followed by "*" or a space, giving 6
    // characters like "  n/m ".
    return juce::String(juce::roundToInt(*c)).paddedLeft(' ', 5) + (figures.isCurved() ? "*" : " ");
}

juce::var numberOrNull(const std::optional<double>& value)
{
    // JSON has no infinity or NaN, so both of those and an empty value become a void var, which
    // JSON::toString writes as null.
    return value && std::isfinite(*value) ? juce::var(*value) : juce::var();
}

juce::var channelJson(const ChannelDecay& channel, const char* name)
{
    // The var created at the end takes the object into its reference count, so the raw pointer is
    // not deleted here.
    auto* object = new juce::DynamicObject();
    const auto& f = channel.figures;
    object->setProperty("channel", name);
    object->setProperty("startSeconds", channel.startSeconds);
    object->setProperty("edt", numberOrNull(f.edt));
    object->setProperty("t20", numberOrNull(f.t20));
    object->setProperty("t30", numberOrNull(f.t30));
    object->setProperty("edtNearFilterRinging", f.isNearFilterRinging(f.edt));
    object->setProperty("t20NearFilterRinging", f.isNearFilterRinging(f.t20));
    object->setProperty("t30NearFilterRinging", f.isNearFilterRinging(f.t30));
    object->setProperty("curvaturePercent", numberOrNull(f.curvaturePercent()));
    object->setProperty("curved", f.isCurved());
    object->setProperty("dynamicRangeDb", numberOrNull(channel.dynamicRangeDb));
    object->setProperty("truncationSeconds", channel.truncationSeconds);
    return juce::var(object);
}
} // namespace

juce::String nearRingingMark(const Figures& figures, const std::optional<double>& seconds)
{
    return figures.isNearFilterRinging(seconds) ? "~" : "";
}

juce::String nearRingingNote()
{
    return "~: bandwidth times decay below " + juce::String((int) vantrel::decay::markedBelowBandwidthTimesDecay)
           + ", the band filter's own ringing still moves the figure (EDT by up to 20 %)";
}

juce::String decayBandName(double centreHz)
{
    // A centre of zero or below stands for the broadband row, as the JSON's "centreHz": 0 shows.
    if (centreHz <= 0.0)
        return "broadband";
    // Frequencies from 1000 Hz up are rounded to whole kHz and lower ones to whole Hz. For
    // example, 125 gives "125 Hz" and 4000 gives "4 kHz".
    return centreHz >= 1000.0 ? juce::String(juce::roundToInt(centreHz / 1000.0)) + " kHz"
                              : juce::String(juce::roundToInt(centreHz)) + " Hz";
}

juce::String formatDecayTable(const Analysis& analysis)
{
    // The first band's channel count decides the headings for every row.
    const bool stereo = ! analysis.bands.empty() && analysis.bands.front().channels.size() > 1;

    juce::String text;
    text << "band       ";
    const auto sides = stereo ? juce::StringArray { " L", " R" } : juce::StringArray { "" };
    for (const auto* figure : { "EDT", "T20", "T30" })
        for (const auto& side : sides)
            text << headingColumn(figure + side);
    text << (stereo ? "  C% L   C% R" : "    C%") << "   range dB\n";
    bool anyCurved = false, anyNearRinging = false;
    for (const auto& band : analysis.bands)
    {
        text << decayBandName(band.centreHz).paddedRight(' ', 11);
        for (auto which : { &Figures::edt, &Figures::t20, &Figures::t30 })
            for (const auto& channel : band.channels)
            {
                text << secondsColumn(channel.figures, channel.figures.*which);
                anyNearRinging = anyNearRinging || channel.figures.isNearFilterRinging(channel.figures.*which);
            }
        for (const auto& channel : band.channels)
        {
            text << " " << curvatureColumn(channel.figures);
            anyCurved = anyCurved || channel.figures.isCurved();
        }
        // A band's range is the smaller of its channels' ranges. Starting at infinity means a band
        // with no channels shows ">120".
        double range = std::numeric_limits<double>::infinity();
        for (const auto& channel : band.channels)
            range = juce::jmin(range, channel.dynamicRangeDb);
        // For example, a range of 85.4 dB prints "85" and 130 dB prints ">120".
        text << "   " << (range > maximumShownRangeDb ? ">" + juce::String((int) maximumShownRangeDb)
                                                       : juce::String(juce::roundToInt(range)))
             << "\n";
    }
    text << "(seconds; n/m: not measurable, the decay is too short or the noise floor too high;\n"
            " C%: curvature 100 (T30/T20 - 1), * above " << juce::String((int) vantrel::decay::curvedAbovePercent)
         << " %: a curved decay" << (anyCurved ? ", which one decay time does not describe" : "");
    if (anyNearRinging)
        text << ";\n " << nearRingingNote();
    text << ")\n";
    return text;
}

juce::String formatDecayJson(const Analysis& analysis, const juce::String& title, double seconds,
                             const juce::StringPairArray& settings)
{
    auto* root = new juce::DynamicObject();
    root->setProperty("title", title);
    root->setProperty("sampleRate", analysis.sampleRate);
    root->setProperty("seconds", seconds);
    root->setProperty("curvedAbovePercent", vantrel::decay::curvedAbovePercent);

    auto* settingsObject = new juce::DynamicObject();
    // Each setting is written as a text property named after its key.
    for (const auto& name : settings.getAllKeys())
        settingsObject->setProperty(name, settings[name]);
    root->setProperty("settings", juce::var(settingsObject));

    juce::Array<juce::var> bands;
    for (const auto& band : analysis.bands)
    {
        auto* bandObject = new juce::DynamicObject();
        bandObject->setProperty("band", decayBandName(band.centreHz));
        bandObject->setProperty("centreHz", band.centreHz);
        juce::Array<juce::var> channels;
        const char* names[] = { "left", "right" };
        // At most two channels are written per band. A band with exactly one channel names it
        // "mono" instead of "left".
        for (size_t ch = 0; ch < band.channels.size() && ch < 2; ++ch)
            channels.add(channelJson(band.channels[ch], band.channels.size() == 1 ? "mono" : names[ch]));
        bandObject->setProperty("channels", channels);
        bands.add(juce::var(bandObject));
    }
    root->setProperty("bands", bands);
    return juce::JSON::toString(juce::var(root)) + "\n";
}
