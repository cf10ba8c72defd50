// The LV2's state beside its ports: what it saves, that restored port values win over it (into
// fresh instances and into ones that have run), that sessions saved by the plug-in's earlier,
// JUCE-built LV2 still open with their values, what every value a host can put in a port
// becomes, the factory presets as hosts apply them, and the editor writing ports: every value
// after a load, and in turn with the host.

#include "tests/support/Lv2Host.h"

#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <functional>
#include <map>
#include <set>

namespace
{
using tz5lv2::Bundle;
using tz5lv2::Instance;

constexpr double rate = 48000.0;
const std::string stateKey = std::string(TZ5_LV2_URI) + "#state";

/** The plug-in's state interface driven directly: properties as key URI -> string. */
class StateStore
{
public:
    explicit StateStore(tz5lv2::UridMap& mapIn) : map(mapIn) {}

    LV2_State_Status save(Instance& instance)
    {
        properties.clear();
        return interfaceOf(instance)->save(lilv_instance_get_handle(instance.instance), store, this, 0, nullptr);
    }
    LV2_State_Status restore(Instance& instance)
    {
        return interfaceOf(instance)->restore(lilv_instance_get_handle(instance.instance), retrieve, this, 0, nullptr);
    }

    std::map<std::string, std::string> properties;

private:
    static const LV2_State_Interface* interfaceOf(Instance& instance)
    {
        return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance.instance, LV2_STATE__interface));
    }
    static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        auto& self = *static_cast<StateStore*>(handle);
        if (type != self.map(LV2_ATOM__String))
            return LV2_STATE_ERR_BAD_TYPE;
        self.properties[self.map.getUnmap()->unmap(self.map.getUnmap()->handle, key)] =
            std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
        return LV2_STATE_SUCCESS;
    }
    static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<StateStore*>(handle);
        const auto it = self.properties.find(self.map.getUnmap()->unmap(self.map.getUnmap()->handle, key));
        if (it == self.properties.end())
            return nullptr;
        *size = it->second.size() + 1;
        *type = self.map(LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.c_str();
    }

    tz5lv2::UridMap& map;
};

class Lv2State : public ::testing::Test
{
protected:
    Bundle bundle { TZ5_LV2_BUNDLE, TZ5_LV2_URI };
    tz5lv2::UridMap map;
    StateStore states { map };

    void SetUp() override { ASSERT_NE(bundle.plugin, nullptr); }

    std::unique_ptr<Instance> activeInstance()
    {
        const LV2_Feature* features[] { map.getFeature(), nullptr };
        auto instance = std::make_unique<Instance>(bundle, rate, features);
        instance->activate();
        return instance;
    }

    /** The processor's tree as the instance saves it. */
    std::unique_ptr<juce::XmlElement> savedTree(Instance& instance)
    {
        EXPECT_EQ(states.save(instance), LV2_STATE_SUCCESS);
        return juce::parseXML(juce::String::fromUTF8(states.properties[stateKey].c_str()));
    }
};
} // namespace

TEST_F(Lv2State, SavesTheWholeTreeAndAnotherInstanceRestoresIt)
{
    auto source = activeInstance();
    source->control("size") = 80.0f;
    source->control("mix") = 45.0f;
    source->run(nullptr, nullptr, 64);
    auto tree = savedTree(*source);
    ASSERT_NE(tree, nullptr);
    EXPECT_NEAR(tree->getDoubleAttribute("size"), 0.8, 1.0e-6);
    EXPECT_NEAR(tree->getDoubleAttribute("mix"), 0.45, 1.0e-6);

    // What is no port travels in the state: here a preset's name and bank.
    tree->setAttribute("preset", "My Hall");
    tree->setAttribute("bank", "Mine");
    states.properties[stateKey] = tree->toString().toStdString();

    auto target = activeInstance();
    target->control("size") = 80.0f; // the host restores the ports beside the state
    target->control("mix") = 45.0f;
    ASSERT_EQ(states.restore(*target), LV2_STATE_SUCCESS);
    target->run(nullptr, nullptr, 64);
    const auto restored = savedTree(*target);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStringAttribute("preset"), "My Hall");
    EXPECT_EQ(restored->getStringAttribute("bank"), "Mine");
    EXPECT_NEAR(restored->getDoubleAttribute("size"), 0.8, 1.0e-6);
}

// A host's preset menu (Ardour's, jalv -p) applies a factory preset through lilv: its state
// names the preset, so the plug-in loads it as the editor's preset menu does, whether the host
// applies it while running or before it activates the plug-in (jalv -p).
TEST_F(Lv2State, AFactoryPresetLoadsAsTheEditorsPresetMenuLoadsIt)
{
    // The Dry/Wet lock is the user's setting, which every new instance reads.
    const auto settings = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Vantrel Audio/TZ5 Reverb/Settings.txt");
    ASSERT_TRUE(settings.getParentDirectory().createDirectory());
    ASSERT_TRUE(settings.replaceWithText("<Settings DryWetLock=\"1\"/>"));

    auto* presetNode = bundle.uri((std::string(TZ5_LV2_URI) + "#preset-vocal-plate").c_str());
    lilv_world_load_resource(bundle.world, presetNode);
    auto* preset = lilv_state_new_from_world(bundle.world, map.get(), presetNode);
    lilv_node_free(presetNode);
    ASSERT_NE(preset, nullptr);

    for (const bool beforeActivation : { false, true })
    {
        SCOPED_TRACE(beforeActivation ? "applied before activation" : "applied while running");
        const LV2_Feature* features[] { map.getFeature(), nullptr };
        auto instance = std::make_unique<Instance>(bundle, rate, features);
        instance->control("mix") = 33.0f;
        instance->control("bypass") = 1.0f;
        instance->control("size") = 90.0f;
        if (! beforeActivation)
        {
            instance->activate();
            instance->run(nullptr, nullptr, 64);
        }

        const auto setPort = [](const char* symbol, void* self, const void* value, uint32_t size, uint32_t) {
            if (size == sizeof(float))
                static_cast<Instance*>(self)->control(symbol) = *static_cast<const float*>(value);
        };
        lilv_state_restore(preset, instance->instance, setPort, instance.get(), 0, features);
        EXPECT_FLOAT_EQ(instance->control("mix"), 25.0f) << "the host set the preset's ports";
        if (beforeActivation)
            instance->activate();
        instance->run(nullptr, nullptr, 64);

        const auto tree = savedTree(*instance);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->getStringAttribute("preset"), "Vocal Plate") << "the editor names it";
        EXPECT_EQ(tree->getStringAttribute("bank"), "Plates");
        EXPECT_FALSE(tree->getBoolAttribute("modified"));
        EXPECT_NEAR(tree->getDoubleAttribute("size"), 0.25, 1.0e-6) << "the preset's sound";
        // Before activation the plug-in never had the host's 33: its own value is the default.
        EXPECT_NEAR(tree->getDoubleAttribute("mix"), beforeActivation ? 0.3 : 0.33, 1.0e-6)
            << "the locked Dry/Wet stays";
        EXPECT_NEAR(tree->getDoubleAttribute("bypass"), 1.0, 1.0e-6) << "Bypass stays the host's";
        EXPECT_EQ(tree->getStringAttribute("presetFile"), "Plates/Vocal Plate.tz5") << "next goes on from there";
    }
    lilv_state_free(preset);
    settings.deleteFile();
}

TEST_F(Lv2State, PortValuesTheHostRestoresWinOverTheState)
{
    auto instance = activeInstance();
    auto tree = savedTree(*instance);
    ASSERT_NE(tree, nullptr);
    tree->setAttribute("mix", 0.9);
    states.properties[stateKey] = tree->toString().toStdString();

    instance->control("mix") = 50.0f;
    ASSERT_EQ(states.restore(*instance), LV2_STATE_SUCCESS);
    instance->run(nullptr, nullptr, 64);
    EXPECT_NEAR(savedTree(*instance)->getDoubleAttribute("mix"), 0.5, 1.0e-6);
}

TEST_F(Lv2State, BadStatesChangeNothing)
{
    auto instance = activeInstance();
    instance->control("size") = 70.0f;
    instance->run(nullptr, nullptr, 64);
    const auto before = savedTree(*instance)->toString();
    for (const char* bad : { "", "<PluginState", "not xml at all", "<Other size=\"0.1\"/>", "<PluginState size=\"nan\"" })
    {
        states.properties = { { stateKey, bad } };
        states.restore(*instance);
        instance->run(nullptr, nullptr, 64);
        EXPECT_EQ(savedTree(*instance)->toString(), before) << bad;
    }
}

// A state saved by the LV2 that JUCE's wrapper built (release 1.3.0) has no values
// for these ports; its own values stand until the user moves a control.
TEST_F(Lv2State, ASessionSavedByTheEarlierLv2OpensWithItsValues)
{
    const std::string fixture = std::string(TZ5_LV2_FIXTURES) + "/juce-lv2-1.3.0/state.ttl";
    auto* state = lilv_state_new_from_file(bundle.world, map.get(), nullptr, fixture.c_str());
    ASSERT_NE(state, nullptr) << fixture;

    auto instance = activeInstance();
    lilv_state_restore(state, instance->instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free(state);
    instance->run(nullptr, nullptr, 64);
    const auto tree = savedTree(*instance);
    ASSERT_NE(tree, nullptr);
    EXPECT_NEAR(tree->getDoubleAttribute("mix"), 1.0, 1.0e-6) << "the session's Dry/Wet, fully wet";

    instance->control("size") = 20.0f;
    instance->run(nullptr, nullptr, 64);
    const auto moved = savedTree(*instance);
    EXPECT_NEAR(moved->getDoubleAttribute("size"), 0.2, 1.0e-6) << "a moved port takes over";
    EXPECT_NEAR(moved->getDoubleAttribute("mix"), 1.0, 1.0e-6) << "the others keep the session's values";
}

namespace
{
struct PortWrites
{
    std::map<uint32_t, float> values;
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format == 0 && size == sizeof(float))
            static_cast<PortWrites*>(controller)->values[port] = *static_cast<const float*>(buffer);
    }
};
} // namespace

// The editor, embedded as hosts embed it, tells the host the values a load changed.
TEST_F(Lv2State, TheEditorWritesEveryPortAfterALoad)
{
    auto instance = activeInstance();
    void* library = dlopen((std::string(TZ5_LV2_BUNDLE) + "/tz5_reverb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);
    auto entry = reinterpret_cast<UiEntry>(dlsym(library, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    const auto* ui = entry(0);
    ASSERT_NE(ui, nullptr);

    LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance->instance) };
    const LV2_Feature* features[] { map.getFeature(), &instanceAccess, nullptr };
    PortWrites writes;
    LV2UI_Widget widget = nullptr;
    auto* handle = ui->instantiate(ui, TZ5_LV2_URI, TZ5_LV2_BUNDLE, PortWrites::write, &writes, &widget, features);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(widget, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
    idle->idle(handle);
    writes.values.clear();

    auto tree = savedTree(*instance);
    tree->setAttribute("mix", 0.75);
    tree->setAttribute("predelay", 1.0);
    states.properties[stateKey] = tree->toString().toStdString();
    states.restore(*instance);
    for (int i = 0; i < 20; ++i)
        idle->idle(handle);

    const auto mixPort = lilv_port_get_index(bundle.plugin, bundle.port("mix"));
    const auto predelayPort = lilv_port_get_index(bundle.plugin, bundle.port("predelay"));
    EXPECT_FLOAT_EQ(writes.values[mixPort], 75.0f);
    EXPECT_FLOAT_EQ(writes.values[predelayPort], 300.0f);

    ui->cleanup(handle);
    dlclose(library);
}

//==============================================================================
namespace
{
/** The in-process parameters, to read a saved tree's values as the editor shows them. */
struct ParameterTexts
{
    VantrelAlgorithmicReverbAudioProcessor processor;

    juce::String of(const char* id, const juce::XmlElement& tree)
    {
        auto* parameter = processor.state.findParameter(id);
        return parameter->getText((float) tree.getDoubleAttribute(id), 1024);
    }
    float defaultOf(const juce::String& id) { return processor.state.findParameter(id)->getDefaultValue(); }
    juce::StringArray ids()
    {
        juce::StringArray result;
        for (auto* p : processor.state.parameters)
            result.add(p->parameterID);
        return result;
    }
};

/** Every parameter of `tree` set far from its default (the other end of its range). */
void setFarFromDefaults(juce::XmlElement& tree, ParameterTexts& parameters)
{
    for (const auto& id : parameters.ids())
        tree.setAttribute(id, parameters.defaultOf(id) < 0.5f ? 0.875 : 0.125);
}
} // namespace

// The host restores its ports beside the state; a port it left where it was still wins, however
// the instance got there: the host's control and the sound must not part.
TEST_F(Lv2State, PortsTheHostLeftWhereTheyWereWinOverARestoreIntoARunningInstance)
{
    ParameterTexts parameters;
    const struct
    {
        const char* history;
        std::function<void(Instance&, StateStore&)> before;
    } histories[] = {
        { "ran at the ports' start values", [](Instance& i, StateStore&) { i.run(nullptr, nullptr, 256); } },
        { "ports moved away and back while running",
          [](Instance& i, StateStore&)
          {
              const auto startMix = i.control("mix"), startSize = i.control("size");
              i.run(nullptr, nullptr, 256);
              i.control("mix") = 90.0f;
              i.control("size") = 10.0f;
              i.run(nullptr, nullptr, 256);
              i.control("mix") = startMix;
              i.control("size") = startSize;
              i.run(nullptr, nullptr, 256);
          } },
        { "restored and ran before",
          [](Instance& i, StateStore& s)
          {
              i.run(nullptr, nullptr, 256);
              s.restore(i);
              i.run(nullptr, nullptr, 256);
          } },
    };
    for (const auto& h : histories)
    {
        SCOPED_TRACE(h.history);
        auto instance = activeInstance();
        auto tree = savedTree(*instance);
        ASSERT_NE(tree, nullptr);
        setFarFromDefaults(*tree, parameters);
        tree->setAttribute("preset", "Far Away");
        states.properties[stateKey] = tree->toString().toStdString();

        h.before(*instance, states); // every port stays at its default throughout
        ASSERT_EQ(states.restore(*instance), LV2_STATE_SUCCESS);
        instance->run(nullptr, nullptr, 256);

        const auto restored = savedTree(*instance);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->getStringAttribute("preset"), "Far Away") << "what is no port comes from the state";
        for (const auto& id : parameters.ids())
            EXPECT_EQ((float) restored->getDoubleAttribute(id), parameters.defaultOf(id)) << id;
    }
}

// A session of the earlier LV2 restored into an instance that has run with other port values:
// its values stand, as they do in a fresh instance, until a port moves.
TEST_F(Lv2State, ASessionOfTheEarlierLv2KeepsItsValuesInAnInstanceThatHasRun)
{
    const std::string fixture = std::string(TZ5_LV2_FIXTURES) + "/juce-lv2-1.3.0/state.ttl";
    auto* state = lilv_state_new_from_file(bundle.world, map.get(), nullptr, fixture.c_str());
    ASSERT_NE(state, nullptr) << fixture;

    auto instance = activeInstance();
    instance->control("mix") = 60.0f;
    instance->run(nullptr, nullptr, 256);
    lilv_state_restore(state, instance->instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free(state);
    instance->run(nullptr, nullptr, 256);
    EXPECT_EQ(savedTree(*instance)->getDoubleAttribute("mix"), 1.0) << "the session's Dry/Wet, fully wet";

    instance->control("mix") = 40.0f;
    instance->run(nullptr, nullptr, 256);
    EXPECT_EQ((float) savedTree(*instance)->getDoubleAttribute("mix"), 0.4f) << "a moved port takes over";
}

// Every value a host can put in a control port, as the editor then shows it: the ends, values
// inside, values beyond the ends (taken as the nearest end), and non-numbers (ignored).
TEST_F(Lv2State, EveryValueAHostSendsReadsAsTheEditorShowsIt)
{
    const struct
    {
        const char* symbol;
        std::vector<std::pair<float, const char*>> sent; ///< port value, the editor's text
    } ports[] = {
        { "bypass", { { 0.0f, "Off" }, { 1.0f, "On" }, { 2.0f, "On" }, { -1.0f, "Off" } } },
        { "predelay", { { 0.0f, "0.0 ms" }, { 300.0f, "300.0 ms" }, { 150.0f, "150.0 ms" }, { 2.5f, "2.5 ms" }, { -20.0f, "0.0 ms" }, { 1.0e6f, "300.0 ms" } } },
        { "size", { { 0.0f, "0.0%" }, { 100.0f, "100.0%" }, { 55.6f, "55.6%" }, { 80.0f, "80.0%" }, { -1.0f, "0.0%" }, { 100.5f, "100.0%" } } },
        { "earlySize", { { 0.0f, "0.0%" }, { 100.0f, "100.0%" }, { 33.3f, "33.3%" }, { -50.0f, "0.0%" }, { 150.0f, "100.0%" } } },
        { "earlyLevel", { { 0.0f, "0.0%" }, { 100.0f, "100.0%" }, { 6.7f, "6.7%" }, { -0.1f, "0.0%" }, { 200.0f, "100.0%" } } },
        { "band", { { 1000.0f, "1000.00 hz" }, { 21000.0f, "21000.00 hz" }, { 8000.0f, "8000.00 hz" }, { 0.0f, "1000.00 hz" }, { 96000.0f, "21000.00 hz" } } },
        { "damp", { { 1500.0f, "1500.00 hz" }, { 15000.0f, "15000.00 hz" }, { 9500.0f, "9500.00 hz" }, { 100.0f, "1500.00 hz" }, { 30000.0f, "15000.00 hz" } } },
        { "width", { { 0.0f, "0.0%" }, { 100.0f, "100.0%" }, { 20.0f, "20.0%" }, { -10.0f, "0.0%" }, { 120.0f, "100.0%" } } },
        { "mix", { { 0.0f, "100/0" }, { 100.0f, "0/100" }, { 45.0f, "55/45" }, { 50.0f, "50/50" }, { -5.0f, "100/0" }, { 250.0f, "0/100" } } },
        { "mod", { { 0.0f, "0.0%" }, { 100.0f, "100.0%" }, { 12.5f, "12.5%" }, { -3.0f, "0.0%" }, { 101.0f, "100.0%" } } },
    };
    const float notNumbers[] { NAN, INFINITY, -INFINITY };

    ParameterTexts parameters;
    auto instance = activeInstance();
    instance->run(nullptr, nullptr, 64);
    for (const auto& port : ports)
    {
        for (const auto& [value, shown] : port.sent)
        {
            SCOPED_TRACE(juce::String(port.symbol) + " <- " + juce::String(value));
            instance->control(port.symbol) = value;
            instance->run(nullptr, nullptr, 64);
            const auto tree = savedTree(*instance);
            EXPECT_EQ(parameters.of(port.symbol, *tree), juce::String(shown));

            for (const float notANumber : notNumbers)
            {
                instance->control(port.symbol) = notANumber;
                instance->run(nullptr, nullptr, 64);
                EXPECT_EQ(parameters.of(port.symbol, *savedTree(*instance)), juce::String(shown))
                    << notANumber << " leaves the value as it was";
            }
        }
    }
}

namespace
{
/** lilv's set_value callback as hosts write it: the preset's value into the control port. */
void setPortValue(const char* symbol, void* instance, const void* value, uint32_t size, uint32_t)
{
    if (size == sizeof(float))
        static_cast<Instance*>(instance)->control(symbol) = *static_cast<const float*>(value);
}

std::string labelOf(LilvWorld* world, const LilvNode* subject)
{
    auto* labelPredicate = lilv_new_uri(world, LILV_NS_RDFS "label");
    auto* label = lilv_world_get(world, subject, labelPredicate, nullptr);
    std::string text = label != nullptr ? lilv_node_as_string(label) : "";
    lilv_node_free(label);
    lilv_node_free(labelPredicate);
    return text;
}
} // namespace

// Each factory preset as a host finds it in the bundle (its name and bank) and applies it (its
// port values, through lilv, into an instance that has run other presets before): the values
// of the preset file in assets/presets, exactly, and the session's Bypass left as it was.
TEST_F(Lv2State, EachFactoryPresetInTheBundleIsItsFileInItsBank)
{
    std::map<std::string, juce::File> files; // "bank/name" -> file
    for (const auto& file : juce::File(TZ5_SOURCE_DIR).getChildFile("assets/presets").findChildFiles(juce::File::findFiles, true, "*.tz5"))
        files[(file.getParentDirectory().getFileName() + "/" + file.getFileNameWithoutExtension()).toStdString()] = file;
    ASSERT_EQ(files.size(), 18u);

    ParameterTexts parameters;
    auto instance = activeInstance();
    instance->control("bypass") = 1.0f;
    instance->run(nullptr, nullptr, 64);

    auto* presetClass = bundle.uri(LV2_PRESETS__Preset);
    auto* bankPredicate = bundle.uri(LV2_PRESETS__bank);
    auto* presets = lilv_plugin_get_related(bundle.plugin, presetClass);
    std::set<std::string> found;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(bundle.world, preset);
        const auto name = labelOf(bundle.world, preset);
        auto* bank = lilv_world_get(bundle.world, preset, bankPredicate, nullptr);
        const auto key = (bank != nullptr ? labelOf(bundle.world, bank) : std::string("(no bank)")) + "/" + name;
        lilv_node_free(bank);
        SCOPED_TRACE(key);
        found.insert(key);
        ASSERT_EQ(files.count(key), 1u) << "a preset of that name in that bank folder";
        const auto file = juce::parseXML(files[key]);
        ASSERT_NE(file, nullptr);

        auto* state = lilv_state_new_from_world(bundle.world, map.get(), preset);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(lilv_state_get_label(state), name);
        lilv_state_restore(state, instance->instance, setPortValue, instance.get(), 0, nullptr);
        lilv_state_free(state);
        instance->run(nullptr, nullptr, 64);

        const auto applied = savedTree(*instance);
        for (const auto& id : parameters.ids())
        {
            const float expected = id == "bypass" ? 1.0f : juce::jlimit(0.0f, 1.0f, (float) file->getDoubleAttribute(id));
            EXPECT_EQ((float) applied->getDoubleAttribute(id), expected) << id;
        }
    }
    lilv_nodes_free(presets);
    lilv_node_free(bankPredicate);
    lilv_node_free(presetClass);

    std::set<std::string> expected;
    for (const auto& [key, file] : files)
        expected.insert(key);
    EXPECT_EQ(found, expected) << "every preset file, each once";
}

namespace
{
/** The editor embedded as hosts embed it (instance-access, idle calls). A host either puts the
    editor's port writes into its ports (jalv, Ardour while its automation does not play) or
    keeps its own port values (Ardour playing automation). */
class EmbeddedEditor
{
public:
    EmbeddedEditor(Instance& instanceIn, tz5lv2::UridMap& map, bool hostTakesWritesIn)
        : instance(instanceIn), hostTakesWrites(hostTakesWritesIn)
    {
        library = dlopen((std::string(TZ5_LV2_BUNDLE) + "/tz5_reverb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);
        if (auto entry = reinterpret_cast<UiEntry>(dlsym(library, "lv2ui_descriptor")))
            descriptor = entry(0);
        if (descriptor == nullptr)
            return;
        instanceAccess = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance.instance) };
        const LV2_Feature* features[] { map.getFeature(), &instanceAccess, nullptr };
        LV2UI_Widget widget = nullptr;
        handle = descriptor->instantiate(descriptor, TZ5_LV2_URI, TZ5_LV2_BUNDLE, write, this, &widget, features);
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    }

    ~EmbeddedEditor()
    {
        if (handle != nullptr)
            descriptor->cleanup(handle);
        if (library != nullptr)
            dlclose(library);
    }

    explicit operator bool() const { return handle != nullptr && idleInterface != nullptr; }

    /** The host's UI thread gets its turn: the editor writes what is due. */
    void idle()
    {
        for (int i = 0; i < 20; ++i)
            idleInterface->idle(handle);
    }

private:
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        auto& self = *static_cast<EmbeddedEditor*>(controller);
        if (self.hostTakesWrites && format == 0 && size == sizeof(float) && port < self.instance.controls.size())
            self.instance.controls[port] = *static_cast<const float*>(buffer);
    }

    Instance& instance;
    const bool hostTakesWrites;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2_Feature instanceAccess {};
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};
} // namespace

// The editor and the host write the same port in turn: the editor after a load (it writes every
// port, whether the value moved or not, at its next idle, often after a block has run), the host
// when its automation or its own control moves. Whatever the host writes last is heard, and a
// value the editor wrote before never masks a later host write of the same value.
TEST_F(Lv2State, TheEditorAndTheHostWritingTheSamePortInTurnLeaveTheLastWriteInForce)
{
    for (const bool hostTakesWrites : { true, false })
    {
        SCOPED_TRACE(hostTakesWrites ? "host takes the editor's writes" : "host keeps its own port values");
        auto instance = activeInstance();
        EmbeddedEditor editor(*instance, map, hostTakesWrites);
        ASSERT_TRUE(editor);
        editor.idle();
        instance->run(nullptr, nullptr, 64);

        // The Dry/Wet heard in the next block, in the port's units.
        auto mixAfterABlock = [&]
        {
            instance->run(nullptr, nullptr, 64);
            const auto tree = savedTree(*instance);
            return tree != nullptr ? juce::roundToInt(tree->getDoubleAttribute("mix") * 100.0) : -1;
        };
        auto loadState = [&](double mix)
        {
            auto tree = savedTree(*instance);
            tree->setAttribute("mix", mix);
            states.properties[stateKey] = tree->toString().toStdString();
            ASSERT_EQ(states.restore(*instance), LV2_STATE_SUCCESS);
        };

        // A session: the host restores its port and the state together, runs a block, then the
        // editor's idle writes every port with the values they already hold.
        instance->control("mix") = 75.0f;
        loadState(0.75);
        instance->run(nullptr, nullptr, 64);
        editor.idle();
        EXPECT_EQ(mixAfterABlock(), 75) << "session";
        instance->control("mix") = 40.0f;
        EXPECT_EQ(mixAfterABlock(), 40) << "host moves away";
        instance->control("mix") = 75.0f;
        EXPECT_EQ(mixAfterABlock(), 75) << "host moves back to the editor's last write";

        // A load the port does not take part in: the editor writes the loaded value at once.
        loadState(0.2);
        editor.idle();
        EXPECT_EQ(mixAfterABlock(), hostTakesWrites ? 20 : 75) << "load (a port the host holds wins)";
        instance->control("mix") = 40.0f;
        EXPECT_EQ(mixAfterABlock(), 40) << "host moves";
        instance->control("mix") = 20.0f;
        EXPECT_EQ(mixAfterABlock(), 20) << "host moves to the editor's last write";
        instance->control("mix") = 75.0f;
        EXPECT_EQ(mixAfterABlock(), 75) << "host moves on";
    }
}
