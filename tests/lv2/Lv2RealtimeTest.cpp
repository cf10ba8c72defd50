// run() as a host's audio thread calls it, watched for every allocation, lock, wait, sleep and
// file access (tests/support/realtime-watch): steady audio, port changes, odd and overlong block
// lengths, both bypasses, and state restores between blocks.

#include "tests/support/Lv2Host.h"
#include "product/ReverbParameters.h"
#include "tests/support/realtime-watch/WatchReport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <lv2/state/state.h>

namespace
{
struct RestoreFromText
{
    LV2_URID key, type;
    std::string text;
    static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<RestoreFromText*>(handle);
        if (key != self.key)
            return nullptr;
        *size = self.text.size() + 1;
        *type = self.type;
        *flags = LV2_STATE_IS_POD;
        return self.text.c_str();
    }
};
} // namespace

TEST(Lv2Realtime, RunNeverAllocatesLocksOrWaits)
{
    tz5lv2::Bundle bundle(TZ5_LV2_BUNDLE, TZ5_LV2_URI);
    ASSERT_NE(bundle.plugin, nullptr);
    tz5lv2::UridMap map;
    tz5lv2::BlockLengthOptions options(map, 1024, 4);
    const LV2_Feature* features[] { map.getFeature(), options.getFeature(), nullptr };
    tz5lv2::Instance instance(bundle, 48000.0, features);
    ASSERT_TRUE(instance);
    instance.activate();
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance.instance, LV2_STATE__interface));
    ASSERT_NE(state, nullptr);

    // Each control's port and range, looked up before the watch: lilv allocates.
    struct Control
    {
        uint32_t port;
        float minimum, maximum;
    };
    std::vector<Control> controls;
    for (const auto& parameter : TZ5Parameters::table)
    {
        if (TZ5Parameters::isSessionParameter(parameter.id))
            continue; // bypass: switched on its own below
        const auto* port = bundle.port(parameter.id); // a port's symbol is its parameter's ID
        LilvNode *min = nullptr, *max = nullptr;
        lilv_port_get_range(bundle.plugin, port, nullptr, &min, &max);
        controls.push_back({ lilv_port_get_index(bundle.plugin, port), lilv_node_as_float(min), lilv_node_as_float(max) });
        lilv_node_free(min);
        lilv_node_free(max);
    }
    float& bypass = instance.control("bypass");
    float& enabled = instance.control("enabled");
    juce::Random random(11);
    std::vector<float> input(tz5lv2::Instance::capacity);
    for (auto& x : input)
        x = (random.nextFloat() - 0.5f) * 0.2f;

    int ran = 0;
    for (int round = 0; round < 4; ++round)
    {
        {
            const tz5test::ScopedWatch watch;
            for (int b = 0; b < 500; ++b)
            {
                if (b % 7 == 0)
                {
                    const auto& c = controls[(size_t) random.nextInt((int) controls.size())];
                    instance.controls[c.port] = juce::jmap(random.nextFloat(), c.minimum, c.maximum);
                }
                if (b % 97 == 0)
                    bypass = bypass > 0.5f ? 0.0f : 1.0f;
                if (b % 131 == 0)
                    enabled = enabled > 0.5f ? 0.0f : 1.0f;
                const int n = b % 50 == 0 ? 3000 : random.nextInt(1100); // beyond the 1024 announced
                instance.run(input.data(), input.data(), n);
                ++ran;
            }
        }
        // Restores run between blocks, never during one (LV2's threading rules).
        RestoreFromText restore { map(std::string(TZ5_LV2_URI) + "#state"), map(LV2_ATOM__String),
                                  "<PluginState preset=\"Round " + std::to_string(round) + "\" size=\"0.3\" mix=\"0.6\"/>" };
        state->restore(lilv_instance_get_handle(instance.instance), RestoreFromText::retrieve, &restore, 0, nullptr);
    }

    const int count = tz5_watch_count();
    const auto calls = tz5test::takeWatchedCalls();
    EXPECT_EQ(count, 0) << count << " forbidden calls in " << ran << " runs:\n" << tz5test::describe(calls);
}

// activate prepares (and may allocate); the first run() after it restarts the processor at the
// ports' values, on the audio thread, and must allocate nothing. At 96 kHz the resampler runs too.
TEST(Lv2Realtime, TheRestartAfterEachActivateAllocatesLocksAndWaitsForNothing)
{
    tz5lv2::Bundle bundle(TZ5_LV2_BUNDLE, TZ5_LV2_URI);
    ASSERT_NE(bundle.plugin, nullptr);
    tz5lv2::UridMap map;
    const LV2_Feature* features[] { map.getFeature(), nullptr };
    tz5lv2::Instance instance(bundle, 96000.0, features);
    ASSERT_TRUE(instance);
    float& size = instance.control("size");
    std::vector<float> input(512, 0.1f);

    for (int cycle = 0; cycle < 4; ++cycle)
    {
        if (cycle > 0)
            instance.deactivate();
        size = 20.0f + 20.0f * (float) cycle; // percent, as the port shows it
        instance.activate();
        const tz5test::ScopedWatch watch;
        for (int b = 0; b < 3; ++b)
            instance.run(input.data(), input.data(), (int) input.size());
    }

    const int count = tz5_watch_count();
    const auto calls = tz5test::takeWatchedCalls();
    EXPECT_EQ(count, 0) << count << " forbidden calls:\n" << tz5test::describe(calls);
}
