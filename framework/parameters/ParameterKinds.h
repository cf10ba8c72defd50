#pragma once

#include "framework/parameters/ObloAudioParameter.h"

namespace vantrel
{

/** Reads "On"/"Off"; takes "on", "off" or a number (above 0 is on, 0 and below off). Built like
    ObloAudioParameter. */
class OnOffParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;

    DisplayScale getDisplayScale() const override;
    double displayNumberAt(float normalised) const override;

protected:
    TextReading readingOfDisplayNumber(double number) const override;
    juce::String textForValue(float normalised) const override;
    std::optional<TextReading> readCompactText(const juce::String& compact) const override;
};

/** Reads the normalised position in percent, whatever the real range ("55.6%"); takes "55.6%"
    or "55.6". */
class PercentParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;

    DisplayScale getDisplayScale() const override;
    double displayNumberAt(float normalised) const override;

protected:
    TextReading readingOfDisplayNumber(double number) const override;
    juce::String textForValue(float normalised) const override;
    std::optional<TextReading> readCompactText(const juce::String& compact) const override;
};

/** Reads dry/wet shares of the normalised position ("70/30"); takes both shares (adding up to
    100) or the dry share alone, as the text starts ("70" is 70/30). */
class MixParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;

    DisplayScale getDisplayScale() const override;
    double displayNumberAt(float normalised) const override;

protected:
    TextReading readingOfDisplayNumber(double number) const override;
    juce::String textForValue(float normalised) const override;
    std::optional<TextReading> readCompactText(const juce::String& compact) const override;
};

/** Reads the real value as "10.0 ms" or "1.50 sec"; takes milliseconds with or without "ms",
    or seconds with "sec" or "s". */
class MilliSecondsParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;

    DisplayScale getDisplayScale() const override;

protected:
    juce::String textForValue(float normalised) const override;
    std::optional<TextReading> readCompactText(const juce::String& compact) const override;
    bool textShowsReading(const juce::String& text, double milliseconds) const override;
};

/**
    A frequency in hertz on a logarithmic mapping of the normalised value:
    f = 10^(logMin + (logMax - logMin) * v), from minHz at 0 to maxHz at 1; with `inverted` the
    mapping is mirrored inside the range (maxHz at 0, minHz at 1). The base range is 0..1, so a
    bound slider moves in normalised units. The value is not clamped. Reads "12000.00 hz"; takes
    hertz with or without "hz", or kilohertz with "khz".
*/
class FrequencyParameter : public ObloAudioParameter
{
public:
    FrequencyParameter(const juce::String& parameterID, const juce::String& name, float defaultHz,
                       float minHz, float maxHz, float interval);
    ~FrequencyParameter() override = default;

    /** Hertz, from the logarithmic (possibly inverted) mapping. Any thread. */
    float getRealValue() const override;
    /** Hertz at any normalised value, as getRealValue maps the current one. */
    float hertzAt(float normalised) const;

    /** Set once after construction (before the parameter is shared); does not move the default. */
    bool inverted = false;
    const float maxHz;
    const float minHz;
    const double logMin;
    const double logMax;

    DisplayScale getDisplayScale() const override;
    double displayNumberAt(float normalised) const override;

protected:
    TextReading readingOfDisplayNumber(double number) const override;
    juce::String textForValue(float normalised) const override;
    std::optional<TextReading> readCompactText(const juce::String& compact) const override;
};

} // namespace vantrel
