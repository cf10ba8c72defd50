#pragma once

#include "framework/parameters/ObloAudioParameter.h"

namespace vantrel
{

/** Reads "On"/"Off". Built like ObloAudioParameter. */
class OnOffParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;
    juce::String getText(float, int) const override;
};

/** Reads the normalised position in percent, whatever the real range ("55.6%"). */
class PercentParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;
    juce::String getText(float, int) const override;
};

/** Reads dry/wet shares of the normalised position ("70/30"). */
class MixParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;
    juce::String getText(float, int) const override;
};

/** Reads the real value as "10.0 ms" or "1.50 sec". */
class MilliSecondsParameter : public ObloAudioParameter
{
public:
    using ObloAudioParameter::ObloAudioParameter;
    juce::String getText(float, int) const override;
};

/**
    A frequency in hertz on a logarithmic mapping of the normalised value:
    f = 10^(logMin + (logMax - logMin) * v), from minHz at 0 to maxHz at 1; with `inverted` the
    mapping is mirrored inside the range (maxHz at 0, minHz at 1). The base range is 0..1, so a
    bound slider moves in normalised units. The value is not clamped.
*/
class FrequencyParameter : public ObloAudioParameter
{
public:
    FrequencyParameter(const juce::String& parameterID, const juce::String& name, float defaultHz,
                       float minHz, float maxHz, float interval);
    ~FrequencyParameter() override = default;

    juce::String getText(float, int) const override;
    /** Hertz, from the logarithmic (possibly inverted) mapping. Any thread. */
    float getRealValue() const override;

    /** Set once after construction (before the parameter is shared); does not move the default. */
    bool inverted = false;
    const float maxHz;
    const float minHz;
    const double logMin;
    const double logMax;
};

} // namespace vantrel
