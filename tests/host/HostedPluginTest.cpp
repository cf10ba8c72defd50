// Loads the built VST3 and LV2 bundles the way a DAW does (JUCE's hosting classes, no shortcut
// into our own code) and checks what a host sees: names, parameters, texts, layouts, state, sound.

#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include "HostedPluginFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
using namespace tz5host;

// A signal that excites everything: clicks, a noise burst and a sine, different on each side,
// followed by silence for the tail.
juce::AudioBuffer<float> makeTestSignal(int numChannels)
{
    juce::AudioBuffer<float> signal(numChannels, (int) sampleRate * 2);
    signal.clear();
    juce::Random random(42);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = signal.getWritePointer(ch);
        x[ch * 7] = 0.9f;
        for (int i = 1000; i < 3000; ++i)
            x[i] = (random.nextFloat() * 2.0f - 1.0f) * 0.4f;
        for (int i = 20000; i < 40000; ++i)
            x[i] = 0.3f * std::sin(0.05f * (float) i * (float) (ch + 1));
    }
    return signal;
}

juce::AudioBuffer<float> processInBlocks(juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> audio(input);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        processor.processBlock(block, midi);
    }
    return audio;
}

// Index of the first sample that differs, or -1 when both are identical to the bit.
int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return i;
    return -1;
}

bool hasSound(const juce::AudioBuffer<float>& audio, int from)
{
    return audio.getMagnitude(from, audio.getNumSamples() - from) > 1.0e-4f;
}

// The processor's own state blob with every parameter away from its start value.
juce::MemoryBlock makeNonDefaultProcessorState()
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    const std::array<float, 10> values { 0.0f, 0.3f, 0.8f, 0.6f, 0.5f, 0.4f, 0.2f, 0.7f, 0.6f, 0.35f };
    auto parameters = processor.getParameters();
    for (int i = 0; i < juce::jmin(parameters.size(), (int) values.size()); ++i)
        parameters[i]->setValue(values[(size_t) i]);
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

// The host chunk of a JUCE-built VST3 as JUCE's host keeps it: the component state, which the
// plug-in reads as the processor's blob.
juce::MemoryBlock wrapForVst3Host(const juce::MemoryBlock& processorBlob)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(processorBlob.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(state, result);
    return result;
}

juce::MemoryBlock vst3ComponentState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostChunk;
    instance.getStateInformation(hostChunk);
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostChunk.getData(), (int) hostChunk.getSize()))
        if (auto* child = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(child->getAllSubText());
    return component;
}

/** Runs one silent block of a prepared instance: JUCE's LV2 host hands the values it was given
    to the plug-in with a block (and preparing anew would start a new instance). */
void runOneBlock(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block(2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    instance.processBlock(block, midi);
}
} // namespace

TEST_F(HostedPlugin, Vst3DescribesTheProduct)
{
    const auto description = describeVst3();
    EXPECT_EQ(description.name, pluginName);
    EXPECT_EQ(description.manufacturerName, "Vantrel Audio");
    EXPECT_EQ(description.version, "1.3.0");
    EXPECT_EQ(description.category, "Fx|Reverb");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);

    auto instance = loadVst3();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), pluginName);
    EXPECT_FALSE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_EQ(instance->getLatencySamples(), 0);
    EXPECT_EQ(instance->getBusCount(true), 1) << "no side-chain input";
    EXPECT_EQ(instance->getBusCount(false), 1);
    EXPECT_NE(instance->getBypassParameter(), nullptr) << "the wrapper offers the host bypass";
}

TEST_F(HostedPlugin, Lv2IsFoundByUriAndDescribesTheProduct)
{
    const auto description = describeLv2();
    EXPECT_EQ(description.fileOrIdentifier, TZ5_LV2_URI);
    EXPECT_EQ(description.name, pluginName);
    EXPECT_EQ(description.manufacturerName, "Vantrel Audio");
    EXPECT_EQ(description.category, "Reverb Plugin") << "lilv's label of lv2:ReverbPlugin";
    EXPECT_FALSE(description.isInstrument);

    auto instance = loadLv2();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), pluginName);
    EXPECT_EQ(instance->getBusCount(true), 1);
    EXPECT_EQ(instance->getBusCount(false), 1);
}

TEST_F(HostedPlugin, Vst3ShowsTheTenParametersInHostOrderWithTheirTexts)
{
    auto instance = loadVst3();
    ASSERT_NE(instance, nullptr);
    auto parameters = instance->getParameters();
    ASSERT_EQ(parameters.size(), 11) << "ten of ours and the wrapper's bypass";
    EXPECT_EQ(parameters.getLast(), instance->getBypassParameter());

    for (int i = 0; i < 10; ++i)
    {
        const auto& expected = expectedParameters[(size_t) i];
        auto* parameter = parameters[i];
        EXPECT_EQ(parameter->getName(100), expected.name) << "index " << i;
        EXPECT_EQ(parameter->getCurrentValueAsText(), expected.textAtStart) << expected.name;
        EXPECT_TRUE(parameter->isAutomatable()) << expected.name;
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            EXPECT_EQ(withId->getParameterID(), juce::String(i)) << "VST3 identifies parameters by index";
    }

    // A host change shows up in the plug-in's own texts.
    parameters[8]->setValue(0.5f);
    EXPECT_EQ(parameters[8]->getCurrentValueAsText(), "50/50");
    parameters[6]->setValue(1.0f);
    EXPECT_EQ(parameters[6]->getCurrentValueAsText(), "1500.00 hz");
}

TEST_F(HostedPlugin, Lv2ShowsTheTenParametersByName)
{
    auto instance = loadLv2();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getParameters().size(), 11) << "ten of ours and the wrapper's bypass";
    for (const auto& expected : expectedParameters)
    {
        auto* parameter = findByName(*instance, expected.name);
        ASSERT_NE(parameter, nullptr) << expected.name;
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            EXPECT_TRUE(withId->getParameterID().endsWith(expected.id)) << withId->getParameterID();
    }
}

// The wrapper answers as the processor does (ProcessorTest holds the processor's answers).
TEST_F(HostedPlugin, Vst3AcceptsTheLayoutsTheProcessorAccepts)
{
    auto instance = loadVst3();
    ASSERT_NE(instance, nullptr);
    VantrelAlgorithmicReverbAudioProcessor processor;
    using Set = juce::AudioChannelSet;
    for (const auto& [in, out] : { std::pair { Set::mono(), Set::mono() }, { Set::stereo(), Set::stereo() },
                                   { Set::mono(), Set::stereo() }, { Set::stereo(), Set::mono() } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(in);
        layout.outputBuses.add(out);
        EXPECT_EQ(instance->checkBusesLayoutSupported(layout), processor.checkBusesLayoutSupported(layout))
            << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_F(HostedPlugin, Lv2OffersStereo)
{
    auto instance = loadLv2();
    ASSERT_NE(instance, nullptr);
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add(juce::AudioChannelSet::stereo());
    stereo.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(instance->checkBusesLayoutSupported(stereo));
    EXPECT_EQ(instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(instance->getMainBusNumOutputChannels(), 2);
}

TEST_F(HostedPlugin, Vst3ChunkIsTheProcessorsBlob)
{
    const auto blob = makeNonDefaultProcessorState();
    auto instance = loadVst3();
    ASSERT_NE(instance, nullptr);
    const auto chunk = wrapForVst3Host(blob);
    instance->setStateInformation(chunk.getData(), (int) chunk.getSize());

    // What the plug-in hands back begins with exactly the processor's blob (JUCE's VST3 wrapper
    // appends its own bypass record after it).
    const auto component = vst3ComponentState(*instance);
    ASSERT_GE(component.getSize(), blob.getSize());
    EXPECT_EQ(juce::MemoryBlock(component.getData(), blob.getSize()), blob);
}

TEST_F(HostedPlugin, Vst3StateMovesBetweenInstances)
{
    auto source = loadVst3();
    auto target = loadVst3();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    auto sourceParameters = source->getParameters();
    for (int i = 1; i < 10; ++i)
        sourceParameters[i]->setValue(0.05f * (float) i + 0.1f);

    juce::MemoryBlock chunk;
    source->getStateInformation(chunk);
    target->setStateInformation(chunk.getData(), (int) chunk.getSize());

    for (const auto& expected : expectedParameters)
    {
        auto* from = findByName(*source, expected.name);
        auto* to = findByName(*target, expected.name);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        EXPECT_FLOAT_EQ(to->getValue(), from->getValue()) << expected.name;
        EXPECT_EQ(to->getCurrentValueAsText(), from->getCurrentValueAsText()) << expected.name;
    }
}

// The LV2's state is its port values beside the processor's tree.
TEST_F(HostedPlugin, Lv2StateMovesBetweenInstances)
{
    auto source = loadLv2();
    auto target = loadLv2();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    source->prepareToPlay(sampleRate, blockSize);
    target->prepareToPlay(sampleRate, blockSize);
    for (int i = 1; i < 10; ++i)
        findByName(*source, expectedParameters[(size_t) i].name)->setValue(0.05f * (float) i + 0.1f);
    runOneBlock(*source);

    juce::MemoryBlock chunk;
    source->getStateInformation(chunk);
    target->setStateInformation(chunk.getData(), (int) chunk.getSize());
    runOneBlock(*target);

    for (size_t i = 1; i < expectedParameters.size(); ++i)
    {
        auto* from = findByName(*source, expectedParameters[i].name);
        auto* to = findByName(*target, expectedParameters[i].name);
        ASSERT_NE(to, nullptr);
        EXPECT_NEAR(to->getValue(), from->getValue(), 1.0e-6f) << expectedParameters[i].id;
    }
}

namespace
{
/** How a host gives one format the settings before it plays, and the same settings given to the
    in-process processor (not yet prepared). */
struct SoundCase
{
    const char* format; // as the formats call themselves
    void (*prepareWithSettings)(juce::AudioPluginInstance& hosted, VantrelAlgorithmicReverbAudioProcessor& processor);
};

// The VST3 gets the processor's own state, every parameter away from its start value, as a host
// chunk before playback is prepared.
void prepareVst3WithState(juce::AudioPluginInstance& hosted, VantrelAlgorithmicReverbAudioProcessor& processor)
{
    const auto state = makeNonDefaultProcessorState();
    processor.setStateInformation(state.getData(), (int) state.getSize());
    const auto chunk = wrapForVst3Host(state);
    hosted.setStateInformation(chunk.getData(), (int) chunk.getSize());
    hosted.prepareToPlay(sampleRate, blockSize);
}

// The LV2 gets values that a port's float carries exactly (JUCE's LV2 host maps 0..1 linearly
// onto each port's range) once it is prepared: JUCE's LV2 host starts a new instance there.
void prepareLv2WithPortValues(juce::AudioPluginInstance& hosted, VantrelAlgorithmicReverbAudioProcessor& processor)
{
    const std::pair<const char*, float> hostValues[] { { "PreDelay", 0.5f },     { "Size", 0.75f },
                                                       { "Early Size", 0.5f },   { "Early Level", 0.25f },
                                                       { "Stereo Width", 0.5f }, { "Dry/Wet", 0.5f },
                                                       { "Modulation", 0.25f } };
    hosted.prepareToPlay(sampleRate, blockSize);
    for (const auto& [name, value] : hostValues)
    {
        auto* parameter = findByName(hosted, name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValue(value);
        auto* ours = static_cast<vantrel::ObloAudioParameter*>(findByName(processor, name));
        const auto scale = ours->getDisplayScale();
        const auto port = (float) (scale.minimum + (double) value * (scale.maximum - scale.minimum));
        ours->setValue(ours->normalisedAtDisplayNumber((double) port));
    }
}

class HostedSound : public HostedPlugin, public ::testing::WithParamInterface<SoundCase>
{
};
} // namespace

// Given the same settings, the hosted plug-in and the processor in this program give the same
// samples, to the bit.
TEST_P(HostedSound, SoundsExactlyLikeTheProcessor)
{
    auto instance = load(describeFormat(GetParam().format));
    ASSERT_NE(instance, nullptr);
    VantrelAlgorithmicReverbAudioProcessor processor;
    GetParam().prepareWithSettings(*instance, processor);
    ASSERT_FALSE(HasFatalFailure());
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    const auto input = makeTestSignal(2);
    const auto expected = processInBlocks(processor, input);
    ASSERT_TRUE(hasSound(expected, (int) sampleRate)) << "the reverb's tail should still ring after 1 s";
    const auto hosted = processInBlocks(*instance, input);
    instance->releaseResources();

    EXPECT_EQ(firstDifference(hosted, expected), -1);
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedSound,
                         ::testing::Values(SoundCase { "VST3", prepareVst3WithState },
                                           SoundCase { "LV2", prepareLv2WithPortValues }),
                         [](const auto& info) { return std::string(info.param.format); });

TEST_F(HostedPlugin, Vst3ShowsTextsForAnyValueAndReadsTypedValues)
{
    auto instance = loadVst3();
    ASSERT_NE(instance, nullptr);
    auto parameters = instance->getParameters();

    const struct
    {
        int index;
        float value;
        const char* text;
    } texts[] = { { 1, 1.0f, "300.0 ms" }, { 1, 0.0f, "0.0 ms" },  { 8, 0.5f, "50/50" },
                  { 6, 1.0f, "1500.00 hz" }, { 2, 0.0f, "0.0%" }, { 0, 1.0f, "On" } };
    for (const auto& t : texts)
        EXPECT_EQ(parameters[t.index]->getText(t.value, 128), t.text) << expectedParameters[(size_t) t.index].id;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(parameters[i]->getCurrentValueAsText(), expectedParameters[(size_t) i].textAtStart)
            << "asking about other values changes nothing";

    auto* predelay = parameters[1];
    predelay->setValue(predelay->getValueForText("150 ms"));
    EXPECT_EQ(predelay->getCurrentValueAsText(), "150.0 ms") << "typed in milliseconds, not as 0..1";
    auto* band = parameters[5];
    EXPECT_EQ(band->getText(band->getValueForText("8 khz"), 128), "8000.00 hz");
}

namespace
{
struct ValueListener final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override { heard.push_back(value); }
    void parameterGestureChanged(int, bool) override {}
    std::vector<float> heard;
};

juce::MemoryBlock processorStateWithMix(float mix)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    processor.state.findParameter("mix")->setValue(mix);
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}
} // namespace

// After a host restores a project, its parameters show the restored values and whoever listens
// to them hears them (VST3 at once); an LV2 host restores the port values itself.
TEST_F(HostedPlugin, RestoredValuesReachTheHostInBothFormats)
{
    const auto blob = processorStateWithMix(0.9f);

    auto vst3 = loadVst3();
    ASSERT_NE(vst3, nullptr);
    auto* vst3Mix = findByName(*vst3, "Dry/Wet");
    ValueListener vst3Heard;
    vst3Mix->addListener(&vst3Heard);
    const auto vst3Chunk = wrapForVst3Host(blob);
    vst3->setStateInformation(vst3Chunk.getData(), (int) vst3Chunk.getSize());
    EXPECT_NEAR(vst3Mix->getValue(), 0.9f, 1.0e-6f);
    ASSERT_FALSE(vst3Heard.heard.empty());
    EXPECT_NEAR(vst3Heard.heard.back(), 0.9f, 1.0e-6f);
    vst3Mix->removeListener(&vst3Heard);

    auto source = loadLv2();
    ASSERT_NE(source, nullptr);
    source->prepareToPlay(sampleRate, blockSize);
    findByName(*source, "Dry/Wet")->setValue(0.9f);
    runOneBlock(*source);
    juce::MemoryBlock lv2Chunk;
    source->getStateInformation(lv2Chunk);

    auto lv2 = loadLv2();
    ASSERT_NE(lv2, nullptr);
    lv2->prepareToPlay(sampleRate, blockSize);
    auto* lv2Mix = findByName(*lv2, "Dry/Wet");
    lv2->setStateInformation(lv2Chunk.getData(), (int) lv2Chunk.getSize());
    runOneBlock(*lv2);
    EXPECT_NEAR(lv2Mix->getValue(), 0.9f, 1.0e-6f);
}
