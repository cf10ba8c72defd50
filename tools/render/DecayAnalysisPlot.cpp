/*
 * Draws a decay analysis as one image, with every band's curves in dB over time on the left and
 * the table of figures on the right. drawDecayAnalysis fills the background and sizes both areas
 * from the image size. It finds the longest curve so that all curves share one time axis, then
 * draws the grid, the curves and the table in that order. The colours come from plotColours, which
 * DecayPlot also uses, and the table reuses DecayReport's band names and ringing marks, so the
 * picture and the text report agree.
 */
#include "tools/render/DecayAnalysisPlot.h"

#include "tools/render/DecayPlot.h"

#include <cmath>

namespace
{
using namespace plotColours;

// The vertical axis runs from 0 to -80 dB. drawCurve ends a curve at its first point below
// bottomDb, so no line leaves the plot area.
constexpr float topDb = 0.0f, bottomDb = -80.0f;

// Broadband in white, then the octave bands from warm (low) to cool (high).
juce::Colour bandColour(size_t index)
{
    if (index == 0)
        return juce::Colours::white;
    // The hue steps by 0.11 per octave band, starting at 0.02. Index 1 gets hue 0.02 and index 4
    // gets 0.35, so bands run from warm to cool as the index rises.
    return juce::Colour::fromHSV(0.02f + 0.11f * (float) (index - 1), 0.65f, 0.95f, 1.0f);
}

double longestCurveSeconds(const vantrel::decay::Analysis& analysis)
{
    // A curve lasts its point count times curveStepSeconds. The 0.1 s floor keeps the axis above
    // zero when every curve is empty, because drawTimeGrid and drawCurve divide by `seconds`.
    double seconds = 0.1;
    for (const auto& band : analysis.bands)
        for (const auto& channel : band.channels)
            seconds = juce::jmax(seconds, (double) channel.curveDb.size() * vantrel::decay::curveStepSeconds);
    return seconds;
}

void drawGrid(juce::Graphics& g, juce::Rectangle<float> area, double seconds)
{
    g.setFont(13.0f);
    // There is a line every 10 dB, nine from 0 to -80. Each label sits in a 56 px box starting 62
    // px left of the area, inside the 80 px margin that drawDecayAnalysis leaves.
    for (float db = topDb; db >= bottomDb; db -= 10.0f)
    {
        const float y = juce::jmap(db, topDb, bottomDb, area.getY(), area.getBottom());
        g.setColour(grid);
        g.drawHorizontalLine((int) y, area.getX(), area.getRight());
        g.setColour(label);
        g.drawText(juce::String((int) db) + " dB", (int) area.getX() - 62, (int) y - 8, 56, 16,
                   juce::Justification::centredRight);
    }
    drawTimeGrid(g, area, seconds);
}

void drawCurve(juce::Graphics& g, juce::Rectangle<float> area, double seconds, const std::vector<float>& curveDb,
               juce::Colour colour, float thickness)
{
    if (curveDb.empty())
        return;
    juce::Path path;
    bool started = false;
    const auto columns = (size_t) juce::jmax(1, (int) area.getWidth());
    // The stride is the number of curve points per pixel column of the whole time axis, and it is
    // at least 1. For example, an axis of 10,000 steps over 500 px gives a stride of 20, so every
    // 20th point is plotted.
    const size_t stride = juce::jmax<size_t>(1, (size_t) ((seconds / vantrel::decay::curveStepSeconds) / (double) columns));
    for (size_t i = 0; i < curveDb.size(); i += stride)
    {
        // The curve stops at its first point below the floor. Any later point that rises back
        // above -80 dB is not drawn.
        if (curveDb[i] < bottomDb)
            break;
        const float x = area.getX() + (float) ((double) i * vantrel::decay::curveStepSeconds / seconds) * area.getWidth();
        const float y = juce::jmap(curveDb[i], topDb, bottomDb, area.getY(), area.getBottom());
        if (started)
            path.lineTo(x, y);
        else
            path.startNewSubPath(x, y);
        started = true;
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

void drawFigures(juce::Graphics& g, juce::Rectangle<float> area, const vantrel::decay::Analysis& analysis)
{
    auto figure = [](const vantrel::decay::Figures& figures, const std::optional<double>& seconds)
    { return seconds ? juce::String(*seconds, 2) + " s" + nearRingingMark(figures, seconds) : juce::String("n/m"); };
    bool anyNearRinging = false;

    const float rowHeight = 19.0f;
    auto row = area.removeFromTop(rowHeight);
    const float nameWidth = 92.0f, curvatureWidth = 96.0f;
    // The three figure columns share what is left after the name and curvature columns. With the
    // 566 px table that is (566 - 92 - 96) / 3 = 126 px each.
    const float columnWidth = (row.getWidth() - nameWidth - curvatureWidth) / 3.0f;
    g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::bold));
    g.setColour(label);
    g.drawText("band", row.removeFromLeft(nameWidth), juce::Justification::centredLeft);
    for (const auto* heading : { "EDT L / R", "T20 L / R", "T30 L / R" })
        g.drawText(heading, row.removeFromLeft(columnWidth), juce::Justification::centredLeft);
    g.drawText("C% L / R", row, juce::Justification::centredLeft);

    g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    for (size_t b = 0; b < analysis.bands.size(); ++b)
    {
        const auto& band = analysis.bands[b];
        row = area.removeFromTop(rowHeight);
        g.setColour(bandColour(b));
        // A 10 x 3 px swatch in the band's curve colour ties each row to its curve. The name
        // column is narrowed by these 16 px, so the columns that follow stay in place.
        g.fillRect(row.removeFromLeft(10.0f).withSizeKeepingCentre(10.0f, 3.0f));
        row.removeFromLeft(6.0f);
        g.setColour(label);
        g.drawText(decayBandName(band.centreHz), row.removeFromLeft(nameWidth - 16.0f), juce::Justification::centredLeft);
        // Member pointers let one loop fill the EDT, T20 and T30 columns. Each cell joins the
        // band's channels with " / ".
        for (auto which : { &vantrel::decay::Figures::edt, &vantrel::decay::Figures::t20, &vantrel::decay::Figures::t30 })
        {
            juce::StringArray texts;
            for (const auto& channel : band.channels)
            {
                texts.add(figure(channel.figures, channel.figures.*which));
                // The flag collects over every cell, so the ringing note is added under the table
                // only when some figure carries the "~".
                anyNearRinging = anyNearRinging || channel.figures.isNearFilterRinging(channel.figures.*which);
            }
            g.drawText(texts.joinIntoString(" / "), row.removeFromLeft(columnWidth), juce::Justification::centredLeft);
        }
        juce::StringArray curvatures;
        for (const auto& channel : band.channels)
        {
            const auto percent = channel.figures.curvaturePercent();
            // The curvature is rounded to a whole percent and gets a "*" when isCurved says so. An
            // empty value shows as "n/m".
            curvatures.add(percent ? juce::String(juce::roundToInt(*percent)) + (channel.figures.isCurved() ? "*" : "")
                                   : juce::String("n/m"));
        }
        g.drawText(curvatures.joinIntoString(" / "), row, juce::Justification::centredLeft);
    }
    area.removeFromTop(10.0f);
    g.setFont(12.0f);
    // The notes get 64 px below a 10 px gap and may wrap onto at most four lines.
    g.drawFittedText("Schroeder decay curves (ISO 3382-1), left solid, right faint, each from its own start. "
                     "Octave bands: zero-phase Butterworth. n/m: not measurable (too short or too noisy). "
                     "C: curvature 100 (T30/T20 - 1), * above 10 %: a curved decay."
                         + (anyNearRinging ? " " + nearRingingNote() + "." : juce::String()),
                     area.removeFromTop(64.0f).toNearestInt(), juce::Justification::topLeft, 4);
}
} // namespace

juce::Image drawDecayAnalysis(const vantrel::decay::Analysis& analysis, const juce::String& title, int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(background);

    g.setColour(label);
    g.setFont(16.0f);
    g.drawText(title, 80, 8, width - 100, 24, juce::Justification::centredLeft);

    const float tableWidth = 566.0f;
    // The plot takes whatever width the table and margins leave. At the default 1400 x 760 that is
    // 1400 - 566 - 120 = 714 px wide and 670 px high, and the table starts 30 px to its right.
    const auto plotArea = juce::Rectangle<float>(80.0f, 48.0f, (float) width - tableWidth - 120.0f, (float) height - 90.0f);
    const auto tableArea = juce::Rectangle<float>(plotArea.getRight() + 30.0f, 48.0f, tableWidth, (float) height - 90.0f);

    const double seconds = longestCurveSeconds(analysis);
    drawGrid(g, plotArea, seconds);
    // Bands and channels are drawn in reverse, so band 0 (broadband) and channel 0 (left) end up
    // on top. The left channel is opaque, the right is at 40 % alpha, and broadband is drawn
    // thicker.
    for (size_t b = analysis.bands.size(); b-- > 0;)
    {
        const auto& channels = analysis.bands[b].channels;
        for (size_t ch = channels.size(); ch-- > 0;)
            drawCurve(g, plotArea, seconds, channels[ch].curveDb,
                      bandColour(b).withAlpha(ch == 0 ? 1.0f : 0.4f), b == 0 ? 2.2f : 1.5f);
    }
    drawFigures(g, tableArea, analysis);
    return image;
}
