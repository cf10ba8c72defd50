// The LV2 side of tz5-footprint: a lilv host offering what JUCE's LV2 plug-ins require
// (urid:map, options, bounded block length) and what most others accept.

#include "bench/FootprintPlugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
//==============================================================================
// The host features JUCE's LV2 plug-ins require (urid:map, options, bounded block length) and
// that most others accept; each instance adds a worker of its own (Instance).
struct UridMap
{
    std::vector<std::string> uris;

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*>(handle);
        for (size_t i = 0; i < self.uris.size(); ++i)
            if (self.uris[i] == uri)
                return (LV2_URID) (i + 1);
        self.uris.emplace_back(uri);
        return (LV2_URID) self.uris.size();
    }

    static const char* unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& self = *static_cast<UridMap*>(handle);
        return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
    }
};

struct HostFeatures
{
    explicit HostFeatures(float sampleRate) : rate(sampleRate)
    {
        const auto intType = UridMap::map(&urids, LV2_ATOM__Int);
        const auto floatType = UridMap::map(&urids, LV2_ATOM__Float);
        auto option = [&](const char* key, uint32_t type, const void* value, uint32_t size) {
            options.push_back({ LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, key), size, type, value });
        };
        option(LV2_BUF_SIZE__minBlockLength, intType, &minBlock, sizeof(int32_t));
        option(LV2_BUF_SIZE__maxBlockLength, intType, &maxBlock, sizeof(int32_t));
        option(LV2_BUF_SIZE__nominalBlockLength, intType, &maxBlock, sizeof(int32_t));
        option(LV2_BUF_SIZE__sequenceSize, intType, &sequenceSize, sizeof(int32_t));
        option(LV2_PARAMETERS__sampleRate, floatType, &rate, sizeof(float));
        options.push_back({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        features = { { LV2_URID__map, &mapFeature },
                     { LV2_URID__unmap, &unmapFeature },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        for (auto& f : features)
            list.push_back(&f);
        list.push_back(nullptr);
    }

    UridMap urids;
    LV2_URID_Map mapFeature { &urids, UridMap::map };
    LV2_URID_Unmap unmapFeature { &urids, UridMap::unmap };
    int32_t minBlock = 1, maxBlock = footprintBlockLength, sequenceSize = 8192;
    float rate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> list;
};

//==============================================================================
/** One instance with its own port buffers: audio, controls at their defaults, empty atom
    sequences in, room for events out; and its worker (Dragonfly's plug-ins require one): work
    scheduled during run() is done right after it, then its responses are delivered. */
struct Lv2Instance final : FootprintInstance
{
    LilvInstance* lv2 = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    std::vector<std::vector<uint8_t>> scheduled, responses;
    LV2_Worker_Schedule schedule { this, scheduleWork };
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &schedule };
    std::vector<const LV2_Feature*> features;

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
        auto* handle = lilv_instance_get_handle(lv2);
        for (auto& job : scheduled)
            worker->work(handle, respond, this, (uint32_t) job.size(), job.data());
        scheduled.clear();
        for (auto& response : responses)
            worker->work_response(handle, (uint32_t) response.size(), response.data());
        responses.clear();
        if (worker->end_run != nullptr)
            worker->end_run(handle);
    }
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
    std::vector<std::vector<uint8_t>> atomIn, atomOut;
    LV2_URID sequenceType = 0, chunkType = 0;

    ~Lv2Instance() override
    {
        if (lv2 != nullptr)
        {
            lilv_instance_deactivate(lv2);
            lilv_instance_free(lv2);
        }
    }

    void resetAtoms()
    {
        for (auto& buffer : atomIn)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            seq->atom.type = sequenceType;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        for (auto& buffer : atomOut)
        {
            auto* atom = reinterpret_cast<LV2_Atom*>(buffer.data());
            atom->size = (uint32_t) (buffer.size() - sizeof(LV2_Atom));
            atom->type = chunkType;
        }
    }

    void runBlock(const float* input) override
    {
        for (auto& channel : audioIn)
            std::copy(input, input + footprintBlockLength, channel.begin());
        resetAtoms();
        lilv_instance_run(lv2, footprintBlockLength);
        doScheduledWork();
    }
};

struct Lv2Plugin final : FootprintPlugin
{
    explicit Lv2Plugin(double sampleRate) : rate(sampleRate), host((float) sampleRate) {}

    double rate;
    HostFeatures host;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvNode *audio = nullptr, *control = nullptr, *atom = nullptr, *input = nullptr, *output = nullptr;

    bool load(const char* uri)
    {
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* node = lilv_new_uri(world, uri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        control = lilv_new_uri(world, LV2_CORE__ControlPort);
        atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        input = lilv_new_uri(world, LV2_CORE__InputPort);
        output = lilv_new_uri(world, LV2_CORE__OutputPort);
        return plugin != nullptr;
    }

    /** Instantiates, connects every port and activates; null when the plug-in refuses. */
    std::unique_ptr<FootprintInstance> create() override
    {
        auto instance = std::make_unique<Lv2Instance>();
        instance->features.assign(host.list.begin(), host.list.end() - 1);
        instance->features.push_back(&instance->scheduleFeature);
        instance->features.push_back(nullptr);
        instance->lv2 = lilv_plugin_instantiate(plugin, rate, instance->features.data());
        if (instance->lv2 == nullptr)
            return {};
        instance->worker = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance->lv2, LV2_WORKER__interface));
        instance->sequenceType = UridMap::map(&host.urids, LV2_ATOM__Sequence);
        instance->chunkType = UridMap::map(&host.urids, LV2_ATOM__Chunk);

        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        std::vector<float> mins(ports), maxs(ports), defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
        instance->controls.resize(ports, 0.0f);
        instance->audioIn.reserve(ports);
        instance->audioOut.reserve(ports);
        instance->atomIn.reserve(ports);
        instance->atomOut.reserve(ports);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool in = lilv_port_is_a(plugin, port, input);
            void* where = nullptr;
            if (lilv_port_is_a(plugin, port, audio))
            {
                auto& list = in ? instance->audioIn : instance->audioOut;
                list.emplace_back(footprintBlockLength, 0.0f);
                where = list.back().data();
            }
            else if (lilv_port_is_a(plugin, port, control))
            {
                instance->controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                where = &instance->controls[i];
            }
            else if (lilv_port_is_a(plugin, port, atom))
            {
                auto& list = in ? instance->atomIn : instance->atomOut;
                list.emplace_back((size_t) host.sequenceSize, uint8_t { 0 });
                where = list.back().data();
            }
            lilv_instance_connect_port(instance->lv2, i, where);
        }
        instance->resetAtoms();
        lilv_instance_activate(instance->lv2);
        instance->doScheduledWork();
        return instance;
    }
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
    auto plugin = std::make_unique<Lv2Plugin>(rate);
    if (! plugin->load(uriAndFolder.substr(0, at).c_str()))
        return {};
    return plugin;
}
