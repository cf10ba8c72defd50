/*
 * Draws a one-line text progress bar. isWorthShowing decides beforehand whether a render is long
 * enough, update redraws only when the whole percentage changes, and finish draws 100% and ends
 * the line.
 */
#include "tools/render/ProgressBar.h"

bool RenderProgressBar::isWorthShowing(juce::int64 totalSamples, double sampleRate)
{
    return sampleRate > 0.0 && (double) totalSamples / sampleRate >= minimumSecondsToShow;
}

juce::String RenderProgressBar::text(double fraction, int width)
{
    fraction = juce::jlimit(0.0, 1.0, fraction);
    // Both values truncate, e.g. 0.333 at width 40 gives 13 filled cells and 33%.
    const int filled = (int) (fraction * width);
    const int percent = (int) (fraction * 100.0);
    return "[" + juce::String::repeatedString("#", filled) + juce::String::repeatedString(".", width - filled) + "] "
           + juce::String(percent).paddedLeft(' ', 3) + "%";
}

void RenderProgressBar::update(juce::int64 done, juce::int64 total)
{
    const double fraction = total > 0 ? (double) done / (double) total : 1.0;
    const int percent = (int) (juce::jlimit(0.0, 1.0, fraction) * 100.0);
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    stream << "\r" << text(fraction) << std::flush;
}

void RenderProgressBar::finish()
{
    stream << "\r" << text(1.0) << "\n" << std::flush;
}
