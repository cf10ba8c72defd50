/*
 * Resamples a stereo stream down and back up by the chosen factor. decimate() appends the host
 * block behind the samples still waiting in downInput, runs the wide stage into middle and then
 * the steep stage (factor 4), or the steep stage alone (factor 2), and moves the incomplete
 * remainder to the front. interpolate() runs the stages the other way round into upOutput behind
 * the samples still waiting there, hands out exactly the host block's length and keeps the rest.
 * Each decimate() must be followed by its matching interpolate().
 */
#include "framework/dsp/HalfBandResampler.h"

#include <algorithm>

namespace vantrel
{

HalfBandResampler::HalfBandResampler() noexcept
{
    // Starts as a plain copy with every state cleared.
    prepare(1);
}

void HalfBandResampler::prepare(int newFactor) noexcept
{
    // Any other request, such as 3, falls back to copying.
    factor = newFactor == 2 || newFactor == 4 ? newFactor : 1;
    reset();
}

void HalfBandResampler::reset() noexcept
{
    steepDown.reset();
    steepUp.reset();
    wideDown.reset();
    wideUp.reset();
    waitingDown = 0;
    // The way up starts factor − 1 samples of silence ahead, which is what a block ever needs
    // beyond what its own decimate() completed.
    waitingUp = factor - 1;
    for (int ch = 0; ch < 2; ++ch)
        std::fill(upOutput[ch], upOutput[ch] + waitingUp, 0.0f);
}

int HalfBandResampler::decimate(const float* left, const float* right, int numSamples, float* lowLeft,
                                float* lowRight) noexcept
{
    if (factor == 1)
    {
        std::copy(left, left + numSamples, lowLeft);
        std::copy(right, right + numSamples, lowRight);
        return numSamples;
    }

    std::copy(left, left + numSamples, downInput[0] + waitingDown);
    std::copy(right, right + numSamples, downInput[1] + waitingDown);
    const auto available = waitingDown + numSamples;
    // Example: factor 4, one sample waiting and 7 new gives 8 available, 2 low-rate samples and
    // nothing left waiting.
    const auto numLow = available / factor;

    if (factor == 2)
        steepDown.decimate(downInput[0], downInput[1], lowLeft, lowRight, numLow);
    else
    {
        // The wide stage gives twice the low rate into middle, and the steep stage then halves it
        // again.
        wideDown.decimate(downInput[0], downInput[1], middle[0], middle[1], 2 * numLow);
        steepDown.decimate(middle[0], middle[1], lowLeft, lowRight, numLow);
    }

    // The samples that did not complete a group wait at the front.
    const auto used = numLow * factor;
    waitingDown = available - used;
    for (int ch = 0; ch < 2; ++ch)
        std::copy(downInput[ch] + used, downInput[ch] + available, downInput[ch]);
    return numLow;
}

void HalfBandResampler::interpolate(const float* lowLeft, const float* lowRight, int numLow, float* left, float* right,
                                    int numSamples) noexcept
{
    if (factor == 1)
    {
        std::copy(lowLeft, lowLeft + numSamples, left);
        std::copy(lowRight, lowRight + numSamples, right);
        return;
    }

    float* const newLeft = upOutput[0] + waitingUp;
    float* const newRight = upOutput[1] + waitingUp;
    if (factor == 2)
        steepUp.interpolate(lowLeft, lowRight, newLeft, newRight, numLow);
    else
    {
        steepUp.interpolate(lowLeft, lowRight, middle[0], middle[1], numLow);
        wideUp.interpolate(middle[0], middle[1], newLeft, newRight, 2 * numLow);
    }

    // Example: factor 4, first block of 9 samples: decimate() leaves 1 waiting and gives 2
    // low-rate samples, so 3 + 8 = 11 are available, 9 are handed out and 2 remain, which is 3 −
    // 1.
    const auto available = waitingUp + numLow * factor;
    std::copy(upOutput[0], upOutput[0] + numSamples, left);
    std::copy(upOutput[1], upOutput[1] + numSamples, right);
    waitingUp = available - numSamples;
    for (int ch = 0; ch < 2; ++ch)
        std::copy(upOutput[ch] + numSamples, upOutput[ch] + available, upOutput[ch]);
}

void HalfBandResampler::interpolateSilence(int numLow, int numSamples) noexcept
{
    if (factor == 1)
        return;
    steepUp.reset();
    wideUp.reset();
    // The count advances exactly as in interpolate(), but the samples left waiting are zeroed
    // because both filters were reset.
    waitingUp = waitingUp + numLow * factor - numSamples;
    for (int ch = 0; ch < 2; ++ch)
        std::fill(upOutput[ch], upOutput[ch] + waitingUp, 0.0f);
}

} // namespace vantrel
