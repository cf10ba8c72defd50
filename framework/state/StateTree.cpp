/*
 * Turns the numbers in a stored state tree into normalised parameter values by one rule for every
 * reader. parameterValues walks the parameters and skips those a preset load keeps. For each
 * remaining one it reads the attribute, falling back to the default, and passes it through
 * valueFromStored.
 */
#include "framework/state/StateTree.h"

#include "framework/parameters/ObloAudioParameter.h"

#include <cmath>
#include <limits>

namespace vantrel::StateTree
{
const juce::Identifier rootTag { "PluginState" };
const juce::Identifier presetAttribute { "preset" };
const juce::Identifier bankAttribute { "bank" };
const juce::Identifier versionAttribute { "PresetVersion" };
const juce::Identifier modifiedAttribute { "modified" };

float valueFromStored(double stored, float fallback, const juce::String& parameterID, const Reading& how)
{
    if (! std::isfinite(stored))
        return fallback;

    // Clamped to the float range before the cast, so 1e300 becomes the float maximum and then 1.0
    // in the last jlimit.
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    auto value = (float) juce::jlimit(-largest, largest, stored);
    // Old trees may legitimately hold other ranges: the product's conversion sees them raw.
    if (how.version == 0 && how.convertLegacy != nullptr)
        value = how.convertLegacy(parameterID, value);

    // A legacy conversion that returns NaN or infinity also falls back to the default.
    return std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : fallback;
}

std::vector<ParameterValue> parameterValues(const juce::XmlElement& element,
                                            const juce::Array<ObloAudioParameter*>& parameters,
                                            const Reading& how)
{
    std::vector<ParameterValue> values;
    values.reserve((size_t) parameters.size());
    for (auto* p : parameters)
    {
        if (how.source == LoadSource::preset && how.keptByPresetLoads != nullptr
            && how.keptByPresetLoads(p->parameterID))
            continue;
        const auto fallback = p->getDefaultValue();
        // A missing attribute yields the default itself, which then goes through the same checks.
        const auto stored = element.getDoubleAttribute(p->parameterID, (double) fallback);
        values.push_back({ p, valueFromStored(stored, fallback, p->parameterID, how) });
    }
    return values;
}
} // namespace vantrel::StateTree
