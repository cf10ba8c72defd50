#pragma once

// Driving a reverb engine in a test: stereo test audio, engine settings in the units the
// processor hands over, an engine started the way the processor starts one, block-wise
// processing, and a sample-for-sample comparison.

#include "product/EngineParameters.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tz5test
{
struct Stereo
{
    std::vector<float> left, right;
};

/** Reproducible noise of peak `level`, different on each channel. */
inline Stereo noise(int numSamples, int seed = 1234, float level = 0.5f)
{
    Stereo s { std::vector<float>((size_t) numSamples), std::vector<float>((size_t) numSamples) };
    juce::Random random(seed);
    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        s.left[i] = level * (2.0f * random.nextFloat() - 1.0f);
        s.right[i] = level * (2.0f * random.nextFloat() - 1.0f);
    }
    return s;
}

/** A unit impulse on both channels followed by silence. */
inline Stereo impulse(int numSamples)
{
    Stereo s { std::vector<float>((size_t) numSamples), std::vector<float>((size_t) numSamples) };
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

/** Settings of every engine parameter, in the units the processor hands over. */
using EngineSettings = TZ5EngineParameters::Values;

/** The values the plug-in starts with, the given parameters changed. */
inline EngineSettings engineSettings(std::initializer_list<std::pair<const juce::Identifier&, float>> changes = {})
{
    auto settings = TZ5EngineParameters::startValues();
    for (const auto& [id, value] : changes)
    {
        const auto index = TZ5EngineParameters::indexOf(id);
        if (index < settings.size())
            settings[index] = value;
        else
            ADD_FAILURE() << id.toString() << " drives no engine setter";
    }
    return settings;
}

/** An engine started the way the processor starts one: every setter, then the host's rate. */
template <typename Engine>
std::unique_ptr<Engine> startedEngine(double sampleRate, const EngineSettings& settings = engineSettings())
{
    auto engine = std::make_unique<Engine>();
    TZ5EngineParameters::applyAll(*engine, settings);
    engine->setSampleRate(sampleRate);
    return engine;
}

/** Calls made on an engine between blocks, given the block's number. */
template <typename Engine>
using Automation = std::function<void(Engine&, int block)>;

/** Processes the audio in blocks whose lengths cycle through `blockSizes`, calling `automate`
    (when given) before each block. */
template <typename Engine>
Stereo render(Engine& engine, Stereo audio, const std::vector<int>& blockSizes = { 512 },
              const Automation<Engine>& automate = {})
{
    const auto total = (int) audio.left.size();
    size_t next = 0;
    for (int start = 0, block = 0; start < total; ++block)
    {
        if (automate)
            automate(engine, block);
        const auto length = std::min(blockSizes[next++ % blockSizes.size()], total - start);
        engine.processStereo(audio.left.data() + start, audio.right.data() + start, length);
        start += length;
    }
    return audio;
}

/** Both channels equal sample for sample; the failure names the first difference. */
inline ::testing::AssertionResult sameAudio(const Stereo& actual, const Stereo& expected)
{
    if (actual.left.size() != expected.left.size())
        return ::testing::AssertionFailure() << actual.left.size() << " samples against " << expected.left.size();
    for (size_t i = 0; i < actual.left.size(); ++i)
        if (! (actual.left[i] == expected.left[i] && actual.right[i] == expected.right[i]))
            return ::testing::AssertionFailure()
                << "first difference at sample " << i << ": " << actual.left[i] << " vs " << expected.left[i] << ", "
                << actual.right[i] << " vs " << expected.right[i];
    return ::testing::AssertionSuccess();
}
} // namespace tz5test
