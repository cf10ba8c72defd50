// Speed of the reverb engine: Google Benchmark timings, and (with --instructions) the number of
// instructions per stereo frame counted by callgrind, which is repeatable on shared machines
// where times are not. See docs/benchmarks.md.

#include "bench/AllocationCount.h"
#include "product/EngineParameters.h"
#include "product/HostRateReverb.h"
#include "product/MegaTZ5Reverb.h"
#include "product/VantrelPlateReverb.h"
#include "reference/EngineReference.h" // the plain per-sample engine, for the before/after figures

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

/** Noise at -6 dBFS, different on each channel. */
struct NoiseBlock
{
    explicit NoiseBlock(int numSamples) : left((size_t) numSamples), right((size_t) numSamples)
    {
        juce::Random random(42);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() - 0.5f;
            right[i] = random.nextFloat() - 0.5f;
        }
    }
    std::vector<float> left, right;
};

/** The engine as the plug-in starts it: every parameter at its start value, then the host's rate;
    only the modulation is turned up, to keep the modulated paths busy. */
template <typename Engine = MegaTZ5Reverb>
std::unique_ptr<Engine> makeEngine(double rate = sampleRate)
{
    auto settings = TZ5EngineParameters::startValues();
    settings[TZ5EngineParameters::indexOf(TZ5ParameterIDs::mod)] = 0.5f;
    auto engine = std::make_unique<Engine>();
    TZ5EngineParameters::applyAll(*engine, settings);
    engine->setSampleRate(rate);
    return engine;
}

std::unique_ptr<VantrelPlateReverb> makePlate()
{
    auto plate = std::make_unique<VantrelPlateReverb>();
    plate->setSize(0.6f);
    plate->setBandwidth(0.5f);
    plate->setDamping(0.6f);
    plate->setMix(0.3f);
    plate->setWidth(1.0f);
    plate->setModulation(0.5);
    plate->setSampleRate(sampleRate);
    return plate;
}

void addFrameCounters(benchmark::State& state, int blockSize, double rate = sampleRate)
{
    const auto frames = (double) state.iterations() * blockSize;
    state.counters["time_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / rate, benchmark::Counter::kIsRate);
    // CPU time per second of audio at that rate.
    state.counters["time_per_second"] = benchmark::Counter(frames / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Returns how many allocations the timed blocks made. */
template <typename Reverb>
long long runBlocks(benchmark::State& state, Reverb& reverb, int blockSize)
{
    NoiseBlock input(blockSize);
    auto left = input.left, right = input.right;
    const auto allocationsBefore = allocationsSoFar();
    for (auto _ : state)
    {
        // Fresh input each block; the copy is a small part of the cost.
        std::copy(input.left.begin(), input.left.end(), left.begin());
        std::copy(input.right.begin(), input.right.end(), right.begin());
        reverb.processStereo(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    return allocationsSoFar() - allocationsBefore;
}

template <typename Reverb>
void runBlocks(benchmark::State& state, Reverb& reverb)
{
    const auto blockSize = (int) state.range(0);
    runBlocks(state, reverb, blockSize);
    addFrameCounters(state, blockSize);
}

void engineBlocks(benchmark::State& state)
{
    auto engine = makeEngine();
    runBlocks(state, *engine);
}

/** The reverb as the plug-in runs it, at the host rate of Arg 0 (Hz) in blocks of Arg 1: at 88.2
    to 192 kHz the plates at 44.1 or 48 kHz between half-band filters. `allocations` counts what
    the timed blocks allocated (it must stay 0). */
void hostRateBlocks(benchmark::State& state)
{
    const auto rate = (double) state.range(0);
    const auto blockSize = (int) state.range(1);
    auto reverb = makeEngine<HostRateReverb>(rate);
    state.counters["allocations"] = (double) runBlocks(state, *reverb, blockSize);
    addFrameCounters(state, blockSize, rate);
}

/** The engine from 7.05 s after a reset, when all four plates' oscillators are in the half of
    their cycle that modulates (early 0.1 Hz, long 0.5 Hz, main and chained 0.8 Hz, all starting
    at phase 0): each iteration times 0.4 s of blocks of 512 on a copy of the engine at that point,
    the most the modulation costs. engineBlocks runs through every phase, so it gives the mean. */
void engineAllModulating(benchmark::State& state)
{
    constexpr int blockSize = 512;
    auto warmed = makeEngine();
    NoiseBlock input(blockSize);
    auto left = input.left, right = input.right;
    for (int b = 0; b < (int) (7.05 * sampleRate) / blockSize; ++b)
        warmed->processStereo(left.data(), right.data(), blockSize);

    auto engine = std::make_unique<MegaTZ5Reverb>(*warmed);
    const auto blocksTimed = (int) (0.4 * sampleRate) / blockSize;
    for (auto _ : state)
    {
        state.PauseTiming();
        *engine = *warmed;
        state.ResumeTiming();
        for (int b = 0; b < blocksTimed; ++b)
        {
            std::copy(input.left.begin(), input.left.end(), left.begin());
            std::copy(input.right.begin(), input.right.end(), right.begin());
            engine->processStereo(left.data(), right.data(), blockSize);
            benchmark::DoNotOptimize(left.data());
        }
    }
    addFrameCounters(state, blockSize * blocksTimed);
}

void plainEngineBlocks(benchmark::State& state)
{
    auto engine = makeEngine<reference::ReferenceEngine>();
    runBlocks(state, *engine);
}

void plateBlocks(benchmark::State& state)
{
    auto plate = makePlate();
    runBlocks(state, *plate);
}

/** The engine's ladder filters alone, on chunks of the given length: the input filters in series
    (Arg 0 == 0) or beside the output filter (1); time_per_frame is per chunk sample. */
void ladderFilterChunks(benchmark::State& state)
{
    const auto chunk = (int) state.range(0);
    const bool besidePair = state.range(1) != 0;
    using Filters = FourPlateEngine<VantrelPlateReverb>;
    vantrel::LadderFilterLanes series, pair;
    for (int channel = 0; channel < 2; ++channel)
    {
        series.setLane(channel, Filters::inputHighPass, sampleRate);
        series.setLane(2 + channel, Filters::inputLowPass, sampleRate);
        pair.setLane(channel, Filters::outputHighPass, sampleRate);
    }
    const NoiseBlock noise(chunk);
    auto input = noise, output = noise;
    for (auto _ : state)
    {
        // Fresh input each chunk, so the levels stay those of noise.
        input = noise;
        output = noise;
        if (besidePair)
            vantrel::LadderFilterLanes::processSeriesBesidePair(series, input.left.data(), input.right.data(), chunk, pair,
                                                                output.left.data(), output.right.data(), chunk);
        else
            series.processPairInSeries(input.left.data(), input.right.data(), chunk);
        benchmark::DoNotOptimize(input.left.data());
        benchmark::DoNotOptimize(output.left.data());
    }
    addFrameCounters(state, chunk);
}

BENCHMARK(engineBlocks)->Name("MegaTZ5Reverb/48kHz/block")->Arg(64)->Arg(512);
BENCHMARK(hostRateBlocks)->Name("HostRateReverb/rate/block")->ArgsProduct({ { 48000, 96000, 192000 }, { 64, 512 } });
BENCHMARK(engineAllModulating)->Name("MegaTZ5Reverb/48kHz/allPlatesModulating/block/512");
BENCHMARK(plateBlocks)->Name("VantrelPlateReverb/48kHz/block")->Arg(512);
BENCHMARK(plainEngineBlocks)->Name("PlainReferenceEngine/48kHz/block")->Arg(512);
BENCHMARK(ladderFilterChunks)->Name("LadderFilters/chunk")->Args({ 128, 0 })->Args({ 128, 1 });

// --- instruction count -------------------------------------------------------------------------

// About ten seconds at 48 kHz: a whole cycle of the slowest of the plates' oscillators (0.1 Hz),
// whose modulating half costs more than the other, so the count is the mean.
constexpr int drivenFrames = 940 * 512;
const char* const driveFlag = "--drive-engine";
const char* const drivePlainFlag = "--drive-plain-engine";
const char* const driveHostRateFlag = "--drive-host-rate"; // followed by the host rate in kHz

/** The one call callgrind counts in (the plain engine's processStereo may be inlined into its
    caller, so the count is taken around it). */
template <typename Engine>
[[gnu::noinline]] void countedProcessStereo(Engine& engine, float* left, float* right, int numSamples)
{
    engine.processStereo(left, right, numSamples);
}

/** Processes drivenFrames frames in blocks of blockSize; callgrind counts only inside
    countedProcessStereo. */
template <typename Engine>
int driveEngine(int blockSize, double rate = sampleRate)
{
    auto engine = makeEngine<Engine>(rate);
    NoiseBlock input(blockSize);
    const auto frames = (int) (drivenFrames * (rate / sampleRate)); // the same ten seconds
    for (int b = 0; b < frames / blockSize; ++b)
    {
        auto left = input.left, right = input.right;
        countedProcessStereo(*engine, left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
    }
    return 0;
}

/** Runs this program under callgrind in a driver mode and reports instructions per stereo frame
    (and per second of audio) spent in processStereo. */
int countInstructions(const char* self, const char* flag, int blockSize, const char* label, double rate = sampleRate)
{
    const std::string outFile = "/tmp/tz5-bench-callgrind." + std::to_string(juce::Time::currentTimeMillis());
    const auto command = std::string("valgrind --tool=callgrind --quiet --callgrind-out-file=") + outFile
                       + " '--toggle-collect=*countedProcessStereo*' '" + self + "' " + flag + " "
                       + (std::string(flag) == driveHostRateFlag ? std::to_string(rate / 1000.0) + " " : std::string())
                       + std::to_string(blockSize);
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "callgrind run failed (is valgrind installed?)\n");
        return 1;
    }

    long long instructions = -1;
    std::ifstream in(outFile);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
            instructions = std::atoll(line.substr(line.find(':') + 1).c_str());
    std::remove(outFile.c_str());
    if (instructions < 0)
    {
        std::fprintf(stderr, "no totals in the callgrind output\n");
        return 1;
    }

    const auto totalFrames = (int) (drivenFrames * (rate / sampleRate));
    const auto frames = (double) (totalFrames / blockSize * blockSize);
    std::printf("%s, %g kHz, blocks of %d: %.0f instructions per stereo frame, %.1f million per second of audio"
                " (%lld instructions, %.0f frames)\n",
                label, rate / 1000.0, blockSize, (double) instructions / frames,
                (double) instructions / frames * rate / 1.0e6, instructions, frames);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    bool instructions = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto blockSize = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
        if (arg == driveFlag && blockSize > 0)
            return driveEngine<MegaTZ5Reverb>(blockSize);
        if (arg == drivePlainFlag && blockSize > 0)
            return driveEngine<reference::ReferenceEngine>(blockSize);
        if (arg == driveHostRateFlag && i + 2 < argc)
            return driveEngine<HostRateReverb>(std::atoi(argv[i + 2]), std::atof(argv[i + 1]) * 1000.0);
        if (arg == "--instructions")
            instructions = true;
        else
            args.push_back(argv[i]);
    }

    auto count = (int) args.size();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (! instructions)
        return 0;
    return countInstructions(argv[0], drivePlainFlag, 512, "plain per-sample engine (reference/EngineReference.h)")
         | countInstructions(argv[0], driveFlag, 512, "MegaTZ5Reverb::processStereo")
         | countInstructions(argv[0], driveFlag, 64, "MegaTZ5Reverb::processStereo")
         | countInstructions(argv[0], driveHostRateFlag, 512, "HostRateReverb::processStereo", 48000.0)
         | countInstructions(argv[0], driveHostRateFlag, 512, "HostRateReverb::processStereo", 96000.0)
         | countInstructions(argv[0], driveHostRateFlag, 64, "HostRateReverb::processStereo", 96000.0)
         | countInstructions(argv[0], driveHostRateFlag, 512, "HostRateReverb::processStereo", 192000.0);
}
