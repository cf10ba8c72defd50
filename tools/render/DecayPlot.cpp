/*
 * Draws a render as an image, with the waveform above and its peak envelope in dB below on the
 * same time axis, and a red line where the input ended. decayEnvelopeDb and decayTimeTo60Db
 * measure the tail from the audio, and the 60 dB time feeds the envelope's label. drawTimeGrid is
 * also used by the decay analysis plot. drawDecayPlot splits the image into two equal plots and
 * draws each grid before its data, so the data lies on top, then adds the labels last.
 */
#include "tools/render/DecayPlot.h"

#include "product/TZ5LookNFeel.h"

#include <cmath>

namespace
{
using namespace plotColours;
// drawDecayPlot's waveform label names the left and right colours in words, so changing either
// colour means changing that text too.
const juce::Colour leftColour { TZ5LookNFeel::productAccent };
const juce::Colour rightColour { 0xff6aa8e8 };
const juce::Colour envelopeColour { 0xfff0c060 };
const juce::Colour inputEndColour { 0xffe06060 };

constexpr float topDb = 0.0f;
constexpr float bottomDb = -120.0f;

float gainToDb(float gain, float floorDb)
{
    // Zero or negative gain returns the floor instead of log10(0). For example, gain 0.001 gives
    // -60 dB, and 1e-7 (-140 dB) is raised to a floor of -120.
    return gain > 0.0f ? juce::jmax(floorDb, 20.0f * std::log10(gain)) : floorDb;
}

void drawWaveform(juce::Graphics& g, juce::Rectangle<float> area, const juce::AudioBuffer<float>& audio)
{
    g.setColour(grid);
    g.drawHorizontalLine((int) area.getCentreY(), area.getX(), area.getRight());
    const int columns = juce::jmax(1, (int) area.getWidth());
    const int length = audio.getNumSamples();
    // The loop starts at channel 1 when there is one, so in stereo the left channel is drawn last,
    // over the right. Mono draws only channel 0, and a buffer with no channels starts at -1 and
    // draws nothing.
    for (int ch = juce::jmin(1, audio.getNumChannels() - 1); ch >= 0; --ch)
    {
        g.setColour((ch == 0 ? leftColour : rightColour).withAlpha(0.8f));
        for (int column = 0; column < columns; ++column)
        {
            // Each pixel column covers its share of the samples. The product is taken in 64 bits
            // so that length times column cannot overflow int. A column always spans at least one
            // sample: 100 samples over 400 columns give column 5 the range [1, 2).
            const int start = (int) ((juce::int64) length * column / columns);
            const int end = juce::jmax(start + 1, (int) ((juce::int64) length * (column + 1) / columns));
            if (start >= length)
                break;
            const auto range = juce::FloatVectorOperations::findMinAndMax(audio.getReadPointer(ch, start),
                                                                          juce::jmin(end, length) - start);
            // Peaks are clamped to ±1 so clipped audio stays inside the area. Each line is at
            // least 1 px tall, so silence still shows as a line.
            const float top = area.getCentreY() - juce::jlimit(-1.0f, 1.0f, range.getEnd()) * area.getHeight() * 0.5f;
            const float bottom = area.getCentreY() - juce::jlimit(-1.0f, 1.0f, range.getStart()) * area.getHeight() * 0.5f;
            g.drawVerticalLine((int) area.getX() + column, top, juce::jmax(bottom, top + 1.0f));
        }
    }
}

void drawEnvelope(juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& envelope)
{
    g.setFont(13.0f);
    // There are seven grid lines, one every 20 dB from 0 to -120. The -60 dB line is brighter as
    // the reference for a 60 dB decay.
    for (float db = topDb; db >= bottomDb; db -= 20.0f)
    {
        const float y = juce::jmap(db, topDb, bottomDb, area.getY(), area.getBottom());
        g.setColour(db == -60.0f ? grid.brighter(0.4f) : grid);
        g.drawHorizontalLine((int) y, area.getX(), area.getRight());
        g.setColour(label);
        g.drawText(juce::String((int) db) + " dB", (int) area.getX() - 62, (int) y - 8, 56, 16,
                   juce::Justification::centredRight);
    }
    if (envelope.empty())
        return;
    juce::Path path;
    for (size_t i = 0; i < envelope.size(); ++i)
    {
        // Points are spread evenly across the width. The divisor is at least 1, so a single-point
        // envelope sits at the left edge instead of dividing by zero.
        const float x = area.getX() + area.getWidth() * (float) i / (float) juce::jmax<size_t>(1, envelope.size() - 1);
        const float y = juce::jmap(juce::jlimit(bottomDb, topDb, envelope[i]), topDb, bottomDb, area.getY(), area.getBottom());
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    g.setColour(envelopeColour);
    g.strokePath(path, juce::PathStrokeType(1.5f));
}
} // namespace

void drawTimeGrid(juce::Graphics& g, juce::Rectangle<float> area, double seconds)
{
    // The tick step depends on the axis length: a 3 s axis gets 0.5 s ticks (seven labels) and a
    // 25 s axis gets 5 s ticks. Steps under a second are labelled with one decimal. The small
    // tolerance keeps the last tick despite float sums. `seconds` must be above zero.
    const double step = seconds > 20.0 ? 5.0 : (seconds > 8.0 ? 2.0 : (seconds > 2.0 ? 0.5 : 0.1));
    g.setFont(13.0f);
    for (double t = 0.0; t <= seconds + 1.0e-9; t += step)
    {
        const float x = area.getX() + (float) (t / seconds) * area.getWidth();
        g.setColour(grid);
        g.drawVerticalLine((int) x, area.getY(), area.getBottom());
        g.setColour(label);
        g.drawText(juce::String(t, step < 1.0 ? 1 : 0) + " s", (int) x - 30, (int) area.getBottom() + 2, 60, 16,
                   juce::Justification::centred);
    }
}

std::vector<float> decayEnvelopeDb(const juce::AudioBuffer<float>& audio, double sampleRate, double hopSeconds,
                                   float floorDb)
{
    std::vector<float> envelope;
    // The hop is at least one sample, and the last block may be shorter. getMagnitude takes the
    // peak over all channels, so the loudest channel sets each value.
    const int hop = juce::jmax(1, (int) std::lround(sampleRate * hopSeconds));
    for (int start = 0; start < audio.getNumSamples(); start += hop)
    {
        const int n = juce::jmin(hop, audio.getNumSamples() - start);
        envelope.push_back(gainToDb(audio.getMagnitude(start, n), floorDb));
    }
    return envelope;
}

double decayTimeTo60Db(const juce::AudioBuffer<float>& audio, double sampleRate, int fromSample)
{
    constexpr double hopSeconds = 0.01;
    // The 10 ms hops and the -200 floor give a floor far below any 60 dB drop. A start at that
    // floor (below -199) counts as silence and returns -1.
    const auto envelope = decayEnvelopeDb(audio, sampleRate, hopSeconds, -200.0f);
    const int hop = juce::jmax(1, (int) std::lround(sampleRate * hopSeconds));
    const size_t first = (size_t) juce::jmax(0, fromSample / hop);
    if (first >= envelope.size() || envelope[first] <= -199.0f)
        return -1.0;

    // The last hop that is still within 60 dB of the start; the decay ends right after it.
    const float target = envelope[first] - 60.0f;
    // The scan runs backwards for the last hop still above the target. If that hop is the final
    // one, the tail never fell 60 dB inside the buffer. At 48 kHz (hop 480), with fromSample 48000
    // (hop 100) and the last hop above at 250, the result is (251 - 100) * 480 / 48000 = 1.51 s.
    for (size_t i = envelope.size(); i-- > first;)
        if (envelope[i] > target)
            return i + 1 < envelope.size() ? (double) (i + 1 - first) * hop / sampleRate : -1.0;
    return -1.0;
}

juce::Image drawDecayPlot(const juce::AudioBuffer<float>& audio, double sampleRate, int inputLength,
                          const juce::String& title, int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(background);

    // The axis is at least 1 ms long, so an empty buffer does not make the time grid divide by
    // zero.
    const double seconds = juce::jmax(1.0e-3, audio.getNumSamples() / sampleRate);
    const float left = 80.0f, right = (float) width - 20.0f;
    const auto header = juce::Rectangle<float>(left, 8.0f, right - left, 24.0f);
    const float plotsTop = 44.0f, gap = 40.0f, bottomMargin = 30.0f;
    // The two plots split the height left after the margins equally. At the default 700 px that is
    // (700 - 44 - 40 - 30) / 2 = 293 px each.
    const float plotHeight = ((float) height - plotsTop - gap - bottomMargin) / 2.0f;
    const auto waveArea = juce::Rectangle<float>(left, plotsTop, right - left, plotHeight);
    const auto envelopeArea = juce::Rectangle<float>(left, plotsTop + plotHeight + gap, right - left, plotHeight);

    g.setColour(label);
    g.setFont(16.0f);
    g.drawText(title, header.toNearestInt(), juce::Justification::centredLeft);

    drawTimeGrid(g, waveArea, seconds);
    drawWaveform(g, waveArea, audio);
    drawTimeGrid(g, envelopeArea, seconds);
    // The hop is the time per pixel, so the envelope has about one value per column. For example,
    // 4 s over 1100 px gives roughly 3.6 ms hops.
    drawEnvelope(g, envelopeArea, decayEnvelopeDb(audio, sampleRate, seconds / (double) envelopeArea.getWidth()));

    g.setFont(13.0f);
    g.setColour(label);
    g.drawText("waveform (green left, blue right)", waveArea.toNearestInt().removeFromTop(16).translated(6, 2),
               juce::Justification::centredLeft);
    juce::String envelopeLabel = "decay envelope, peak dBFS";
    // The input end is marked, and the 60 dB time measured, only when the input ends before the
    // buffer does.
    if (inputLength > 0 && inputLength < audio.getNumSamples())
    {
        const double rt = decayTimeTo60Db(audio, sampleRate, inputLength);
        if (rt > 0.0)
            envelopeLabel << "   -  60 dB down " << juce::String(rt, 2) << " s after the input ends";

        g.setColour(inputEndColour);
        for (const auto& area : { waveArea, envelopeArea })
        {
            // The line sits at the input's end as a fraction of the time axis, at the same x in
            // both plots.
            const float x = area.getX() + (float) (inputLength / sampleRate / seconds) * area.getWidth();
            g.drawVerticalLine((int) x, area.getY(), area.getBottom());
        }
    }
    g.setColour(label);
    g.drawText(envelopeLabel, envelopeArea.toNearestInt().removeFromTop(16).translated(6, 2),
               juce::Justification::centredLeft);
    return image;
}
