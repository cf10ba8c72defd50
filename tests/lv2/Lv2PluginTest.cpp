// The built LV2 as LV2 hosts see it through lilv: its ports in the editor's units, no required
// feature, the factory presets, and the sound it gives, sample for sample against the processor,
// for the values a host sets, for blocks of any length and with the host's bypass.

#include "tests/support/Lv2Host.h"

#include "framework/lv2/Lv2Plugin.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include <gtest/gtest.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <cmath>
#include <cstring>

namespace
{
using tz5lv2::Bundle;
using tz5lv2::Instance;

constexpr double rate = 48000.0;

std::string bundlePath() { return TZ5_LV2_BUNDLE; }

struct ExpectedPort
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit; // units: URI, or null
    const char* property; // one lv2:portProperty it must have, or null
};

// What a host shows for each parameter: the editor's units, the editor's start values.
const ExpectedPort expectedPorts[] {
    { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, nullptr, LV2_CORE__toggled },
    { "predelay", "PreDelay", 0.0f, 300.0f, 10.0f, LV2_UNITS__ms, nullptr },
    { "size", "Size", 0.0f, 100.0f, 55.6f, LV2_UNITS__pc, nullptr },
    { "earlySize", "Early Size", 0.0f, 100.0f, 25.0f, LV2_UNITS__pc, nullptr },
    { "earlyLevel", "Early Level", 0.0f, 100.0f, 6.7f, LV2_UNITS__pc, nullptr },
    { "band", "Bandwidth", 1000.0f, 21000.0f, 12000.0f, LV2_UNITS__hz, "http://lv2plug.in/ns/ext/port-props#logarithmic" },
    { "damp", "Damping", 1500.0f, 15000.0f, 9500.0f, LV2_UNITS__hz, nullptr },
    { "width", "Stereo Width", 0.0f, 100.0f, 100.0f, LV2_UNITS__pc, nullptr },
    { "mix", "Dry/Wet", 0.0f, 100.0f, 30.0f, LV2_UNITS__pc, LV2_CORE__integer },
    { "mod", "Modulation", 0.0f, 100.0f, 0.0f, LV2_UNITS__pc, nullptr },
};

std::string nodeText(const LilvNode* node) { return node != nullptr ? lilv_node_as_string(node) : ""; }

class Lv2Plugin : public ::testing::Test
{
protected:
    Bundle bundle { bundlePath(), TZ5_LV2_URI };
    tz5lv2::UridMap map;

    void SetUp() override { ASSERT_NE(bundle.plugin, nullptr) << "lilv finds no " << TZ5_LV2_URI << " in " << bundlePath(); }

    std::unique_ptr<Instance> instantiate(std::vector<const LV2_Feature*> features = {})
    {
        features.push_back(nullptr);
        return std::make_unique<Instance>(bundle, rate, features.data());
    }
};

// The in-process processor with the given port values, as the plug-in reads them.
struct InProcess
{
    VantrelAlgorithmicReverbAudioProcessor processor;

    void set(const char* id, float portValue)
    {
        auto* p = processor.state.findParameter(id);
        p->setValue(p->normalisedAtDisplayNumber(portValue));
    }

    std::vector<float> run(const std::vector<float>& input, int block)
    {
        std::vector<float> left(input), right(input);
        for (size_t start = 0; start < left.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t>((size_t) block, left.size() - start);
            float* channels[] { left.data() + start, right.data() + start };
            juce::AudioBuffer<float> buffer(channels, 2, n);
            juce::MidiBuffer midi;
            processor.processBlock(buffer, midi);
        }
        return left;
    }
};

std::vector<float> impulseAndNoise(int length)
{
    std::vector<float> x((size_t) length, 0.0f);
    x[0] = 0.8f;
    juce::Random random(5);
    for (int i = 3000; i < 6000 && i < length; ++i)
        x[(size_t) i] = (random.nextFloat() - 0.5f) * 0.3f;
    return x;
}

std::vector<float> runInBlocks(Instance& instance, const std::vector<float>& input, int block)
{
    std::vector<float> left;
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t>((size_t) block, input.size() - start);
        instance.run(input.data() + start, input.data() + start, n, &left);
    }
    return left;
}

/** Two channels that differ and move all the time, so audio taken from the wrong place or the
    wrong channel shows in the output. */
struct Stereo
{
    std::vector<float> left, right;
};

Stereo movingStereo(int length)
{
    Stereo s { impulseAndNoise(length), std::vector<float>((size_t) length) };
    juce::Random random(23);
    for (size_t i = 0; i < s.right.size(); ++i)
        s.right[i] = (random.nextFloat() - 0.5f) * 0.2f + 0.1f * std::sin(0.01f * (float) i);
    return s;
}

int totalLength(const std::vector<int>& blocks)
{
    int total = 0;
    for (const int n : blocks)
        total += n;
    return total;
}

/** Runs the host's blocks; with `inPlace` the outputs are connected to the inputs' buffers, as
    hosts may do. `enabledPerBlock` sets the host's bypass port before each block, when given. */
Stereo runHostBlocks(Instance& instance, const Stereo& input, const std::vector<int>& blocks, bool inPlace,
                     const std::vector<float>& enabledPerBlock = {})
{
    if (inPlace)
        for (size_t c = 0; c < 2; ++c)
            lilv_instance_connect_port(instance.instance, instance.audioOutPorts[c], instance.in((int) c));
    Stereo output;
    size_t done = 0;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        if (b < enabledPerBlock.size())
            instance.control("enabled") = enabledPerBlock[b];
        const auto n = (size_t) blocks[b];
        std::copy_n(input.left.begin() + (long) done, n, instance.in(0));
        std::copy_n(input.right.begin() + (long) done, n, instance.in(1));
        lilv_instance_run(instance.instance, (uint32_t) n);
        const float* outL = inPlace ? instance.in(0) : instance.out(0);
        const float* outR = inPlace ? instance.in(1) : instance.out(1);
        output.left.insert(output.left.end(), outL, outL + n);
        output.right.insert(output.right.end(), outR, outR + n);
        done += n;
    }
    if (inPlace)
        instance.connectAll();
    return output;
}

/** The processor in-process, given each host block in pieces of at most `piece` samples;
    blocks whose `processed` flag is false pass untouched and the processor never sees them. */
Stereo referenceInPieces(juce::AudioProcessor& processor, const Stereo& input, const std::vector<int>& blocks, int piece,
                         const std::vector<bool>& processed = {})
{
    Stereo output = input;
    size_t start = 0;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const auto end = start + (size_t) blocks[b];
        if (b >= processed.size() || processed[b])
            for (auto at = start; at < end; at += (size_t) piece)
            {
                const int n = (int) std::min((size_t) piece, end - at);
                float* channels[] { output.left.data() + at, output.right.data() + at };
                juce::AudioBuffer<float> buffer(channels, 2, n);
                juce::MidiBuffer midi;
                processor.processBlock(buffer, midi);
            }
        start = end;
    }
    return output;
}
} // namespace

TEST_F(Lv2Plugin, DescribesItsParametersAsControlPortsInTheEditorsUnits)
{
    auto* unitPredicate = bundle.uri(LV2_UNITS__unit);
    for (const auto& expected : expectedPorts)
    {
        SCOPED_TRACE(expected.symbol);
        const auto* port = bundle.port(expected.symbol);
        ASSERT_NE(port, nullptr);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(bundle.plugin, port, &def, &min, &max);
        EXPECT_FLOAT_EQ(lilv_node_as_float(min), expected.minimum);
        EXPECT_FLOAT_EQ(lilv_node_as_float(max), expected.maximum);
        // Shown to one decimal, as the editor's text shows it.
        EXPECT_NEAR(lilv_node_as_float(def), expected.defaultValue, 0.05f);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);

        auto* name = lilv_port_get_name(bundle.plugin, port);
        EXPECT_EQ(nodeText(name), expected.name);
        lilv_node_free(name);

        auto* units = lilv_port_get(bundle.plugin, port, unitPredicate);
        EXPECT_EQ(nodeText(units), expected.unit != nullptr ? expected.unit : "");
        lilv_node_free(units);
        if (expected.property != nullptr)
        {
            auto* property = bundle.uri(expected.property);
            EXPECT_TRUE(lilv_port_has_property(bundle.plugin, port, property));
            lilv_node_free(property);
        }
    }
    lilv_node_free(unitPredicate);

    auto* required = lilv_plugin_get_required_features(bundle.plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u) << "every host feature is optional";
    lilv_nodes_free(required);

    auto* enabled = bundle.uri(LV2_CORE_PREFIX "enabled");
    auto* designation = bundle.uri(LV2_CORE__designation);
    EXPECT_NE(lilv_plugin_get_port_by_designation(bundle.plugin, nullptr, enabled), nullptr)
        << "the host's bypass has a port of its own";
    lilv_node_free(enabled);
    lilv_node_free(designation);
}

TEST_F(Lv2Plugin, NamesItsProprietaryLicence)
{
    auto* licencePredicate = bundle.uri("http://usefulinc.com/ns/doap#license");
    auto* licences = lilv_plugin_get_value(bundle.plugin, licencePredicate);
    ASSERT_EQ(lilv_nodes_size(licences), 1u);
    const auto* licence = lilv_nodes_get_first(licences);
    EXPECT_EQ(nodeText(licence), std::string(TZ5_LV2_URI) + "#licence");
    auto* labelPredicate = bundle.uri(LILV_NS_RDFS "label");
    auto* label = lilv_world_get(bundle.world, licence, labelPredicate, nullptr);
    EXPECT_NE(nodeText(label).find("All rights reserved"), std::string::npos) << nodeText(label);
    lilv_node_free(label);
    lilv_node_free(labelPredicate);
    lilv_nodes_free(licences);
    lilv_node_free(licencePredicate);
}

TEST_F(Lv2Plugin, MixPortOffersTheEditorsTextsAsScalePoints)
{
    auto* points = lilv_port_get_scale_points(bundle.plugin, bundle.port("mix"));
    std::map<float, std::string> labels;
    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get(points, i);
        labels[lilv_node_as_float(lilv_scale_point_get_value(point))] = nodeText(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(points);
    const std::map<float, std::string> expected { { 0.0f, "100/0" }, { 30.0f, "70/30" }, { 50.0f, "50/50" }, { 100.0f, "0/100" } };
    EXPECT_EQ(labels, expected);
}

TEST_F(Lv2Plugin, ListsTheFactoryPresetsInTheirBanks)
{
    auto* presetClass = bundle.uri(LV2_PRESETS__Preset);
    auto* presets = lilv_plugin_get_related(bundle.plugin, presetClass);
    std::vector<std::string> labels;
    auto* label = bundle.uri(LILV_NS_RDFS "label");
    auto* bankPredicate = bundle.uri(LV2_PRESETS__bank);
    int withBank = 0;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(bundle.world, preset);
        if (auto* text = lilv_world_get(bundle.world, preset, label, nullptr))
        {
            labels.push_back(lilv_node_as_string(text));
            lilv_node_free(text);
        }
        if (auto* bank = lilv_world_get(bundle.world, preset, bankPredicate, nullptr))
        {
            ++withBank;
            lilv_node_free(bank);
        }
    }
    EXPECT_EQ(labels.size(), 18u);
    EXPECT_EQ(withBank, 18);
    for (const char* name : { "Vocal Plate", "Cinematic Swell", "Drum Room" })
        EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << name;
    lilv_node_free(label);
    lilv_node_free(bankPredicate);
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
}

// lv2file, ecasound and lv2proc offer no feature; Audacity 3.2 announces its block length as an
// 8-byte integer. Each gets an instance that takes any block length and sounds as the processor
// does in pieces of the length it announced.
TEST_F(Lv2Plugin, InstantiatesWithoutFeaturesAndWithBlockLengthsOfAnyWidth)
{
    tz5lv2::BlockLengthOptions eightBytes(map, 1024, 8), fourBytes(map, 1024, 4);
    const int unannounced = vantrel::lv2::PluginInstance::defaultMaximumBlock;
    const std::vector<std::pair<std::vector<const LV2_Feature*>, int>> hosts {
        { {}, unannounced },
        { { map.getFeature() }, unannounced },
        { { map.getFeature(), eightBytes.getFeature() }, 1024 },
        { { map.getFeature(), fourBytes.getFeature() }, 1024 },
    };
    const std::vector<int> blocks { 1, 64, 1024, 3000, 0, 7 }; // 3000 is longer than the 1024 announced
    const auto input = movingStereo(totalLength(blocks));
    for (size_t h = 0; h < hosts.size(); ++h)
    {
        SCOPED_TRACE("host " + std::to_string(h));
        const auto& [features, piece] = hosts[h];
        auto instance = instantiate(features);
        ASSERT_TRUE(*instance);
        instance->control("mix") = 100.0f;
        instance->activate();
        InProcess reference;
        reference.set("mix", 100.0f);
        reference.processor.prepareToPlay(rate, piece);

        const auto output = runHostBlocks(*instance, input, blocks, false);
        const auto expected = referenceInPieces(reference.processor, input, blocks, piece);
        EXPECT_EQ(output.left, expected.left);
        EXPECT_EQ(output.right, expected.right);
        EXPECT_NE(output.left, input.left) << "the reverb answers";
    }
}

// Values a host sets before the first run are the start values, with no ramp from the defaults:
// the sound equals the processor's given those values before it was prepared.
TEST_F(Lv2Plugin, PortValuesSetBeforeTheFirstRunAreHeardFromTheFirstSample)
{
    const std::pair<const char*, float> settings[] { { "mix", 100.0f }, { "size", 80.0f }, { "predelay", 25.0f }, { "band", 8000.0f } };
    auto instance = instantiate({ map.getFeature() });
    ASSERT_TRUE(*instance);
    instance->activate();
    for (const auto& [symbol, value] : settings)
        instance->control(symbol) = value;

    InProcess reference;
    for (const auto& [symbol, value] : settings)
        reference.set(symbol, value);
    reference.processor.prepareToPlay(rate, 512);

    const auto input = impulseAndNoise(24000);
    EXPECT_EQ(runInBlocks(*instance, input, 512), reference.run(input, 512));
}

// A port change takes effect in the very run() that sees it, as host automation does.
TEST_F(Lv2Plugin, APortChangeReachesTheEngineBeforeThatRunsAudio)
{
    auto instance = instantiate({ map.getFeature() });
    ASSERT_TRUE(*instance);
    instance->activate();
    InProcess reference;
    reference.processor.prepareToPlay(rate, 256);

    const auto input = impulseAndNoise(256 * 40);
    std::vector<float> hosted, expected;
    for (int b = 0; b < 40; ++b)
    {
        if (b == 10)
        {
            instance->control("mix") = 80.0f;
            reference.set("mix", 80.0f);
        }
        if (b == 20)
        {
            instance->control("width") = 20.0f;
            reference.set("width", 20.0f);
        }
        const std::vector<float> block(input.begin() + b * 256, input.begin() + (b + 1) * 256);
        instance->run(block.data(), block.data(), 256, &hosted);
        const auto out = reference.run(block, 256);
        expected.insert(expected.end(), out.begin(), out.end());
    }
    EXPECT_EQ(hosted, expected);
}


// A block longer than the host announced (or, with no announcement, than the 4096 samples
// prepared) is run in pieces of the announced length, each with its own stretch of the input:
// the sound equals the processor's given those pieces, sample for sample, in place or not.
TEST_F(Lv2Plugin, BlocksLongerThanAnnouncedSoundAsTheProcessorInPiecesOfTheAnnouncedLength)
{
    tz5lv2::BlockLengthOptions announces1024(map, 1024, 4);
    const struct
    {
        const char* host;
        std::vector<const LV2_Feature*> features;
        int piece;
        bool inPlace;
    } hosts[] = {
        { "announces 1024", { map.getFeature(), announces1024.getFeature() }, 1024, false },
        { "announces 1024, in place", { map.getFeature(), announces1024.getFeature() }, 1024, true },
        { "announces nothing", {}, vantrel::lv2::PluginInstance::defaultMaximumBlock, false },
        { "announces nothing, in place", {}, vantrel::lv2::PluginInstance::defaultMaximumBlock, true },
    };
    const std::vector<int> blocks { 3000, 1024, 1025, 7, 8192, 2048, 5000 };
    const auto input = movingStereo(totalLength(blocks));
    for (const auto& h : hosts)
    {
        SCOPED_TRACE(h.host);
        auto instance = instantiate(h.features);
        ASSERT_TRUE(*instance);
        instance->control("mix") = 60.0f;
        instance->activate();

        InProcess reference;
        reference.set("mix", 60.0f);
        reference.processor.prepareToPlay(rate, h.piece);

        const auto hosted = runHostBlocks(*instance, input, blocks, h.inPlace);
        const auto expected = referenceInPieces(reference.processor, input, blocks, h.piece);
        EXPECT_EQ(hosted.left, expected.left);
        EXPECT_EQ(hosted.right, expected.right);
    }
}

// The host's bypass (lv2:enabled): at 0 or below the input passes unchanged, long blocks and in
// place included, and the reverb rests; above 0 it runs on from where it rested.
TEST_F(Lv2Plugin, TheHostsBypassPassesTheInputAndTheReverbRunsOnWhenEnabledAgain)
{
    tz5lv2::BlockLengthOptions announces512(map, 512, 4);
    const std::vector<int> blocks { 256, 300, 1500, 256, 700, 256, 256, 2000, 512 };
    const std::vector<float> enabled { 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, -1.0f, 1.0f, 0.0f, 1.0f };
    std::vector<bool> processed;
    for (const float e : enabled)
        processed.push_back(e > 0.0f);
    const auto input = movingStereo(totalLength(blocks));

    for (const bool inPlace : { false, true })
    {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        auto instance = instantiate({ map.getFeature(), announces512.getFeature() });
        ASSERT_TRUE(*instance);
        instance->control("mix") = 100.0f;
        instance->activate();

        InProcess reference;
        reference.set("mix", 100.0f);
        reference.processor.prepareToPlay(rate, 512);

        const auto hosted = runHostBlocks(*instance, input, blocks, inPlace, enabled);
        const auto expected = referenceInPieces(reference.processor, input, blocks, 512, processed);
        EXPECT_EQ(hosted.left, expected.left);
        EXPECT_EQ(hosted.right, expected.right);
        EXPECT_NE(hosted.left, input.left) << "the enabled blocks are the reverb's";
    }
}
