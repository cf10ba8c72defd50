#include "tools/render/DemoSignal.h"

#include <cmath>
#include <vector>

namespace
{
// Karplus-Strong string: a noise burst circulating through a delay line with a two-point average.
void addPluck(juce::AudioBuffer<float>& out, double sampleRate, double startSeconds, double frequency,
              double seconds, float gain, float pan, juce::Random& random)
{
    const int period = juce::jmax(2, (int) std::lround(sampleRate / frequency));
    std::vector<float> line((size_t) period);
    for (auto& s : line)
        s = random.nextFloat() * 2.0f - 1.0f;

    const int start = (int) (startSeconds * sampleRate);
    const int length = juce::jmin((int) (seconds * sampleRate), out.getNumSamples() - start);
    const float left = gain * std::sqrt(1.0f - pan);
    const float right = gain * std::sqrt(pan);
    size_t index = 0;
    for (int i = 0; i < length; ++i)
    {
        const size_t next = (index + 1) % (size_t) period;
        const float y = line[index];
        line[index] = 0.996f * 0.5f * (line[index] + line[next]);
        index = next;
        // A short fade at the end so the note stops without a click.
        const float fade = juce::jmin(1.0f, (float) (length - i) / 200.0f);
        out.addSample(0, start + i, y * left * fade);
        if (out.getNumChannels() > 1)
            out.addSample(1, start + i, y * right * fade);
    }
}

// Hand clap: three quick noise bursts and a decaying one, band-limited by a one-pole filter.
void addClap(juce::AudioBuffer<float>& out, double sampleRate, double startSeconds, float gain, juce::Random& random)
{
    const int start = (int) (startSeconds * sampleRate);
    const int length = juce::jmin((int) (0.25 * sampleRate), out.getNumSamples() - start);
    float lowL = 0.0f, lowR = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double burst = std::fmod(t, 0.011) < 0.004 && t < 0.033 ? 1.0 : 0.0;
        const double envelope = juce::jmax(burst, std::exp(-(t - 0.033) * 30.0) * (t >= 0.033 ? 1.0 : 0.0));
        lowL += 0.35f * ((random.nextFloat() * 2.0f - 1.0f) - lowL);
        lowR += 0.35f * ((random.nextFloat() * 2.0f - 1.0f) - lowR);
        out.addSample(0, start + i, gain * (float) envelope * lowL);
        if (out.getNumChannels() > 1)
            out.addSample(1, start + i, gain * (float) envelope * lowR);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal(double sampleRate)
{
    juce::AudioBuffer<float> demo(2, (int) (sampleRate * 4.0));
    demo.clear();
    juce::Random random(20240613);

    // A rising arpeggio (A minor), left to right.
    const double notes[] = { 220.0, 261.63, 329.63, 440.0, 523.25, 659.26 };
    for (int i = 0; i < 6; ++i)
        addPluck(demo, sampleRate, 0.05 + 0.16 * i, notes[i], 0.5, 0.5f, 0.15f + 0.14f * (float) i, random);

    addClap(demo, sampleRate, 1.6, 0.9f, random);

    // A single click shows the impulse response on its own.
    const int click = (int) (2.6 * sampleRate);
    demo.setSample(0, click, 0.5f);
    demo.setSample(1, click, 0.5f);

    const float peak = demo.getMagnitude(0, demo.getNumSamples());
    if (peak > 0.0f)
        demo.applyGain(0.5f / peak);
    return demo;
}
