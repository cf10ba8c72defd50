// The LV2 side of tz5-footprint: the LV2 tests' lilv host (tests/support/Lv2Host.h), offering
// what JUCE's LV2 plug-ins require (urid:map, options, bounded block length) and what most
// others accept, and a worker per instance.

#include "bench/FootprintPlugin.h"
#include "tests/support/Lv2Host.h"

#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
//==============================================================================
// The host features JUCE's LV2 plug-ins require (urid:map, options, bounded block length) and
// that most others accept; each instance adds a worker of its own (Lv2Instance).
struct HostFeatures
{
    explicit HostFeatures(float sampleRate) : rate(sampleRate)
    {
        const auto intType = urids(LV2_ATOM__Int);
        const auto floatType = urids(LV2_ATOM__Float);
        auto option = [&](const char* key, uint32_t type, const void* value, uint32_t size) {
            options.push_back({ LV2_OPTIONS_INSTANCE, 0, urids(key), size, type, value });
        };
        option(LV2_BUF_SIZE__minBlockLength, intType, &minBlock, sizeof(int32_t));
        option(LV2_BUF_SIZE__maxBlockLength, intType, &maxBlock, sizeof(int32_t));
        option(LV2_BUF_SIZE__nominalBlockLength, intType, &maxBlock, sizeof(int32_t));
        option(LV2_BUF_SIZE__sequenceSize, intType, &sequenceSize, sizeof(int32_t));
        option(LV2_PARAMETERS__sampleRate, floatType, &rate, sizeof(float));
        options.push_back({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        features = { { LV2_URID__map, urids.get() },
                     { LV2_URID__unmap, urids.getUnmap() },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        for (auto& f : features)
            list.push_back(&f);
    }

    tz5lv2::UridMap urids;
    int32_t minBlock = 1, maxBlock = footprintBlockLength,
            sequenceSize = (int32_t) tz5lv2::Instance::atomCapacity;
    float rate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    /** Without the closing null. */
    std::vector<const LV2_Feature*> list;
};

//==============================================================================
/** One instance of the host's, with its worker (Dragonfly's plug-ins require one): work
    scheduled during run() is done right after it, then its responses are delivered. */
struct Lv2Instance final : FootprintInstance
{
    Lv2Instance(tz5lv2::Bundle& bundle, double rate, HostFeatures& host)
        : features(withWorker(host.list, scheduleFeature)),
          lv2(bundle, rate, features.data(), &host.urids, footprintBlockLength)
    {
        if (! lv2)
            return;
        worker = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(lv2.instance, LV2_WORKER__interface));
        lv2.activate();
        doScheduledWork();
    }

    static std::vector<const LV2_Feature*> withWorker(std::vector<const LV2_Feature*> list, const LV2_Feature& worker)
    {
        list.push_back(&worker);
        list.push_back(nullptr);
        return list;
    }

    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle self, uint32_t size, const void* data)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Lv2Instance*>(self)->scheduled.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle self, uint32_t size, const void* data)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Lv2Instance*>(self)->responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    void doScheduledWork()
    {
        if (worker == nullptr)
            return;
        auto* handle = lilv_instance_get_handle(lv2.instance);
        for (auto& job : scheduled)
            worker->work(handle, respond, this, (uint32_t) job.size(), job.data());
        scheduled.clear();
        for (auto& response : responses)
            worker->work_response(handle, (uint32_t) response.size(), response.data());
        responses.clear();
        if (worker->end_run != nullptr)
            worker->end_run(handle);
    }

    void runBlock(const float* input) override
    {
        for (size_t channel = 0; channel < lv2.audioInPorts.size(); ++channel)
            std::copy(input, input + footprintBlockLength, lv2.in((int) channel));
        lv2.run(footprintBlockLength);
        doScheduledWork();
    }

    // Declared before the instance: a plug-in may schedule work while it is instantiated.
    std::vector<std::vector<uint8_t>> scheduled, responses;
    LV2_Worker_Schedule schedule { this, scheduleWork };
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &schedule };
    std::vector<const LV2_Feature*> features;
    tz5lv2::Instance lv2;
    const LV2_Worker_Interface* worker = nullptr;
};

struct Lv2Plugin final : FootprintPlugin
{
    Lv2Plugin(const std::string& uri, double sampleRate) : rate(sampleRate), host((float) sampleRate), bundle(uri) {}

    /** Instantiates, connects every port and activates; null when the plug-in refuses. */
    std::unique_ptr<FootprintInstance> create() override
    {
        auto instance = std::make_unique<Lv2Instance>(bundle, rate, host);
        if (! instance->lv2)
            return {};
        return instance;
    }

    double rate;
    HostFeatures host;
    tz5lv2::Bundle bundle;
};

} // namespace

std::unique_ptr<FootprintPlugin> loadLv2Plugin(const std::string& uriAndFolder, double rate)
{
    const auto at = uriAndFolder.find('@');
    if (at != std::string::npos)
    {
        const char* searched = std::getenv("LV2_PATH");
        const std::string path = uriAndFolder.substr(at + 1) + ":" + (searched != nullptr ? searched : "/usr/lib/lv2");
        setenv("LV2_PATH", path.c_str(), 1);
    }
    auto plugin = std::make_unique<Lv2Plugin>(uriAndFolder.substr(0, at), rate);
    if (plugin->bundle.plugin == nullptr)
        return {};
    return plugin;
}
