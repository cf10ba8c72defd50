// The LV2's state beside its ports: what it saves, that restored port values win over it, that
// sessions saved by the plug-in's earlier, JUCE-built LV2 still open with their values, and
// that the editor tells the host every value after a load.

#include "Lv2Host.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <map>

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
