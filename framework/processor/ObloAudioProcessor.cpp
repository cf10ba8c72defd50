#include "framework/processor/ObloAudioProcessor.h"

#include <climits>
#include <cstdlib>

namespace vantrel
{

namespace
{
/** The text's leading decimal integer as atoi reads it (0 when it starts with no digits), but
    defined for texts whose number does not fit an int: a chunk may carry anything. */
int leadingInteger(const juce::String& text)
{
    const auto value = std::strtoll(text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit((long long) INT_MIN, (long long) INT_MAX, value);
}
} // namespace

// The state reaches its owner only through what PluginState::Owner names. The owner is turned
// into one here, where the processor is known, so the state's files include no processor.
PluginState::PluginState(ObloAudioProcessor& processor)
    : PluginState(Owner { processor, [&processor](const juce::String& parameterID, float value) {
                             return processor.convertLegacyParameterValue(parameterID, value);
                         } })
{
}

ObloAudioProcessor::ObloAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      state(*this)
{
    state.addListener(this);
}

ObloAudioProcessor::~ObloAudioProcessor()
{
    state.removeListener(this);
}

const juce::String ObloAudioProcessor::getName() const
{
    return JucePlugin_Name; // the build's name for the plug-in
}

const juce::String ObloAudioProcessor::getProgramName(int)
{
    return state.getPresetName();
}

void ObloAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto width = editorWidth.load();
    const auto height = editorHeight.load();
    if (width > 0)
    {
        state.setStringProperty("UIWidth", juce::String(width));
        state.setStringProperty("UIHeight", juce::String(height));
    }

    if (auto xml = state.createStateXml())
    {
        compareSlots.writeTo(*xml);
        state.writePresetPlace(*xml);
        copyXmlToBinary(*xml, destData);
    }
}

void ObloAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    state.loadFromBinary(data, sizeInBytes);
    // Parsed once more for the A/B slot and the preset's place; a chunk the state refused
    // changes neither.
    if (const auto tree = PluginState::decodeChunk(data, sizeInBytes);
        tree != nullptr && tree->hasTagName(StateTree::rootTag.toString()))
    {
        compareSlots.readFrom(*tree);
        state.readPresetPlace(*tree);
    }
    editorWidth = leadingInteger(state.getStringProperty("UIWidth"));
    editorHeight = leadingInteger(state.getStringProperty("UIHeight"));
}

float ObloAudioProcessor::convertLegacyParameterValue(const juce::String&, float value)
{
    return value;
}

} // namespace vantrel
