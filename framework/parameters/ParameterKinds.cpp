#include "framework/parameters/ParameterKinds.h"

#include "framework/parameters/ValueText.h"

#include <cmath>

namespace vantrel
{

juce::String OnOffParameter::getText(float, int) const { return onOffText(getValue()); }
juce::String PercentParameter::getText(float, int) const { return percentText(getValue()); }
juce::String MixParameter::getText(float, int) const { return mixText(getValue()); }

juce::String MilliSecondsParameter::getText(float, int) const
{
    return milliSecondsText(getRange().convertFrom0to1(getValue()));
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
    setDefaultValue((float) (((double) std::log10(defaultHz) - logMin) / (logMax - logMin)));
}

float FrequencyParameter::getRealValue() const
{
    const auto v = (double) getValue();
    const auto f = std::pow(10.0, logMin + (logMax - logMin) * v);
    if (! inverted)
        return (float) f;
    return (float) ((double) maxHz - f + (double) minHz);
}

juce::String FrequencyParameter::getText(float, int) const
{
    return frequencyText(getRealValue());
}

} // namespace vantrel
