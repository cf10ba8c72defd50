#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vantrel
{
class ObloAudioParameter;

/**
    The state tree (root <PluginState>) as every reader takes it apart: the host chunk, a preset
    file, a compare slot and the LV2 bundle's presets all name their attributes here and turn
    stored numbers into parameter values with parameterValues, so a value reads the same
    wherever it was stored.
*/
namespace StateTree
{
extern const juce::Identifier rootTag;          ///< "PluginState"
extern const juce::Identifier presetAttribute;  ///< "preset": the preset's name
extern const juce::Identifier bankAttribute;    ///< "bank": the folder it came from
extern const juce::Identifier versionAttribute; ///< "PresetVersion"
extern const juce::Identifier modifiedAttribute; ///< "modified": edited since the preset loaded

/** Who applies a tree: a host restoring its project sets every parameter; a preset load (a
    file, a built-in preset, a host's preset) leaves the parameters `keptByPresetLoads` names as
    they are. */
enum class LoadSource
{
    host,
    preset
};

/** How a load reads numbers from a tree. */
struct Reading
{
    LoadSource source = LoadSource::host;
    /** True for a parameter a preset load leaves alone (session switches, locked values). */
    std::function<bool(const juce::String& parameterID)> keptByPresetLoads;
    /** The product's conversion of a raw value from a tree saved with PresetVersion 0. */
    std::function<float(const juce::String& parameterID, float value)> convertLegacy;
    /** The PresetVersion of the tree the numbers come from. */
    int version = 0;
};

/** A parameter and the normalised value a load gives it. */
struct ParameterValue
{
    ObloAudioParameter* parameter;
    float value;
};

/** The value a load gives a parameter whose stored number is `stored`: a number that is none
    (or missing, passed as NaN) restores `fallback`, version-0 numbers pass through the legacy
    conversion, and the result is clamped into 0..1, so a corrupt or hostile tree never drives
    the engine outside its ranges. */
float valueFromStored(double stored, float fallback, const juce::String& parameterID, const Reading& how);

/** The values `element` gives the parameters the load sets, in the order of `parameters`:
    each from the attribute named by its ID, the default when the attribute is missing. Changes
    nothing. */
std::vector<ParameterValue> parameterValues(const juce::XmlElement& element,
                                            const juce::Array<ObloAudioParameter*>& parameters,
                                            const Reading& how);
} // namespace StateTree
} // namespace vantrel
