/*
 * Implements the text, parsing and display-scale overrides for on/off, percent, mix, millisecond
 * and frequency parameters on top of ObloAudioParameter. Each kind formats a normalised value as
 * text, and parses compact text back into a TextReading: the normalised position, the number the
 * text showed, and whether the input lay outside the range. Most parsers try unit-suffixed forms
 * before a plain number and then hand the number to readingOfDisplayNumber, so typed text and
 * numeric entry clamp the same way. getDisplayScale and displayNumberAt describe the same mapping
 * for drawing a scale. Only FrequencyParameter keeps its own hertz range, with a logarithmic and
 * optionally mirrored mapping.
 */
#include "framework/parameters/ParameterKinds.h"

#include "framework/parameters/ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel
{

namespace
{
using TextReading = ObloAudioParameter::TextReading;

/** Reading of a position (0..1) given as `shown` units of a text that shows position × scale. */
TextReading readingOfPosition(double shown, double scale)
{
    // The number is flagged before it is clamped, so the position stays in 0..1: with scale 100,
    // 55.6 gives 0.556, and 120 gives 1.0 with outsideRange set. scale must be nonzero.
    TextReading reading;
    reading.shownNumber = shown;
    reading.outsideRange = shown < 0.0 || shown > scale;
    reading.normalised = (float) (juce::jlimit(0.0, scale, shown) / scale);
    return reading;
}
} // namespace

//==============================================================================
juce::String OnOffParameter::textForValue(float normalised) const { return onOffText(normalised); }

std::optional<TextReading> OnOffParameter::readCompactText(const juce::String& compact) const
{
    TextReading reading;
    // On/off text carries no number, so shownNumber is NaN rather than 0 or 1.
    reading.shownNumber = std::numeric_limits<double>::quiet_NaN();
    if (compact == "on" || compact == "off")
    {
        reading.normalised = compact == "on" ? 1.0f : 0.0f;
        return reading;
    }
    if (const auto number = readPlainNumber(compact))
        return readingOfDisplayNumber(*number);
    return std::nullopt;
}

TextReading OnOffParameter::readingOfDisplayNumber(double number) const
{
    TextReading reading;
    reading.shownNumber = std::numeric_limits<double>::quiet_NaN();
    // Any positive number means on: 0.3 is on and in range, 2 is on but outside, and -1 is off and
    // outside.
    reading.normalised = number > 0.0 ? 1.0f : 0.0f;
    reading.outsideRange = number < 0.0 || number > 1.0;
    return reading;
}

ObloAudioParameter::DisplayScale OnOffParameter::getDisplayScale() const
{
    DisplayScale scale;
    scale.toggled = true;
    scale.integer = true;
    return scale;
}

// Every nonzero position counts as on, which matches the above-zero rule used when reading
// numbers.
double OnOffParameter::displayNumberAt(float normalised) const { return normalised != 0.0f ? 1.0 : 0.0; }

//==============================================================================
juce::String PercentParameter::textForValue(float normalised) const { return percentText(normalised); }

std::optional<TextReading> PercentParameter::readCompactText(const juce::String& compact) const
{
    // "55.6%" and "55.6" both reach readingOfDisplayNumber as 55.6, giving position 0.556.
    auto percent = readNumberWithUnit(compact, "%");
    if (! percent)
        percent = readPlainNumber(compact);
    if (! percent)
        return std::nullopt;
    return readingOfDisplayNumber(*percent);
}

TextReading PercentParameter::readingOfDisplayNumber(double percent) const { return readingOfPosition(percent, 100.0); }

ObloAudioParameter::DisplayScale PercentParameter::getDisplayScale() const
{
    DisplayScale scale;
    scale.maximum = 100.0;
    scale.unit = DisplayUnit::percent;
    return scale;
}

// The position in percent, whatever the real range.
double PercentParameter::displayNumberAt(float normalised) const { return 100.0 * (double) normalised; }

//==============================================================================
juce::String MixParameter::textForValue(float normalised) const { return mixText(normalised); }

std::optional<TextReading> MixParameter::readCompactText(const juce::String& compact) const
{
    // The dry share is the text before the first '/', or the whole text when there is no '/'.
    const auto dry = readPlainNumber(compact.upToFirstOccurrenceOf("/", false, false));
    if (! dry)
        return std::nullopt;
    if (compact.containsChar('/'))
    {
        const auto wet = readPlainNumber(compact.fromFirstOccurrenceOf("/", false, false));
        // Both shares must add up to 100 within 1e-9: "70/30" is accepted and "70/40" is rejected.
        if (! wet || std::abs(*dry + *wet - 100.0) > 1.0e-9)
            return std::nullopt;
    }
    // The position is the wet share; the text (and so the reading) starts with the dry share.
    auto reading = readingOfDisplayNumber(100.0 - *dry);
    // For "70", the wet share is 30, so the position is 0.3 and the reading reports 70. A dry
    // share of 120 gives wet -20, which is flagged and clamped to 0.
    reading.shownNumber = *dry;
    return reading;
}

TextReading MixParameter::readingOfDisplayNumber(double wetPercent) const { return readingOfPosition(wetPercent, 100.0); }

ObloAudioParameter::DisplayScale MixParameter::getDisplayScale() const
{
    DisplayScale scale;
    scale.maximum = 100.0;
    scale.unit = DisplayUnit::percent;
    scale.integer = true;
    scale.labelledNumbers = { 0.0, 50.0, 100.0 };
    // A default that is not already labelled gets its own label. A default of 0.25 adds 25, and
    // sorting gives 0, 25, 50, 100. The comparison is exact, so 0.5 matches 50.
    const double atDefault = displayNumberAt(getDefaultValue());
    if (std::find(scale.labelledNumbers.begin(), scale.labelledNumbers.end(), atDefault) == scale.labelledNumbers.end())
        scale.labelledNumbers.push_back(atDefault);
    std::sort(scale.labelledNumbers.begin(), scale.labelledNumbers.end());
    return scale;
}

double MixParameter::displayNumberAt(float normalised) const { return 100.0 * (double) normalised; }

//==============================================================================
juce::String MilliSecondsParameter::textForValue(float normalised) const
{
    // Converts the position to the real value through the range, then formats that value.
    return milliSecondsText(getRange().convertFrom0to1(normalised));
}

std::optional<TextReading> MilliSecondsParameter::readCompactText(const juce::String& compact) const
{
    // The forms are tried in order and the first that parses wins: "ms", then "sec", then "s",
    // then a bare number of milliseconds. "1.5 sec" becomes 1500.
    if (const auto ms = readNumberWithUnit(compact, "ms"))
        return readingOfRealValue(*ms);
    for (const auto* secondsUnit : { "sec", "s" })
        if (const auto seconds = readNumberWithUnit(compact, secondsUnit))
            return readingOfRealValue(*seconds * 1000.0);
    if (const auto ms = readPlainNumber(compact))
        return readingOfRealValue(*ms);
    return std::nullopt;
}

ObloAudioParameter::DisplayScale MilliSecondsParameter::getDisplayScale() const
{
    // Keeps the base scale built from the real range and changes only the unit.
    auto scale = ObloAudioParameter::getDisplayScale();
    scale.unit = DisplayUnit::milliseconds;
    return scale;
}

bool MilliSecondsParameter::textShowsReading(const juce::String& text, double milliseconds) const
{
    // Text shown in seconds is compared in seconds, so "1.50 sec" is checked against 1500 / 1000 =
    // 1.5.
    return text.endsWith(" sec") ? textShowsNumber(text, milliseconds / 1000.0) : textShowsNumber(text, milliseconds);
}

//==============================================================================
FrequencyParameter::FrequencyParameter(const juce::String& id, const juce::String& displayName,
                                       float defaultHz, float lowestHz, float highestHz,
                                       float interval)
    : ObloAudioParameter(id, displayName, 0.0f, 0.0f, 1.0f, interval, 1.0f),
      maxHz(highestHz),
      minHz(lowestHz),
      // The logarithms are taken in single precision; the stored positions depend on it.
      logMin((double) std::log10(lowestHz)),
      logMax((double) std::log10(highestHz))
{
    // The default goes through the same log formula. For 20..20000 Hz (logs 1.301..4.301), a
    // default of 632.5 Hz (log 2.801) gives (2.801 - 1.301) / 3 = 0.5.
    setDefaultValue((float) (((double) std::log10(defaultHz) - logMin) / (logMax - logMin)));
}

float FrequencyParameter::getRealValue() const
{
    return hertzAt(getValue());
}

float FrequencyParameter::hertzAt(float normalised) const
{
    // For 20..20000 Hz, position 0.5 gives 10^2.801, about 632 Hz. Inverted, the result becomes
    // 20000 - 632 + 20 = 19388 Hz.
    const auto f = std::pow(10.0, logMin + (logMax - logMin) * (double) normalised);
    if (! inverted)
        return (float) f;
    return (float) ((double) maxHz - f + (double) minHz);
}

juce::String FrequencyParameter::textForValue(float normalised) const
{
    return frequencyText(hertzAt(normalised));
}

std::optional<TextReading> FrequencyParameter::readCompactText(const juce::String& compact) const
{
    // Kilohertz is tried first and scaled, so "2.5 khz" becomes 2500. Then "hz" is tried, then a
    // bare number.
    auto hz = readNumberWithUnit(compact, "khz");
    if (hz)
        *hz *= 1000.0;
    else if (! (hz = readNumberWithUnit(compact, "hz")))
        hz = readPlainNumber(compact);
    if (! hz)
        return std::nullopt;
    return readingOfDisplayNumber(*hz);
}

TextReading FrequencyParameter::readingOfDisplayNumber(double hz) const
{
    TextReading reading;
    reading.shownNumber = hz;
    // The raw hertz is flagged before clamping, so 30000 in a 20..20000 range reads as outside and
    // maps to position 1.
    reading.outsideRange = hz < (double) minHz || hz > (double) maxHz;
    const auto inRange = juce::jlimit((double) minHz, (double) maxHz, hz);
    // The inverted mapping mirrors the frequency inside the range before the logarithm.
    const auto mapped = inverted ? (double) maxHz - inRange + (double) minHz : inRange;
    // The final clamp keeps rounding at the range ends inside 0..1. Inverted, 19388 Hz mirrors to
    // 632 Hz and reads as position 0.5.
    reading.normalised = (float) juce::jlimit(0.0, 1.0, (std::log10(mapped) - logMin) / (logMax - logMin));
    return reading;
}

ObloAudioParameter::DisplayScale FrequencyParameter::getDisplayScale() const
{
    DisplayScale scale;
    // The scale spans the hertz bounds rather than the 0..1 base range.
    scale.minimum = (double) minHz;
    scale.maximum = (double) maxHz;
    scale.unit = DisplayUnit::hertz;
    // Mirrored, the mapping is no longer logarithmic in hertz.
    scale.logarithmic = ! inverted;
    return scale;
}

// Scale numbers come from the same mapping as the text, including the mirror.
double FrequencyParameter::displayNumberAt(float normalised) const { return (double) hertzAt(normalised); }

} // namespace vantrel
