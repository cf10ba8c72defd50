#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** A one-line progress bar for long renders, redrawn in place ("\r") on a terminal. */
class RenderProgressBar
{
public:
    /** Renders of at least this much audio show a bar; shorter ones finish before it helps. */
    static constexpr double minimumSecondsToShow = 30.0;

    static bool isWorthShowing(juce::int64 totalSamples, double sampleRate);

    /** The bar for a fraction 0..1: "[#####.........]  33%", always `width` cells wide. */
    static juce::String text(double fraction, int width = 40);

    explicit RenderProgressBar(std::ostream& out) : stream(out) {}

    /** Draws the bar when the shown percentage changes. */
    void update(juce::int64 done, juce::int64 total);

    /** Draws 100% and ends the line. */
    void finish();

private:
    std::ostream& stream;
    int lastPercent = -1;
};
