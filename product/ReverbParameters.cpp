/*
 * Defines the ten parameter IDs once, the table of their ranges and kinds, and the factory that
 * turns each row into a framework parameter. One text constant per ID feeds both the Identifier
 * and the table row, so the two spellings cannot drift apart. Table order is the host order, and
 * createAll() and registerAll() keep it. find() and isSessionParameter() compare against the same
 * text.
 */
#include "product/ReverbParameters.h"

#include "framework/parameters/ParameterKinds.h"
#include "framework/state/PluginState.h"

namespace
{
// Each parameter's ID, spelled here only: the Identifiers and the table's rows both take it.
namespace idText
{
constexpr char bypass[] = "bypass";
constexpr char predelay[] = "predelay";
constexpr char size[] = "size";
constexpr char earlySize[] = "earlySize";
constexpr char earlyLevel[] = "earlyLevel";
constexpr char band[] = "band";
constexpr char damp[] = "damp";
constexpr char width[] = "width";
constexpr char mix[] = "mix";
constexpr char mod[] = "mod";
} // namespace idText
} // namespace

namespace TZ5ParameterIDs
{
// A reference to the framework's identifier rather than a copy, so both names denote the same
// object.
const juce::Identifier& uiRatio = vantrel::PluginState::uiRatio;
const juce::Identifier bypass { idText::bypass };
const juce::Identifier predelay { idText::predelay };
const juce::Identifier size { idText::size };
const juce::Identifier earlySize { idText::earlySize };
const juce::Identifier earlyLevel { idText::earlyLevel };
const juce::Identifier band { idText::band };
const juce::Identifier damp { idText::damp };
const juce::Identifier width { idText::width };
const juce::Identifier mix { idText::mix };
const juce::Identifier mod { idText::mod };
} // namespace TZ5ParameterIDs

namespace TZ5Parameters
{

using Kind = TZ5ParameterKind;

// clang-format off
const std::array<TZ5ParameterInfo, count> table { {
    // id                  name            kind                      min      max       default   interval  skew
    { idText::bypass,     "Bypass",       Kind::onOff,               0.0f,    1.0f,     0.0f,     0.0f,     1.0f },
    { idText::predelay,   "PreDelay",     Kind::milliSeconds,        0.0f,    300.0f,   10.0f,    1.0f,     0.5f },
    { idText::size,       "Size",         Kind::percent,             0.1f,    1.0f,     0.6f,     0.0f,     1.0f },
    { idText::earlySize,  "Early Size",   Kind::percent,             0.1f,    0.5f,     0.2f,     0.0f,     1.0f },
    { idText::earlyLevel, "Early Level",  Kind::percent,             0.0f,    1.5f,     0.1f,     0.0f,     1.0f },
    { idText::band,       "Bandwidth",    Kind::frequency,           1000.0f, 21000.0f, 12000.0f, 0.0f,     1.0f },
    { idText::damp,       "Damping",      Kind::invertedFrequency,   1500.0f, 15000.0f, 7000.0f,  0.0f,     1.0f },
    { idText::width,      "Stereo Width", Kind::percent,             0.0f,    1.0f,     1.0f,     0.0f,     1.0f },
    { idText::mix,        "Dry/Wet",      Kind::mix,                 0.0f,    1.0f,     0.3f,     0.0f,     1.0f },
    { idText::mod,        "Modulation",   Kind::percent,             0.0f,    2.0f,     0.0f,     0.0f,     1.0f },
} };
// clang-format on

const TZ5ParameterInfo* find(const juce::String& id)
{
    // A linear search over the ten rows; an ID not in the table gives null.
    for (auto& info : table)
        if (id == info.id)
            return &info;
    return nullptr;
}

bool isSessionParameter(const juce::String& id)
{
    // Bypass is the only session parameter.
    return id == idText::bypass;
}

float convertLegacyValue(const juce::String&, float value)
{
    // The ID is ignored, and every stored value passes through unchanged.
    return value;
}

std::unique_ptr<vantrel::ObloAudioParameter> create(const TZ5ParameterInfo& i)
{
    // Each kind maps to its framework class. The two frequency kinds share FrequencyParameter,
    // which takes no skew because its mapping is logarithmic.
    switch (i.kind)
    {
        case Kind::onOff:
            return std::make_unique<vantrel::OnOffParameter>(i.id, i.name, i.defaultValue, i.min, i.max, i.interval, i.skew);
        case Kind::milliSeconds:
            return std::make_unique<vantrel::MilliSecondsParameter>(i.id, i.name, i.defaultValue, i.min, i.max, i.interval, i.skew);
        case Kind::percent:
            return std::make_unique<vantrel::PercentParameter>(i.id, i.name, i.defaultValue, i.min, i.max, i.interval, i.skew);
        case Kind::mix:
            return std::make_unique<vantrel::MixParameter>(i.id, i.name, i.defaultValue, i.min, i.max, i.interval, i.skew);
        case Kind::frequency:
        case Kind::invertedFrequency:
        {
            // Bandwidth and Damping both come here, but only Damping sets inverted, so its control
            // runs from 15000 Hz at 0 down to 1500 Hz at 1.
            auto p = std::make_unique<vantrel::FrequencyParameter>(i.id, i.name, i.defaultValue, i.min, i.max, i.interval);
            // Inverted after construction: the stored default keeps the non-inverted position.
            p->inverted = i.kind == Kind::invertedFrequency;
            return p;
        }
    }
    // Reached only for a kind value outside the enumerators; it asserts in debug builds and
    // returns null.
    jassertfalse;
    return {};
}

std::vector<std::unique_ptr<vantrel::ObloAudioParameter>> createAll()
{
    std::vector<std::unique_ptr<vantrel::ObloAudioParameter>> parameters;
    // One slot per row, filled in table order, which becomes the host index.
    parameters.reserve(table.size());
    for (auto& info : table)
        parameters.push_back(create(info));
    return parameters;
}

void registerAll(vantrel::PluginState& state)
{
    // Each release() hands the raw pointer to registerParameter; the emptied unique_ptrs are
    // destroyed with the temporary vector after the loop.
    for (auto& p : createAll())
        state.registerParameter(p.release());
}

} // namespace TZ5Parameters
