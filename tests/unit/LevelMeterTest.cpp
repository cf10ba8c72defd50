#include <gtest/gtest.h>

#include "framework/core/LevelMeter.h"
#include "tests/support/MessageLoop.h"

#include <cmath>
#include <thread>

namespace
{
struct Recorder : public vantrel::LevelMeter::Listener
{
    void levelsChanged(float c0, float c1) override { peaks.push_back({ c0, c1 }); }
    void rmsLevelsChanged(float c0, float c1) override { rms.push_back({ c0, c1 }); }
    std::vector<std::pair<float, float>> peaks, rms;
};

constexpr int block = vantrel::LevelMeter::blockSize;

// Hands the meter one block on both channels; the block before it is published by the first
// sample of this one.
void pushBlock(vantrel::LevelMeter& meter, float (*signal)(int))
{
    static int position = 0;
    float samples[block];
    for (auto& s : samples)
        s = signal(position++);
    meter.pushSamples(samples, samples, block);
}

float fullScaleSine(int n) { return (float) std::sin(juce::MathConstants<double>::halfPi * n); } // fs/4: peaks at +-1
float silence(int) { return 0.0f; }

struct Meter : public ::testing::Test
{
    vantrel::LevelMeter meter { "Meter" };
    Recorder recorder;
    void SetUp() override
    {
        meter.addListener(&recorder);
        meter.stopTimer(); // ticks are driven by the test
    }
};
} // namespace

// A meter runs its own message-thread timer (41 ms, about 24 updates a second) while someone
// listens, and no timer before or after; unless asked for more, it tells peak levels only.
TEST(LevelMeterTimer, AListenedMeterDeliversPeaksOnItsOwnTimer)
{
    vantrel::LevelMeter meter("Meter");
    EXPECT_FALSE(meter.isTimerRunning());
    Recorder recorder;
    meter.addListener(&recorder);
    EXPECT_EQ(meter.getTimerInterval(), 41);
    pushBlock(meter, fullScaleSine);
    pushBlock(meter, fullScaleSine);
    EXPECT_TRUE(tz5test::pumpMessagesUntil([&] { return ! recorder.peaks.empty(); }));
    EXPECT_TRUE(recorder.rms.empty());
    meter.removeListener(&recorder);
    EXPECT_FALSE(meter.isTimerRunning());
}

// A steady full-scale signal stops: the level falls by the release coefficient per update.
TEST_F(Meter, SmoothingAfterTheSignalStops)
{
    pushBlock(meter, fullScaleSine);
    pushBlock(meter, fullScaleSine);
    meter.timerCallback();
    pushBlock(meter, silence);
    meter.timerCallback();
    ASSERT_EQ(recorder.peaks.size(), 2u);
    EXPECT_NEAR(recorder.peaks[1].second, 1.0f, 1.0e-6f);

    const float expected[] = { 0.125f, 0.0155f, 0.0019f };
    for (auto level : expected)
    {
        pushBlock(meter, silence);
        meter.timerCallback();
        EXPECT_NEAR(recorder.peaks.back().second, level, level * 0.02f);
        EXPECT_EQ(recorder.peaks.back().first, recorder.peaks.back().second);
    }
}

TEST_F(Meter, NothingIsDeliveredWithoutAudio)
{
    meter.timerCallback();
    meter.timerCallback();
    EXPECT_TRUE(recorder.peaks.empty());

    float samples[block] = {};
    meter.pushSamples(samples, samples, block); // a full block, but not yet published
    meter.timerCallback();
    EXPECT_TRUE(recorder.peaks.empty());
    meter.pushSamples(samples, samples, 0);
    meter.timerCallback();
    EXPECT_TRUE(recorder.peaks.empty());
}

// Between two ticks only the first completed block is published; later ones are dropped until
// the timer has read it.
TEST_F(Meter, BlocksCompletedWhileOneIsUnreadAreDropped)
{
    auto constant = [this](float value, int count) {
        std::vector<float> samples((size_t) count, value);
        std::vector<float> other((size_t) count, -value * 0.5f);
        meter.pushSamples(samples.data(), other.data(), count);
    };
    constant(0.5f, block);
    constant(0.9f, block); // publishes the 0.5 block
    constant(0.7f, block); // the 0.9 block is dropped
    constant(0.2f, 1);     // the 0.7 block is dropped too
    EXPECT_TRUE(meter.ready.load());

    meter.timerCallback();
    ASSERT_EQ(recorder.peaks.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.peaks[0].first, 0.5f);
    EXPECT_FLOAT_EQ(recorder.peaks[0].second, 0.25f); // magnitudes
    EXPECT_FALSE(meter.ready.load());

    constant(0.2f, block); // completes the block that started with one 0.2 sample
    meter.timerCallback();
    ASSERT_EQ(recorder.peaks.size(), 2u);
    const auto release = meter.followers[0].releaseCoefficient;
    EXPECT_FLOAT_EQ(recorder.peaks[1].first, (float) (0.2 + (0.5 - 0.2) * release)); // the 0.2 block, smoothed
}

TEST_F(Meter, RmsIsDeliveredUnsmoothedWhenAskedFor)
{
    meter.sendRms = true;
    meter.sendPeaks = false;
    std::vector<float> half((size_t) block + 1, 0.5f), quarter((size_t) block + 1, -0.25f);
    meter.pushSamples(half.data(), quarter.data(), block + 1);
    meter.timerCallback();
    EXPECT_TRUE(recorder.peaks.empty());
    ASSERT_EQ(recorder.rms.size(), 1u);
    EXPECT_NEAR(recorder.rms[0].first, 0.5f, 1.0e-6f);
    EXPECT_NEAR(recorder.rms[0].second, 0.25f, 1.0e-6f);
}

TEST_F(Meter, ListenersLastToFirstAndMayRemoveThemselves)
{
    struct Leaving : vantrel::LevelMeter::Listener
    {
        explicit Leaving(vantrel::LevelMeter& m) : meter(m) {}
        void levelsChanged(float, float) override
        {
            ++calls;
            meter.removeListener(this);
        }
        void rmsLevelsChanged(float, float) override {}
        vantrel::LevelMeter& meter;
        int calls = 0;
    } leaving(meter);
    meter.addListener(&leaving);
    meter.addListener(&leaving);
    EXPECT_EQ(meter.listeners.size(), 2);

    for (int i = 0; i < 2; ++i)
    {
        std::vector<float> samples((size_t) block + 1, 0.1f);
        meter.pushSamples(samples.data(), samples.data(), block + 1);
        meter.timerCallback();
    }
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(recorder.peaks.size(), 2u);

    struct Ordered : vantrel::LevelMeter::Listener
    {
        Ordered(std::vector<int>& l, int i) : log(l), id(i) {}
        void levelsChanged(float, float) override { log.push_back(id); }
        void rmsLevelsChanged(float, float) override {}
        std::vector<int>& log;
        int id;
    };
    std::vector<int> log;
    Ordered first(log, 1), second(log, 2), third(log, 3);
    meter.removeListener(&recorder);
    for (auto* l : { &first, &second, &third })
        meter.addListener(l);
    std::vector<float> samples((size_t) block + 1, 0.1f);
    meter.pushSamples(samples.data(), samples.data(), block + 1);
    meter.timerCallback();
    EXPECT_EQ(log, (std::vector<int> { 3, 2, 1 })) << "the last added is told first";
}

TEST(LevelFollower, DecibelOutputAndTheTenPercentLaw)
{
    vantrel::LevelMeter::LevelFollower follower;
    follower.useTimeConstant = false;
    follower.setTimes(0.0, 20.0);
    EXPECT_NEAR(follower.releaseCoefficient, std::exp(std::log(0.1) / 0.48), 1.0e-12);
    follower.outputDecibels = true;
    EXPECT_EQ(follower.process(0.0f), -96.0);
    EXPECT_NEAR(follower.process(-0.5f), 20.0 * std::log10(0.5), 1.0e-9);
}

// The audio thread pushes constant blocks while the message thread ticks: every delivered block
// is one whole block, never a mix of two.
TEST(LevelMeterThreads, PublishedBlocksAreNeverTorn)
{
    vantrel::LevelMeter meter("Meter");
    meter.stopTimer();
    meter.sendRms = true;
    Recorder recorder;
    meter.addListener(&recorder);

    std::atomic<bool> done { false };
    std::thread audio([&] {
        float samples[block];
        for (int b = 0; b < 4000; ++b)
        {
            std::fill(std::begin(samples), std::end(samples), (float) (b % 7 + 1) * 0.1f);
            meter.pushSamples(samples, samples, block);
        }
        done = true;
    });
    while (! done)
        meter.timerCallback();
    audio.join();
    meter.timerCallback();

    ASSERT_FALSE(recorder.rms.empty());
    for (auto [rms, unused] : recorder.rms)
    {
        const auto steps = rms / 0.1f;
        EXPECT_NEAR(steps, std::round(steps), 1.0e-4f) << "torn block, rms " << rms;
    }
}
