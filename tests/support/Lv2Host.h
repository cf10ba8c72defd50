#pragma once

// A small LV2 host on lilv, as command-line hosts and DAWs are built: it loads a bundle (or finds
// a plug-in on lilv's search path), offers exactly the features its user asks for and owns the
// port buffers. The LV2 tests drive our bundle with it; tz5-footprint measures ours and its peers
// with it (it links nothing of ours, and neither does this header).

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tz5lv2
{
/** urid:map as a host offers it. */
class UridMap
{
public:
    UridMap() { feature.data = &map; }

    LV2_URID operator()(const std::string& uri) { return mapUri(this, uri.c_str()); }
    const LV2_Feature* getFeature() const { return &feature; }
    LV2_URID_Map* get() { return &map; }
    LV2_URID_Unmap* getUnmap() { return &unmap; }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*>(handle);
        auto [it, added] = self.ids.emplace(uri, (LV2_URID) self.ids.size() + 1);
        if (added)
            self.uris.push_back(uri);
        return it->second;
    }
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& self = *static_cast<UridMap*>(handle);
        return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
    }

    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map map { this, mapUri };
    LV2_URID_Unmap unmap { this, unmapUri };
    LV2_Feature feature { LV2_URID__map, nullptr };
};

/** A plug-in in a lilv world of its own: from the bundle given, or without one from every
    bundle on lilv's search path (LV2_PATH). `plugin` is null when the URI is not found. */
class Bundle
{
public:
    Bundle(const std::string& bundlePath, const std::string& uri) : world(lilv_world_new())
    {
        auto* bundleNode = lilv_new_file_uri(world, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle(world, bundleNode);
        lilv_node_free(bundleNode);
        find(uri);
    }

    explicit Bundle(const std::string& uri) : world(lilv_world_new())
    {
        lilv_world_load_all(world);
        find(uri);
    }
    ~Bundle() { lilv_world_free(world); }
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    LilvNode* uri(const char* text) const { return lilv_new_uri(world, text); }

    const LilvPort* port(const char* symbol) const
    {
        auto* node = lilv_new_string(world, symbol);
        const auto* found = lilv_plugin_get_port_by_symbol(plugin, node);
        lilv_node_free(node);
        return found;
    }

    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;

private:
    void find(const std::string& uri)
    {
        auto* uriNode = lilv_new_uri(world, uri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
        lilv_node_free(uriNode);
    }
};

/** One instance with its port buffers: audio, every control at its default, and for a plug-in
    with atom ports an empty sequence in and room for events out (given `map`, which types them). */
class Instance
{
public:
    static constexpr int capacity = 16384;
    /** Bytes of each atom port's buffer. */
    static constexpr uint32_t atomCapacity = 8192;

    /** Instantiates and connects; runs of up to `frames` samples. */
    Instance(Bundle& bundleIn, double rate, const LV2_Feature* const* features, UridMap* map = nullptr,
             int frames = capacity)
        : bundle(bundleIn), sampleRate(rate)
    {
        instance = lilv_plugin_instantiate(bundle.plugin, rate, features);
        if (map != nullptr)
        {
            sequenceType = (*map)(LV2_ATOM__Sequence);
            chunkType = (*map)(LV2_ATOM__Chunk);
        }
        const auto numPorts = lilv_plugin_get_num_ports(bundle.plugin);
        controls.assign(numPorts, 0.0f);
        kinds.assign(numPorts, Kind::control);
        std::vector<float> defaults(numPorts, NAN);
        lilv_plugin_get_port_ranges_float(bundle.plugin, nullptr, nullptr, defaults.data());
        auto* audioClass = bundle.uri(LILV_URI_AUDIO_PORT);
        auto* atomClass = bundle.uri(LV2_ATOM__AtomPort);
        auto* inputClass = bundle.uri(LILV_URI_INPUT_PORT);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index(bundle.plugin, i);
            const bool input = lilv_port_is_a(bundle.plugin, port, inputClass);
            if (lilv_port_is_a(bundle.plugin, port, audioClass))
            {
                kinds[i] = Kind::audio;
                audio.emplace_back((size_t) frames, 0.0f);
                (input ? audioInPorts : audioOutPorts).push_back(i);
            }
            else if (lilv_port_is_a(bundle.plugin, port, atomClass))
            {
                kinds[i] = input ? Kind::atomIn : Kind::atomOut;
                atoms.emplace_back(atomCapacity, uint8_t { 0 });
            }
            else
                controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
        }
        lilv_node_free(audioClass);
        lilv_node_free(atomClass);
        lilv_node_free(inputClass);
        if (instance != nullptr)
            connectAll();
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            if (active)
                lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    explicit operator bool() const { return instance != nullptr; }

    /** Audio ports to their buffers in port order (inputs and outputs as they come), atom ports
        to theirs, every other port to its control value. */
    void connectAll()
    {
        size_t nextAudio = 0, nextAtom = 0;
        for (uint32_t i = 0; i < controls.size(); ++i)
        {
            void* where = &controls[i];
            if (kinds[i] == Kind::audio)
                where = audio[nextAudio++].data();
            else if (kinds[i] != Kind::control)
                where = atoms[nextAtom++].data();
            lilv_instance_connect_port(instance, i, where);
        }
        resetAtoms();
    }

    void activate()
    {
        lilv_instance_activate(instance);
        active = true;
    }

    void deactivate()
    {
        lilv_instance_deactivate(instance);
        active = false;
    }

    float& control(const char* symbol) { return controls[lilv_port_get_index(bundle.plugin, bundle.port(symbol))]; }

    float* in(int channel) { return audio[(size_t) channel].data(); }
    float* out(int channel) { return audio[audioInPorts.size() + (size_t) channel].data(); }

    /** Runs `n` samples of `left`/`right` (null: silence) and appends the output to `result`. */
    void run(const float* left, const float* right, int n, std::vector<float>* resultLeft = nullptr,
             std::vector<float>* resultRight = nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            in(0)[i] = left != nullptr ? left[i] : 0.0f;
            in(1)[i] = right != nullptr ? right[i] : 0.0f;
        }
        run(n);
        if (resultLeft != nullptr)
            resultLeft->insert(resultLeft->end(), out(0), out(0) + n);
        if (resultRight != nullptr)
            resultRight->insert(resultRight->end(), out(1), out(1) + n);
    }

    /** Runs `n` samples of what the input buffers hold, with the atom ports made ready first. */
    void run(int n)
    {
        resetAtoms();
        lilv_instance_run(instance, (uint32_t) n);
    }

    Bundle& bundle;
    const double sampleRate;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    std::vector<uint32_t> audioInPorts, audioOutPorts;
    bool active = false;

private:
    enum class Kind
    {
        audio,
        control,
        atomIn,
        atomOut
    };

    /** Inputs an empty sequence, outputs a chunk the size of their buffer, as before every run. */
    void resetAtoms()
    {
        size_t next = 0;
        for (auto kind : kinds)
        {
            if (kind == Kind::atomIn)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atoms[next++].data());
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                sequence->atom.type = sequenceType;
                sequence->body.unit = 0;
                sequence->body.pad = 0;
            }
            else if (kind == Kind::atomOut)
            {
                auto* atom = reinterpret_cast<LV2_Atom*>(atoms[next++].data());
                atom->size = atomCapacity - (uint32_t) sizeof(LV2_Atom);
                atom->type = chunkType;
            }
        }
    }

    std::vector<Kind> kinds;
    std::vector<std::vector<uint8_t>> atoms;
    LV2_URID sequenceType = 0, chunkType = 0;
};

/** The options feature with the largest block as a `bytes`-wide integer, typed as atom:Int
    whatever its width (Audacity sends 8 bytes so). */
class BlockLengthOptions
{
public:
    BlockLengthOptions(UridMap& map, int64_t maximumBlock, uint32_t bytes)
        : value32((int32_t) maximumBlock), value64(maximumBlock)
    {
        const void* value = bytes == 8 ? (const void*) &value64 : (const void*) &value32;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), bytes,
                       map(LV2_ATOM__Int), value };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        feature.data = options;
    }
    const LV2_Feature* getFeature() const { return &feature; }

private:
    int32_t value32;
    int64_t value64;
    LV2_Options_Option options[2];
    LV2_Feature feature { LV2_OPTIONS__options, nullptr };
};
} // namespace tz5lv2
