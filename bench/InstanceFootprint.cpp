// tz5-footprint: what each instance of an LV2 plug-in costs a host, measured from outside through
// lilv, so any LV2 can be put beside ours (docs/benchmarks.md).
//
//   tz5-footprint [--instances N] [--repeat R] [--rates 44100,48000,96000] [LABEL=]URI[@DIR]...
//
// Plug-ins are looked up on lilv's search path (LV2_PATH); "@DIR" puts DIR in front of it for that
// plug-in alone, so two builds of one URI can be measured in one run.
//
// Each (plug-in, rate, repetition) runs in a fresh child process, so the first instance pays what
// a host's first load pays (loading the library, static set-up, threads):
//   first    CPU time (all threads of the process) and wall time of the first instantiate +
//            connect + activate
//   later    the median CPU time of the same for instances 2..N
//   kB/inst  growth of the resident set per further instance, from instance 1 to N, after each
//            instance has run two seconds of quiet noise in blocks of 512 (so delay lines are
//            touched as they are when playing)
//   threads  threads the process gained with the first instance, and with all N
// Printed per plug-in and rate: the median over the repetitions of each figure.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int blockLength = 512;

double seconds(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int threadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task"))
    {
        while (const dirent* e = readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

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
    int32_t minBlock = 1, maxBlock = blockLength, sequenceSize = 8192;
    float rate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> list;
};

//==============================================================================
/** One instance with its own port buffers: audio, controls at their defaults, empty atom
    sequences in, room for events out; and its worker (Dragonfly's plug-ins require one): work
    scheduled during run() is done right after it, then its responses are delivered. */
struct Instance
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
        static_cast<Instance*>(self)->scheduled.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle self, uint32_t size, const void* data)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Instance*>(self)->responses.emplace_back(bytes, bytes + size);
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

    ~Instance()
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

    void run(uint32_t frames)
    {
        resetAtoms();
        lilv_instance_run(lv2, frames);
        doScheduledWork();
    }
};

struct Plugin
{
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
    std::unique_ptr<Instance> create(double rate, HostFeatures& host) const
    {
        auto instance = std::make_unique<Instance>();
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
                list.emplace_back(blockLength, 0.0f);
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

//==============================================================================
struct Figures
{
    double firstCpuMs = 0, firstWallMs = 0, laterCpuMs = 0, kibPerInstance = 0;
    double threadsFirst = 0, threadsAll = 0;
};

/** The child's whole run; prints one line of figures, or a reason on stderr. */
int measure(const std::string& uriAndFolder, double rate, int count)
{
    const auto at = uriAndFolder.find('@');
    const std::string uriText = uriAndFolder.substr(0, at);
    const char* uri = uriText.c_str();
    if (at != std::string::npos)
    {
        const char* searched = std::getenv("LV2_PATH");
        const std::string path = uriAndFolder.substr(at + 1) + ":" + (searched != nullptr ? searched : "/usr/lib/lv2");
        setenv("LV2_PATH", path.c_str(), 1);
    }
    Plugin plugin;
    if (! plugin.load(uri))
    {
        std::fprintf(stderr, "%s: no such LV2 plug-in on the search path\n", uri);
        return 2;
    }
    HostFeatures host((float) rate);
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<double> laterCpu;
    const int threadsBefore = threadCount();
    Figures f;
    long residentAfterFirst = 0;

    for (int i = 0; i < count; ++i)
    {
        const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = seconds(CLOCK_MONOTONIC);
        auto instance = plugin.create(rate, host);
        const double cpu = 1000.0 * (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
        const double wall = 1000.0 * (seconds(CLOCK_MONOTONIC) - wall0);
        if (instance == nullptr)
        {
            std::fprintf(stderr, "%s: instantiation refused at %g Hz\n", uri, rate);
            return 3;
        }

        // Two seconds of quiet noise, so what playing touches is resident.
        uint32_t seed = 12345u + (uint32_t) i;
        for (int done = 0; done < (int) (2.0 * rate); done += blockLength)
        {
            for (auto& channel : instance->audioIn)
                for (auto& s : channel)
                    s = 0.01f * ((float) ((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f);
            instance->run(blockLength);
        }
        instances.push_back(std::move(instance));

        if (i == 0)
        {
            f.firstCpuMs = cpu;
            f.firstWallMs = wall;
            f.threadsFirst = threadCount() - threadsBefore;
            residentAfterFirst = residentKiB();
        }
        else
            laterCpu.push_back(cpu);
    }
    f.laterCpuMs = median(laterCpu);
    f.kibPerInstance = count > 1 ? (double) (residentKiB() - residentAfterFirst) / (count - 1) : 0.0;
    f.threadsAll = threadCount() - threadsBefore;
    std::printf("%.3f %.3f %.3f %.1f %.0f %.0f\n", f.firstCpuMs, f.firstWallMs, f.laterCpuMs, f.kibPerInstance,
                f.threadsFirst, f.threadsAll);
    std::fflush(stdout);
    instances.clear();
    return 0;
}

/** Runs measure() in a fresh child process and reads its line back. */
bool measureInChild(const std::string& uri, double rate, int count, Figures& out)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        _exit(measure(uri, rate, count));
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, (size_t) n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (! WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    // Plug-ins may print to stdout too: the figures are the last line.
    const auto lastLine = text.find_last_of('\n', text.size() >= 2 ? text.size() - 2 : 0);
    std::istringstream line(lastLine == std::string::npos ? text : text.substr(lastLine + 1));
    return (bool) (line >> out.firstCpuMs >> out.firstWallMs >> out.laterCpuMs >> out.kibPerInstance
                        >> out.threadsFirst >> out.threadsAll);
}

void usage()
{
    std::fprintf(stderr, "usage: tz5-footprint [--instances N] [--repeat R] [--rates 44100,48000,96000] "
                         "[LABEL=]URI[@DIR]...\n");
}
} // namespace

int main(int argc, char** argv)
{
    int count = 16, repeat = 3;
    std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
    std::vector<std::pair<std::string, std::string>> plugins;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--instances" || arg == "--repeat" || arg == "--rates") && i + 1 < argc)
        {
            const std::string value = argv[++i];
            if (arg == "--instances")
                count = std::max(2, std::atoi(value.c_str()));
            else if (arg == "--repeat")
                repeat = std::max(1, std::atoi(value.c_str()));
            else
            {
                rates.clear();
                std::istringstream list(value);
                for (std::string rate; std::getline(list, rate, ',');)
                    rates.push_back(std::atof(rate.c_str()));
            }
        }
        else if (arg.rfind("--", 0) == 0)
        {
            usage();
            return 2;
        }
        else
        {
            const auto at = arg.find('=');
            const bool labelled = at != std::string::npos && arg.find(':') > at;
            plugins.emplace_back(labelled ? arg.substr(0, at) : arg, labelled ? arg.substr(at + 1) : arg);
        }
    }
    if (plugins.empty())
    {
        usage();
        return 2;
    }

    std::printf("%-20s %7s %11s %11s %11s %9s %8s\n", "plug-in", "rate", "first CPU", "first wall", "later CPU",
                "kB/inst", "threads");
    int failures = 0;
    for (const auto& [label, uri] : plugins)
        for (const double rate : rates)
        {
            std::vector<double> figures[6];
            for (int r = 0; r < repeat; ++r)
            {
                Figures f;
                if (! measureInChild(uri, rate, count, f))
                    continue;
                const double values[6] = { f.firstCpuMs,     f.firstWallMs,  f.laterCpuMs,
                                           f.kibPerInstance, f.threadsFirst, f.threadsAll };
                for (int k = 0; k < 6; ++k)
                    figures[k].push_back(values[k]);
            }
            if (figures[0].empty())
            {
                std::printf("%-20s %7.0f  (failed)\n", label.c_str(), rate);
                ++failures;
                continue;
            }
            std::printf("%-20s %7.0f %8.2f ms %8.2f ms %8.3f ms %9.0f %4.0f/%-3.0f\n", label.c_str(), rate,
                        median(figures[0]), median(figures[1]), median(figures[2]), median(figures[3]),
                        median(figures[4]), median(figures[5]));
            std::fflush(stdout);
        }
    return failures == 0 ? 0 : 1;
}
