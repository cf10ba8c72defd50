#include "framework/lv2/Lv2Plugin.h"

#include "framework/lv2/Lv2Features.h"
#include "framework/lv2/Lv2Ports.h"
#include "framework/lv2/Lv2StateKeys.h"
#include "framework/parameters/ObloAudioParameter.h"
#include "framework/processor/ObloAudioProcessor.h"
#include "framework/state/XmlWellFormed.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vantrel::lv2
{
namespace
{
/** A port value whose normalised value lies closer than this to the parameter's is not set
    again: a value that only went through the port's float and back stays as it was. */
constexpr float portTolerance = 1.0e-6f;

void copyUnlessSame(const float* from, float* to, int numSamples) noexcept
{
    if (from != to)
        std::copy(from, from + numSamples, to);
}
} // namespace

PluginInstance::PluginInstance(const Product& productIn, double rate, const LV2_Feature* const* features)
    : product(productIn), sampleRate(rate)
{
    const HostFeatures host(features);
    uridMap = host.uridMap;
    if (const auto announced = host.maximumBlockLength())
        maximumBlock = juce::jlimit(1, HostFeatures::largestBlockPrepared, *announced);

    processor.reset(product.createProcessor());
    for (auto* p : processor->getParameters())
        parameters.push_back(static_cast<ObloAudioParameter*>(p));

    controlPorts.assign(parameters.size(), nullptr);
    lastPortValues.assign(parameters.size(), std::numeric_limits<float>::quiet_NaN());
    editorEchoes = std::make_unique<std::atomic<float>[]>(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
        editorEchoes[i] = std::numeric_limits<float>::quiet_NaN();

    lockedAgainstPreset.assign(parameters.size(), false);

    stateKey = map(stateKeys::session(product.uri).toRawUTF8());
    presetKey = map(stateKeys::preset(product.uri).toRawUTF8());
    juceWrapperStateKey = map(stateKeys::juceWrapper(product.uri).toRawUTF8());
    atomString = map(LV2_ATOM__String);
}

PluginInstance::~PluginInstance()
{
    // The processor goes before the JUCE initialiser that its timers and look and feel need.
    processor.reset();
}

LV2_URID PluginInstance::map(const char* uri) const
{
    return uridMap != nullptr ? uridMap->map(uridMap->handle, uri) : 0;
}

void PluginInstance::connectPort(uint32_t port, void* data) noexcept
{
    switch (port)
    {
        case ports::inLeft: audioIn[0] = static_cast<const float*>(data); return;
        case ports::inRight: audioIn[1] = static_cast<const float*>(data); return;
        case ports::outLeft: audioOut[0] = static_cast<float*>(data); return;
        case ports::outRight: audioOut[1] = static_cast<float*>(data); return;
        default: break;
    }
    if (ports::isParameterPort(port, getNumParameters()))
        controlPorts[(size_t) ports::parameterIndex(port)] = static_cast<const float*>(data);
    else if (port == ports::enabled(getNumParameters()))
        enabledPort = static_cast<const float*>(data);
}

void PluginInstance::activate()
{
    processor->setRateAndBufferSizeDetails(sampleRate, maximumBlock);
    processor->prepareToPlay(sampleRate, maximumBlock);
    // A restore before activation (a host applying a preset as it starts, jalv -p) keeps the
    // sync it asked for.
    auto unasked = PortSync::changedOnly;
    nextSync.compare_exchange_strong(unasked, PortSync::all);
    startPending = true;
}

void PluginInstance::noteValueWrittenByEditor(int parameterIndex, float portValue) noexcept
{
    if (parameterIndex >= 0 && parameterIndex < getNumParameters())
        editorEchoes[(size_t) parameterIndex].store(portValue, std::memory_order_relaxed);
}

void PluginInstance::applyPortValues(PortSync sync) noexcept
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (controlPorts[i] == nullptr)
            continue;
        const float value = *controlPorts[i];
        // Most blocks: nothing to sync, the port has not moved, and no write of the editor's is on
        // its way to it.
        if (sync == PortSync::changedOnly && value == lastPortValues[i]
            && std::isnan(editorEchoes[i].load(std::memory_order_relaxed)))
            continue;
        if (! std::isfinite(value))
            continue;
        const bool moved = value != lastPortValues[i];
        lastPortValues[i] = value;
        if (isEditorsOwnWrite(i, value, moved || sync != PortSync::changedOnly))
            continue; // the parameter is there already, or beyond it
        if ((sync == PortSync::changedOnly && ! moved) || sync == PortSync::adopt
            || (sync == PortSync::preset && lockedAgainstPreset[i]))
            continue;

        auto& parameter = *parameters[i];
        const float target = parameter.normalisedAtDisplayNumber((double) value);
        if (std::abs(target - parameter.getValue()) > portTolerance)
            parameter.setValue(target);
    }
}

bool PluginInstance::isEditorsOwnWrite(size_t index, float portValue, bool portSpeaks) noexcept
{
    // The editor's last write is settled by the first run that finds it in the port (its own
    // value, already there or just arrived) or finds the host's own value taking effect there;
    // until then the write may still be on its way to the port.
    const float written = editorEchoes[index].load(std::memory_order_relaxed);
    if (std::isnan(written) || (written != portValue && ! portSpeaks))
        return false;
    // A write the editor makes meanwhile stays due.
    float settled = written;
    editorEchoes[index].compare_exchange_strong(settled, std::numeric_limits<float>::quiet_NaN(),
                                                std::memory_order_relaxed);
    return written == portValue;
}

void PluginInstance::run(uint32_t numSamples) noexcept
{
    applyPortValues(nextSync.exchange(PortSync::changedOnly, std::memory_order_acquire));

    if (startPending.exchange(false, std::memory_order_acquire))
        processor->restartProcessing(); // the engine starts at the values just taken from the ports

    if (audioIn[0] == nullptr || audioIn[1] == nullptr || audioOut[0] == nullptr || audioOut[1] == nullptr)
        return;

    for (uint32_t start = 0; start < numSamples;)
    {
        const int n = (int) std::min<uint32_t>((uint32_t) maximumBlock, numSamples - start);
        processPiece(audioIn[0] + start, audioIn[1] + start, audioOut[0] + start, audioOut[1] + start, n);
        start += (uint32_t) n;
    }
}

void PluginInstance::processPiece(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    copyUnlessSame(inL, outL, n);
    copyUnlessSame(inR, outR, n);
    if (enabledPort != nullptr && *enabledPort <= 0.0f)
        return; // the host's bypass: the input passes unchanged

    float* channels[] { outL, outR };
    juce::AudioBuffer<float> buffer(channels, 2, n); // refers to the host's buffers, allocates nothing
    juce::MidiBuffer noMidi;
    processor->processBlock(buffer, noMidi);
}

//==============================================================================
LV2_State_Status PluginInstance::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    juce::MemoryBlock blob;
    processor->getStateInformation(blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    const auto text = xml->toString(juce::XmlElement::TextFormat().withoutHeader());
    return store(handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    auto stringProperty = [&](LV2_URID key) -> std::optional<juce::String>
    {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto* data = static_cast<const char*>(retrieve(handle, key, &size, &type, &flags));
        if (data == nullptr || type != atomString || size == 0)
            return std::nullopt;
        return juce::String::fromUTF8(data, (int) strnlen(data, size));
    };

    for (size_t i = 0; i < parameters.size(); ++i)
        editorEchoes[i] = std::numeric_limits<float>::quiet_NaN();

    if (const auto text = stringProperty(presetKey))
    {
        const bool loaded = restorePreset(*text);
        nextSync = loaded ? PortSync::preset : PortSync::all;
        return loaded ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
    }
    if (const auto text = stringProperty(stateKey))
    {
        const bool loaded = restoreState(*text);
        nextSync = PortSync::all;
        return loaded ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
    }
    if (const auto blob = stringProperty(juceWrapperStateKey))
    {
        // Saved before the parameters were ports: the host restored no port values for them.
        const bool loaded = restoreJuceWrapperState(*blob);
        nextSync = loaded ? PortSync::adopt : PortSync::all;
        return loaded ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
    }
    // A preset made of port values only.
    nextSync = PortSync::all;
    return LV2_STATE_SUCCESS;
}

bool PluginInstance::restoreState(const juce::String& xmlText)
{
    // The same check host chunks get: JUCE's parser would make a tree of broken text too.
    juce::String problem;
    const auto xml = parseWholeXml(xmlText, problem);
    if (xml == nullptr)
        return false;
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    processor->setStateInformation(blob.getData(), (int) blob.getSize());
    return true;
}

bool PluginInstance::restorePreset(const juce::String& xmlText)
{
    juce::String problem;
    const auto tree = parseWholeXml(xmlText, problem);
    if (tree == nullptr || ! processor->state.loadPresetTree(*tree))
        return false;
    // The preset's port values, which the host sets next, must not undo a locked value. The
    // session's switches are no preset's ports: theirs stay the host's own and apply.
    const auto& state = processor->state;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& id = parameters[i]->parameterID;
        lockedAgainstPreset[i] = state.isKeptByPresetLoads(id) && ! state.sessionParameterIDs.contains(id);
    }
    return true;
}

bool PluginInstance::restoreJuceWrapperState(const juce::String& base64Blob)
{
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding(base64Blob)
        || juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int) blob.getSize()) == nullptr)
        return false;
    processor->setStateInformation(blob.getData(), (int) blob.getSize());
    return true;
}

//==============================================================================
namespace
{
/** The descriptor first, so that the host's pointer to it leads back to the product. */
struct ProductDescriptor
{
    LV2_Descriptor descriptor;
    Product product;
};

PluginInstance* instanceOf(LV2_Handle handle) { return static_cast<PluginInstance*>(handle); }

const LV2_State_Interface stateInterface {
    [](LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
       const LV2_Feature* const*) { return instanceOf(handle)->save(store, state); },
    [](LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
       const LV2_Feature* const*) { return instanceOf(handle)->restore(retrieve, state); },
};
} // namespace

const LV2_Descriptor* describePlugin(const Product& product)
{
    static const ProductDescriptor described {
        {
            product.uri,
            [](const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
            {
                const auto& self = *reinterpret_cast<const ProductDescriptor*>(descriptor);
                if (! (rate > 0.0 && std::isfinite(rate)))
                    return nullptr;
                try
                {
                    return new PluginInstance(self.product, rate, features);
                }
                catch (...) // nothing may be thrown into the host: it learns of the failure from null
                {
                    return nullptr;
                }
            },
            [](LV2_Handle handle, uint32_t port, void* data) { instanceOf(handle)->connectPort(port, data); },
            [](LV2_Handle handle) { instanceOf(handle)->activate(); },
            [](LV2_Handle handle, uint32_t numSamples) { instanceOf(handle)->run(numSamples); },
            [](LV2_Handle handle) { instanceOf(handle)->deactivate(); },
            [](LV2_Handle handle) { delete instanceOf(handle); },
            [](const char* uri) -> const void*
            { return std::strcmp(uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; },
        },
        product,
    };
    return &described.descriptor;
}
} // namespace vantrel::lv2
