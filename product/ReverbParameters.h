#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

#include "framework/parameters/ObloAudioParameter.h"

namespace vantrel
{
class PluginState;
}

/** Identifiers shared by the processor, the plugin state and the editor. */
namespace TZ5ParameterIDs
{
/** The editor's scale kept in the plugin state; no parameter. The framework's name for it
    (PluginState::uiRatio), which the plugin state and the editor use. */
extern const juce::Identifier& uiRatio;
extern const juce::Identifier bypass;
extern const juce::Identifier predelay;
extern const juce::Identifier size;
extern const juce::Identifier earlySize;
extern const juce::Identifier earlyLevel;
extern const juce::Identifier band;
extern const juce::Identifier damp;
extern const juce::Identifier width;
extern const juce::Identifier mix;
extern const juce::Identifier mod;
} // namespace TZ5ParameterIDs

enum class TZ5ParameterKind
{
    onOff,
    milliSeconds,
    percent,
    frequency,         ///< logarithmic, minHz at 0 .. maxHz at 1
    invertedFrequency, ///< logarithmic, maxHz at 0 .. minHz at 1; default placed as if not inverted
    mix
};

/** One row of the parameter table: range in real units (hertz for frequencies). */
struct TZ5ParameterInfo
{
    const char* id;
    const char* name;
    TZ5ParameterKind kind;
    float min;
    float max;
    float defaultValue;
    float interval;
    float skew; ///< 1 for the frequency kinds, whose mapping is their own
};

namespace TZ5Parameters
{
constexpr int count = 10;

/** The ten parameters; the array order is the host index. */
extern const std::array<TZ5ParameterInfo, count> table;

/** The row with this ID, or null. */
const TZ5ParameterInfo* find(const juce::String& id);

/** Whether the parameter belongs to the session rather than to a sound (Bypass): preset loads
    keep its value and presets do not carry it. */
bool isSessionParameter(const juce::String& id);

/** The value a tree saved with PresetVersion 0 stored for `id`, as today's normalised value.
    Every tree so far holds today's normalised values, so it returns `value`; the processor and
    the LV2 bundle's presets both read old trees through it. */
float convertLegacyValue(const juce::String& id, float value);

/** Creates one parameter of the row's kind ("Damping" comes back already inverted). */
std::unique_ptr<vantrel::ObloAudioParameter> create(const TZ5ParameterInfo& info);

/** Creates all ten in host order, ready for PluginState::registerParameter. */
std::vector<std::unique_ptr<vantrel::ObloAudioParameter>> createAll();

/** Creates all ten and registers them with the state in host order (the processor's host
    parameter list owns them afterwards). Construction only. */
void registerAll(vantrel::PluginState& state);
} // namespace TZ5Parameters
