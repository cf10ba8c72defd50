// tz5-footprint: what each instance of a plug-in costs a host, measured from outside (a host of
// its own for LV2, through lilv, and for VST3), so any plug-in can be put beside ours
// (docs/benchmarks.md).
//
//   tz5-footprint [--instances N] [--repeat R] [--rates 44100,48000,96000] [LABEL=]PLUGIN...
//
// PLUGIN is an LV2 URI, looked up on lilv's search path (LV2_PATH); "URI@DIR" puts DIR in front of
// it for that plug-in alone, so two builds of one URI can be measured in one run. A path ending
// in ".vst3" is a VST3 bundle.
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

#include "bench/FootprintPlugin.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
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
/** The figures of one run, in the order they travel from the child and are printed. */
enum Figure : std::size_t
{
    firstCpuMs,
    firstWallMs,
    laterCpuMs,
    kibPerInstance,
    threadsFirst,
    threadsAll,
    numFigures
};
using Figures = std::array<double, numFigures>;

/** The child's whole run; prints one line of figures, or a reason on stderr. */
int measure(const std::string& name, double rate, int count)
{
    const bool vst3 = name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0;
    auto plugin = vst3 ? loadVst3Plugin(name, rate) : loadLv2Plugin(name, rate);
    if (plugin == nullptr)
    {
        std::fprintf(stderr, "%s: no such plug-in\n", name.c_str());
        return 2;
    }
    std::vector<std::unique_ptr<FootprintInstance>> instances;
    std::vector<float> noise(footprintBlockLength);
    std::vector<double> laterCpu;
    const int threadsBefore = threadCount();
    Figures f {};
    long residentAfterFirst = 0;

    for (int i = 0; i < count; ++i)
    {
        const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = seconds(CLOCK_MONOTONIC);
        auto instance = plugin->create();
        const double cpu = 1000.0 * (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
        const double wall = 1000.0 * (seconds(CLOCK_MONOTONIC) - wall0);
        if (instance == nullptr)
        {
            std::fprintf(stderr, "%s: instantiation refused at %g Hz\n", name.c_str(), rate);
            return 3;
        }

        // Two seconds of quiet noise, so what playing touches is resident.
        uint32_t seed = 12345u + (uint32_t) i;
        for (int done = 0; done < (int) (2.0 * rate); done += footprintBlockLength)
        {
            for (auto& s : noise)
                s = 0.01f * ((float) ((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f);
            instance->runBlock(noise.data());
        }
        instances.push_back(std::move(instance));

        if (i == 0)
        {
            f[firstCpuMs] = cpu;
            f[firstWallMs] = wall;
            f[threadsFirst] = threadCount() - threadsBefore;
            residentAfterFirst = residentKiB();
        }
        else
            laterCpu.push_back(cpu);
    }
    f[laterCpuMs] = median(laterCpu);
    f[kibPerInstance] = count > 1 ? (double) (residentKiB() - residentAfterFirst) / (count - 1) : 0.0;
    f[threadsAll] = threadCount() - threadsBefore;
    for (const auto figure : f)
        std::printf("%.3f ", figure);
    std::printf("\n");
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
    for (auto& figure : out)
        if (! (line >> figure))
            return false;
    return true;
}

void usage()
{
    std::fprintf(stderr, "usage: tz5-footprint [--instances N] [--repeat R] [--rates 44100,48000,96000] "
                         "[LABEL=]PLUGIN...\n");
}


struct Options
{
    int count = 16, repeat = 3;
    std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
    /** Label and plug-in (URI or VST3 bundle) of each plug-in to measure. */
    std::vector<std::pair<std::string, std::string>> plugins;
};

/** The command line's options, or none (after the usage) when it names no plug-in or an
    unknown option. */
std::optional<Options> readOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--instances" || arg == "--repeat" || arg == "--rates") && i + 1 < argc)
        {
            const std::string value = argv[++i];
            if (arg == "--instances")
                o.count = std::max(2, std::atoi(value.c_str()));
            else if (arg == "--repeat")
                o.repeat = std::max(1, std::atoi(value.c_str()));
            else
            {
                o.rates.clear();
                std::istringstream list(value);
                for (std::string rate; std::getline(list, rate, ',');)
                    o.rates.push_back(std::atof(rate.c_str()));
            }
        }
        else if (arg.rfind("--", 0) == 0)
        {
            usage();
            return std::nullopt;
        }
        else
        {
            const auto at = arg.find('=');
            const bool labelled = at != std::string::npos && arg.find(':') > at;
            o.plugins.emplace_back(labelled ? arg.substr(0, at) : arg, labelled ? arg.substr(at + 1) : arg);
        }
    }
    if (o.plugins.empty())
    {
        usage();
        return std::nullopt;
    }
    return o;
}

/** Each figure's median over `repeat` children; none when every child failed. */
std::optional<Figures> medianFigures(const std::string& uri, double rate, const Options& o)
{
    std::array<std::vector<double>, numFigures> runs;
    for (int r = 0; r < o.repeat; ++r)
        if (Figures f {}; measureInChild(uri, rate, o.count, f))
            for (int k = 0; k < numFigures; ++k)
                runs[(size_t) k].push_back(f[(size_t) k]);
    if (runs[0].empty())
        return std::nullopt;
    Figures medians {};
    for (int k = 0; k < numFigures; ++k)
        medians[(size_t) k] = median(runs[(size_t) k]);
    return medians;
}
} // namespace

int main(int argc, char** argv)
{
    const auto options = readOptions(argc, argv);
    if (! options)
        return 2;

    std::printf("%-20s %7s %11s %11s %11s %9s %8s\n", "plug-in", "rate", "first CPU", "first wall", "later CPU",
                "kB/inst", "threads");
    int failures = 0;
    for (const auto& [label, uri] : options->plugins)
        for (const double rate : options->rates)
        {
            const auto m = medianFigures(uri, rate, *options);
            if (! m)
            {
                std::printf("%-20s %7.0f  (failed)\n", label.c_str(), rate);
                ++failures;
                continue;
            }
            const auto& f = *m;
            std::printf("%-20s %7.0f %8.2f ms %8.2f ms %8.3f ms %9.0f %4.0f/%-3.0f\n", label.c_str(), rate,
                        f[firstCpuMs], f[firstWallMs], f[laterCpuMs], f[kibPerInstance], f[threadsFirst],
                        f[threadsAll]);
            std::fflush(stdout);
        }
    return failures == 0 ? 0 : 1;
}
