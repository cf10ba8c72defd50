// The product processor as a host drives it: parameters, texts, layouts, block processing with
// mono, bypass and odd lengths, the meter feed, state, and the hand-over of parameter changes.

#include "product/ReverbParameters.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Processor = VantrelAlgorithmicReverbAudioProcessor;

// Builds test input: a single 0.8 impulse at sample 3 + channel (3 on the left, 4 on the right, so
// the channels differ), then seeded noise in ±0.3 from sample 100 up to sample 2000 or the end,
// and silence after that. The same seed gives the same buffer on every call, so two plays can be
// compared sample for sample.
juce::AudioBuffer<float> testSignal(int numChannels, int length, int seed = 7)
{
    juce::AudioBuffer<float> audio(numChannels, length);
    audio.clear();
    juce::Random random(seed);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        audio.setSample(ch, 3 + ch, 0.8f);
        for (int i = 100; i < juce::jmin(length, 2000); ++i)
            audio.setSample(ch, i, (random.nextFloat() - 0.5f) * 0.6f);
    }
    return audio;
}

// Plays `input` through the processor in blocks of the given lengths, cycling through them.
juce::AudioBuffer<float> play(Processor& processor, const juce::AudioBuffer<float>& input,
                              const std::vector<int>& blockLengths)
{
    // Works on a copy so the caller's input is untouched. Each block is a view into the copy's
    // channels, so the processor writes its output in place.
    juce::AudioBuffer<float> audio(input);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < audio.getNumSamples();)
    {
        // Lengths cycle through the list, and the last block is cut to what remains: 3000 samples
        // in blocks of 512 are five blocks of 512 and one of 440. A zero length gives an empty
        // block, so the list needs at least one positive length or the loop never ends.
        const int n = juce::jmin(blockLengths[next++ % blockLengths.size()], audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        processor.processBlock(block, midi);
        start += n;
    }
    return audio;
}

std::unique_ptr<Processor> preparedProcessor(double sampleRate = 44100.0, int blockSize = 512)
{
    auto processor = std::make_unique<Processor>();
    // Records the rate and block size as a host does before calling prepareToPlay.
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

::testing::AssertionResult identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Compares exactly, with no tolerance, and reports the first sample and channel that differ in
    // the failure message.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return ::testing::AssertionFailure() << "different shapes";
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return ::testing::AssertionFailure() << "first difference at sample " << i << " of channel " << ch
                                                     << ": " << a.getSample(ch, i) << " vs " << b.getSample(ch, i);
    return ::testing::AssertionSuccess();
}

juce::AudioProcessorParameter& parameter(Processor& processor, const char* id)
{
    // Finds the id's row in the parameter table and returns the processor parameter at the same
    // index, which relies on the registration order that the first test checks. An unknown id
    // throws.
    for (int i = 0; i < TZ5Parameters::count; ++i)
        if (juce::String(TZ5Parameters::table[(size_t) i].id) == id)
            return *processor.getParameters()[i];
    throw std::runtime_error("no such parameter");
}

juce::AudioProcessor::BusesLayout layout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    // One input bus and one output bus, each given its own channel set.
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}
} // namespace

TEST(Processor, OffersTheTenParametersInHostOrderWithTheirStartTexts)
{
    Processor processor;
    // One start text per parameter, in host order; text i belongs to table row i.
    const char* texts[] = { "Off", "10.0 ms", "55.6%", "25.0%", "6.7%", "12000.00 hz", "9500.00 hz",
                            "100.0%", "70/30", "0.0%" };
    auto parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        const auto& row = TZ5Parameters::table[(size_t) i];
        // Each parameter must carry an ID, so the cast is checked before paramID is read.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[i]);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->paramID, row.id);
        EXPECT_EQ(parameters[i]->getName(100), row.name);
        EXPECT_EQ(parameters[i]->getCurrentValueAsText(), texts[i]) << row.name;
    }
    EXPECT_NEAR(parameters[6]->getValue(), 0.669007f, 1.0e-6f) << "Damping keeps its non-inverted start position";

    EXPECT_EQ(processor.getName(), "Vantrel TZ5 Reverb");
    EXPECT_EQ(processor.getTailLengthSeconds(), 20.0);
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_TRUE(processor.hasEditor());
    // The table's "bypass" entry is an ordinary parameter here, not the one reported as the
    // processor's bypass.
    EXPECT_EQ(processor.getBypassParameter(), nullptr) << "the wrapper adds the host's own bypass";
    EXPECT_FALSE(processor.supportsDoublePrecisionProcessing());
    ASSERT_NE(processor.meter, nullptr);
    EXPECT_EQ(processor.meter->name, "Meter");
    EXPECT_EQ(processor.state.meters.size(), 1);
    // Only the end of the path is checked; the part before it depends on the user's folders.
    EXPECT_TRUE(processor.state.getProductFolder().getFullPathName().endsWith("Vantrel Audio/TZ5 Reverb"));
}

// The reverb must sound exactly as if each callback had called its setter directly: setters in
// registration order with the start values, later changes, then setSampleRate at prepare. At
// 44.1 and 48 kHz that is the engine itself, at 96 and 176.4 kHz the engine between half-band
// filters (HostRateReverbTest holds the two the same where nothing is resampled).
TEST(Processor, SoundsLikeTheEngineDrivenInTheDirectCallOrder)
{
    const auto input = testSignal(2, 30000);
    struct Change { const char* id; float normalised; };
    // Every parameter except bypass is changed, each to a normalised value.
    const std::vector<Change> changes { { "predelay", 0.3f }, { "size", 0.9f }, { "band", 0.4f }, { "damp", 0.2f },
                                        { "width", 0.6f }, { "mix", 0.7f }, { "mod", 0.5f },
                                        { "earlySize", 0.8f }, { "earlyLevel", 0.5f } };

    for (const double rate : { 44100.0, 48000.0, 96000.0, 176400.0 })
        for (const bool withChanges : { false, true })
        {
            Processor processor;
            // Changes are made before prepareToPlay, so they are still pending when the first
            // block runs.
            if (withChanges)
                for (const auto& c : changes)
                    parameter(processor, c.id).setValue(c.normalised);
            processor.setRateAndBufferSizeDetails(rate, 512);
            processor.prepareToPlay(rate, 512);
            const auto viaProcessor = play(processor, input, { 512 });

            // The same calls made directly, with the parameters' real values.
            Processor reference; // only to read real values through the parameter kinds
            // Converts a normalised value to the engine's unit with the parameter's own mapping,
            // so the reference run applies exactly the conversion the processor uses.
            auto real = [&reference](const char* id)
            { return dynamic_cast<vantrel::ObloAudioParameter&>(parameter(reference, id)).getRealValue(); };
            HostRateReverb engine;
            auto setAll = [&]
            {
                engine.setPreDelay(real("predelay"));
                engine.setSize(real("size"));
                engine.setBandwidth(real("band"));
                engine.setDamping(real("damp"));
                engine.setWidth(real("width"));
                engine.setMix(real("mix"));
                engine.setModulation((double) real("mod"));
                engine.setEarlySize(real("earlySize"));
                engine.setEarlyLevel(real("earlyLevel"));
            };
            // The order matters: start values first, then the changed values, and setSampleRate
            // last, because any other order could give different output.
            setAll();
            if (withChanges)
            {
                for (const auto& c : changes)
                    parameter(reference, c.id).setValue(c.normalised);
                setAll();
            }
            engine.setSampleRate(rate);
            auto direct = input;
            // Uses the same 512-sample blocks as the processor run: 30000 samples are 58 blocks of
            // 512 and a last block of 304.
            for (int start = 0; start < direct.getNumSamples(); start += 512)
            {
                const int n = juce::jmin(512, direct.getNumSamples() - start);
                engine.processStereo(direct.getWritePointer(0, start), direct.getWritePointer(1, start), n);
            }

            EXPECT_TRUE(identical(viaProcessor, direct)) << rate << " Hz, changes: " << withChanges;
        }
}

TEST(Processor, BlocksOfAnyLengthSoundLikeBlocksOf512)
{
    // 140000 samples hold two full 65536 blocks plus 8928 samples, so even the longest pattern
    // cycles.
    const auto input = testSignal(2, 140000);
    auto reference = preparedProcessor();
    const auto expected = play(*reference, input, { 512 });

    // The patterns include zero-length blocks, single samples and lengths far beyond the prepared
    // 512; each must give output identical to the plain 512 run.
    const std::vector<std::vector<int>> patterns { { 1 }, { 4097 }, { 8193 }, { 10001 }, { 65536 },
                                                   { 512, 0, 0, 512, 0 }, { 333, 10001, 1, 0, 4096, 65536 } };
    for (const auto& pattern : patterns)
    {
        // A new processor for each pattern, so no filter or tail state carries over from the last
        // one.
        auto processor = preparedProcessor();
        EXPECT_TRUE(identical(play(*processor, input, pattern), expected))
            << "first block length " << pattern.front() << " of " << pattern.size();
    }
}

TEST(Processor, EmptyBlockWritesNoMeterSample)
{
    auto processor = preparedProcessor();
    const auto input = testSignal(2, 100);
    play(*processor, input, { 100 });
    // The meter's write position stands at 100 after 100 samples.
    ASSERT_EQ(processor->meter->writeIndex, 100);
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    // A block of zero samples must leave the meter's write position where it was.
    processor->processBlock(empty, midi);
    EXPECT_EQ(processor->meter->writeIndex, 100);
}

TEST(Processor, MonoBlockCarriesTheEnginesLeftOutput)
{
    const auto stereoInput = testSignal(2, 20000);
    // The mono input is the stereo signal's left channel, and dualMono copies it onto both
    // channels, so the stereo run hears the same sound on the left and on the right.
    juce::AudioBuffer<float> monoInput(1, stereoInput.getNumSamples());
    monoInput.copyFrom(0, 0, stereoInput, 0, 0, stereoInput.getNumSamples());
    juce::AudioBuffer<float> dualMono(2, stereoInput.getNumSamples());
    dualMono.copyFrom(0, 0, monoInput, 0, 0, monoInput.getNumSamples());
    dualMono.copyFrom(1, 0, monoInput, 0, 0, monoInput.getNumSamples());

    auto mono = std::make_unique<Processor>();
    ASSERT_TRUE(mono->setBusesLayout(layout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    mono->prepareToPlay(44100.0, 512);
    // Mixing blocks of 512 and 9000 also checks that the mono path does not depend on block
    // length.
    const auto monoOutput = play(*mono, monoInput, { 512, 9000 });

    auto stereo = preparedProcessor();
    const auto stereoOutput = play(*stereo, dualMono, { 512 });

    juce::AudioBuffer<float> left(1, stereoOutput.getNumSamples());
    left.copyFrom(0, 0, stereoOutput, 0, 0, stereoOutput.getNumSamples());
    EXPECT_TRUE(identical(monoOutput, left));
    EXPECT_FALSE(identical(monoOutput, monoInput)) << "the reverb did run";
}

TEST(Processor, BypassPassesTheInputAndStillFeedsTheMeter)
{
    auto processor = preparedProcessor();
    // A normalised value of 1 switches the bypass on.
    parameter(*processor, "bypass").setValue(1.0f);
    EXPECT_EQ(parameter(*processor, "bypass").getCurrentValueAsText(), "On");
    const auto input = testSignal(2, 3000);
    EXPECT_TRUE(identical(play(*processor, input, { 512 }), input));

    // The meter published its first full block: input and output mid signals are equal.
    auto& meter = *processor->meter;
    ASSERT_TRUE(meter.ready.load());
    bool sawSound = false;
    // Channel 0 of each published sample is |(L + R) / 2| of the input: at sample 3 the left
    // channel is 0.8 and the right is 0, so the value is 0.4. Channel 1 is the output side and
    // must match channel 0.
    for (int i = 0; i < vantrel::LevelMeter::blockSize; ++i)
    {
        const float in = 0.5f * (input.getSample(0, i) + input.getSample(1, i));
        EXPECT_EQ(meter.publishedBuffer.getSample(0, i), std::abs(in));
        EXPECT_EQ(meter.publishedBuffer.getSample(1, i), meter.publishedBuffer.getSample(0, i));
        sawSound = sawSound || in != 0.0f;
    }
    // The impulses at samples 3 and 4 make sure the comparison did not run only over silence.
    EXPECT_TRUE(sawSound);

    // Off again: from the next block on the reverb runs. A block published during its tail
    // shows silence coming in and reverb going out.
    parameter(*processor, "bypass").setValue(0.0f);
    const auto wet = play(*processor, input, { 512 });
    EXPECT_FALSE(identical(wet, input));
    // Clearing ready shows whether a new block is published while the silence plays.
    meter.ready = false;
    // 600 samples make one block of 512 and one of 88.
    juce::AudioBuffer<float> silence(2, 600);
    silence.clear();
    play(*processor, silence, { 512 });
    ASSERT_TRUE(meter.ready.load());
    // Channel 0, the incoming mid signal, is silent, while channel 1 still carries the reverb tail
    // going out.
    EXPECT_EQ(meter.publishedBuffer.getMagnitude(0, 0, vantrel::LevelMeter::blockSize), 0.0f);
    EXPECT_GT(meter.publishedBuffer.getMagnitude(1, 0, vantrel::LevelMeter::blockSize), 0.0f);
}

TEST(Processor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    Processor processor;
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::disabled(), Set::stereo(), false },
    };
    // Only matching mono or matching stereo buses are accepted; every other pair is refused,
    // including a disabled input.
    for (const auto& c : cases)
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout(c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST(Processor, StateMovesValuesTextsAndSoundToAnotherInstance)
{
    Processor source;
    // One normalised value per parameter, in host order.
    const float values[] = { 0.0f, 0.4f, 0.2f, 0.9f, 0.3f, 0.5f, 0.75f, 0.25f, 0.45f, 0.6f };
    for (int i = 0; i < 10; ++i)
        source.getParameters()[i]->setValue(values[i]);
    juce::MemoryBlock chunk;
    source.getStateInformation(chunk);

    Processor target;
    target.setStateInformation(chunk.getData(), (int) chunk.getSize());
    for (int i = 0; i < 10; ++i)
    {
        // The normalised value must come through the chunk exactly, not just closely.
        EXPECT_EQ(target.getParameters()[i]->getValue(), values[i]);
        EXPECT_EQ(target.getParameters()[i]->getCurrentValueAsText(), source.getParameters()[i]->getCurrentValueAsText());
    }

    // Both are prepared at the same rate after the restore, so identical output shows that the
    // restored values reached the engine and not only the parameters.
    source.prepareToPlay(44100.0, 512);
    target.prepareToPlay(44100.0, 512);
    const auto input = testSignal(2, 20000);
    EXPECT_TRUE(identical(play(target, input, { 512 }), play(source, input, { 512 })));
}

TEST(Processor, ParameterChangesWaitForTheNextBlockAndEqualValuesCallNoSetter)
{
    auto processor = preparedProcessor();
    EXPECT_EQ(processor->getPendingEngineUpdates(), 0) << "start values were handed over in construction";

    auto& mix = parameter(*processor, "mix");
    // Setting the value a parameter already has queues no update.
    mix.setValue(mix.getValue());
    EXPECT_EQ(processor->getPendingEngineUpdates(), 0);

    mix.setValue(0.0f);
    parameter(*processor, "size").setValue(0.2f);
    parameter(*processor, "size").setValue(0.3f);
    // Three calls on two parameters give 2, so the count is of parameters with a pending change
    // and not of calls.
    EXPECT_EQ(processor->getPendingEngineUpdates(), 2);

    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    // Even an empty block takes over the pending changes.
    processor->processBlock(empty, midi);
    EXPECT_EQ(processor->getPendingEngineUpdates(), 0);

    // Dry once the 30 ms ramps are over: the change reached the engine at that block.
    const auto input = testSignal(2, 8000);
    // With mix at 0 the output is dry: 30 ms at 44.1 kHz is 1323 samples, so every sample from
    // 2000 on must equal the input exactly.
    const auto output = play(*processor, input, { 512 });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 2000; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << "sample " << i;
}

#if JUCE_INTEL
 #include <xmmintrin.h>

// The block runs with flush-to-zero and denormals-are-zero (the engine relies on it), and the
// host's floating-point mode is back as it was afterwards.
TEST(Processor, ProcessesWithDenormalsFlushedAndRestoresTheHostsMode)
{
    auto processor = preparedProcessor();
    // Bypass leaves the samples alone, so the meter shows the input's mid signal as computed
    // inside the block.
    parameter(*processor, "bypass").setValue(1.0f);
    // The buffer is one sample longer than the meter block, so one full meter block is published.
    juce::AudioBuffer<float> tiny(2, vantrel::LevelMeter::blockSize + 1);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(tiny.getWritePointer(ch), 1.0e-40f, tiny.getNumSamples());
    // Outside the block, the mid signal of two denormals is nonzero, so this thread does not flush
    // them already and the zero read back below means something.
    ASSERT_NE(0.5f * (tiny.getSample(0, 0) + tiny.getSample(1, 0)), 0.0f) << "this thread computes denormals";

    // MXCSR holds the flush-to-zero and denormals-are-zero flags; it must read the same after the
    // block.
    const auto modeBefore = _mm_getcsr();
    juce::MidiBuffer midi;
    processor->processBlock(tiny, midi);
    EXPECT_EQ(_mm_getcsr(), modeBefore);

    ASSERT_TRUE(processor->meter->ready.load());
    EXPECT_EQ(processor->meter->publishedBuffer.getMagnitude(0, 0, vantrel::LevelMeter::blockSize), 0.0f)
        << "the input mid signal of denormals is computed as zero inside the block";
    EXPECT_EQ(tiny.getSample(0, 0), 1.0e-40f) << "bypass leaves the samples themselves alone";
}
#endif


// The restart a host without another prepareToPlay uses (our LV2 after activate) leaves the
// processor as a fresh prepareToPlay at that rate does: the same output, sample for sample,
// whatever played before it. At 96 kHz the resampler is restarted too.
TEST(Processor, RestartingSoundsAsAFreshPrepareAtTheSameRate)
{
    const auto input = testSignal(2, 12000);
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto fresh = preparedProcessor(rate);
        auto restarted = preparedProcessor(rate);
        // Another seed gives a different signal, which leaves a tail and filter and modulation
        // state running in the processor that will be restarted.
        play(*restarted, testSignal(2, 5000, 3), { 512 }); // a tail, filters and modulation under way
        for (auto* p : { fresh.get(), restarted.get() })
        {
            // Both get the same parameter changes after their first prepare, so they also take the
            // same pending updates into the restart.
            parameter(*p, "size").setValue(0.9f);
            parameter(*p, "predelay").setValue(0.3f);
        }
        fresh->prepareToPlay(rate, 512);
        // One processor is prepared again and the other only restarted; both must then play
        // exactly the same output.
        restarted->restartProcessing();
        EXPECT_TRUE(identical(play(*restarted, input, { 512 }), play(*fresh, input, { 512 }))) << rate;
    }
}
