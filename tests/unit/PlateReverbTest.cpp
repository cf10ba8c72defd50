#include "product/VantrelPlateReverb.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

/** Impulse of 1 on both inputs of a plate whose outputs are its raw yL and yR: fully wet,
    width 1, ramps ended by the final setSampleRate. */
Stereo plateImpulseResponse(int numSamples, float preDelayMs = 0.0f, float size = 0.0f)
{
    VantrelPlateReverb plate;
    plate.setMix(1.0f);
    plate.setWidth(1.0f);
    plate.setSize(size);
    plate.setPreDelay(preDelayMs);
    plate.setSampleRate(44100.0);

    Stereo out { std::vector<float>((size_t) numSamples), std::vector<float>((size_t) numSamples) };
    out.left[0] = out.right[0] = 1.0f;
    plate.processStereo(out.left.data(), out.right.data(), numSamples);
    return out;
}

/** The impulse through the bandwidth filter (0.99), the four input diffusers and the first
    modulated diffuser, scaled by the tap gain, computed in float in the network's order. */
float firstTapValue()
{
    auto x = 1.0f - 0.99f;
    for (auto g : { 0.9f, 0.9f, 0.625f, 0.625f, 0.7f })
        x = -(g * x);
    return x * 0.6f;
}
} // namespace

TEST(PlateReverb, ImpulseReachesTheFirstTapsAtTheirDelays)
{
    const auto out = plateImpulseResponse(2000);
    const auto expected = firstTapValue();
    EXPECT_NEAR(expected, -0.0013289f, 1.0e-7f);

    for (int i = 0; i < 196; ++i)
        ASSERT_EQ(out.left[(size_t) i], 0.0f) << i;
    EXPECT_EQ(out.left[196], expected);
    // Then the bandwidth filter's decay, until the next diffuser echo arrives.
    for (size_t i = 197; i < 196 + 79; ++i) // inputDiffuser2 echoes first, 79 samples on
        ASSERT_NEAR(out.left[i] / out.left[i - 1], 0.99f, 1.0e-5f) << i;

    for (int i = 0; i < 1561; ++i)
        ASSERT_EQ(out.right[(size_t) i], 0.0f) << i;
    EXPECT_EQ(out.right[1561], -expected);
}

TEST(PlateReverb, PreDelayShiftsTheResponse)
{
    const auto out = plateImpulseResponse(1000, 10.0f);
    for (int i = 0; i < 196 + 441; ++i)
        ASSERT_EQ(out.left[(size_t) i], 0.0f) << i;
    EXPECT_EQ(out.left[196 + 441], firstTapValue());
}

TEST(PlateReverb, TailLosesMoreThanHalfItsEnergyEveryQuarterSecond)
{
    constexpr int quarter = 44100 / 4;
    const auto out = plateImpulseResponse(8 * quarter, 0.0f, 0.6f); // damping 0.8, depth 0
    double previous = 0.0;
    for (int q = 0; q < 8; ++q)
    {
        double energy = 0.0;
        for (size_t i = (size_t) (q * quarter); i < (size_t) ((q + 1) * quarter); ++i)
            energy += (double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i];
        EXPECT_GT(energy, 0.0) << "quarter " << q;
        if (q > 0)
        {
            EXPECT_LT(energy, 0.5 * previous) << "quarter " << q;
        }
        previous = energy;
    }
}

TEST(PlateReverb, SilenceInSilenceOut)
{
    VantrelPlateReverb plate;
    plate.setMix(0.5f);
    plate.setWidth(1.0f);
    plate.setModulation(2.0);
    std::vector<float> left(5000, 0.0f), right(5000, 0.0f);
    plate.processStereo(left.data(), right.data(), 5000);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << i;
}
