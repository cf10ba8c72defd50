#include "tools/render/DecayReport.h"

#include <limits>

namespace
{
constexpr double maximumShownRangeDb = 120.0;
} // namespace

juce::String decayBandName(double centreHz)
{
    if (centreHz <= 0.0)
        return "broadband";
    return centreHz >= 1000.0 ? juce::String(juce::roundToInt(centreHz / 1000.0)) + " kHz"
                              : juce::String(juce::roundToInt(centreHz)) + " Hz";
}

juce::String formatDecayTable(const vantrel::decay::Analysis& analysis)
{
    auto figure = [](const std::optional<double>& seconds)
    {
        return seconds ? juce::String(*seconds, 2).paddedLeft(' ', 6) : juce::String("   n/m");
    };
    const bool stereo = ! analysis.bands.empty() && analysis.bands.front().channels.size() > 1;

    juce::String text;
    text << "band       " << (stereo ? "   EDT L   EDT R   T20 L   T20 R   T30 L   T30 R" : "     EDT     T20     T30")
         << "   range dB\n";
    for (const auto& band : analysis.bands)
    {
        text << decayBandName(band.centreHz).paddedRight(' ', 11);
        for (auto which : { &vantrel::decay::Figures::edt, &vantrel::decay::Figures::t20, &vantrel::decay::Figures::t30 })
            for (const auto& channel : band.channels)
                text << "  " << figure(channel.figures.*which);
        double range = std::numeric_limits<double>::infinity();
        for (const auto& channel : band.channels)
            range = juce::jmin(range, channel.dynamicRangeDb);
        text << "   " << (range > maximumShownRangeDb ? ">" + juce::String((int) maximumShownRangeDb)
                                                       : juce::String(juce::roundToInt(range)))
             << "\n";
    }
    text << "(seconds; n/m: not measurable, the decay is too short or the noise floor too high)\n";
    return text;
}
