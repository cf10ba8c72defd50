#pragma once

/** The plate network's tuning, apart from its wiring (VantrelPlateReverb): its lines with their
    lengths and diffusions, and the output taps by the line they read.

    Lengths and tap places are numbers N standing for N / 88.2 ms (N / 2 samples at 44.1 kHz),
    close to Dattorro's (1997) figures converted to 44.1 kHz and halved.
*/
namespace plateTuning
{

enum class Line
{
    tankDelay1, tankDelay2, tankDelay3, tankDelay4,
    inputDiffuser1, inputDiffuser2, inputDiffuser3, inputDiffuser4,
    tankDiffuser1, tankDiffuser2,
    modulatedDiffuser1, modulatedDiffuser2
};
constexpr int numLines = 12;
constexpr int indexOf(Line line) { return static_cast<int>(line); }

constexpr double numbersPerMs = 88.2;

struct LineTuning
{
    Line line;
    double number;   // length
    float diffusion; // the all-pass gain; 0 for a plain delay
};

constexpr LineTuning lines[numLines] = {
    { Line::tankDelay1, 6241, 0.0f },          { Line::tankDelay2, 4641, 0.0f },
    { Line::tankDelay3, 6590, 0.0f },          { Line::tankDelay4, 5505, 0.0f },
    { Line::inputDiffuser1, 210, 0.9f },       { Line::inputDiffuser2, 158, 0.9f },
    { Line::inputDiffuser3, 561, 0.625f },     { Line::inputDiffuser4, 410, 0.625f },
    { Line::tankDiffuser1, 3931, 0.5f },       { Line::tankDiffuser2, 2664, 0.5f },
    { Line::modulatedDiffuser1, 1343, 0.7f },  { Line::modulatedDiffuser2, 995, 0.75f },
};

constexpr bool linesInEnumOrder()
{
    for (int i = 0; i < numLines; ++i)
        if (indexOf(lines[i].line) != i)
            return false;
    return true;
}
static_assert(linesInEnumOrder(), "lines[] is indexed by Line");

/** Length of a line in ms. */
constexpr double lengthMs(Line line) { return lines[indexOf(line)].number / numbersPerMs; }

/** Length of the longest line in ms. */
constexpr double longestLineMs()
{
    double longest = 0.0;
    for (const auto& tuning : lines)
        longest = tuning.number / numbersPerMs > longest ? tuning.number / numbersPerMs : longest;
    return longest;
}

struct Tap
{
    Line line;
    int number; // place inside the line
    bool subtract;
};

constexpr int tapsPerSide = 7;

/** Output taps in summation order: [0] left, [1] right. The first tap of a side starts the sum. */
constexpr Tap taps[2][tapsPerSide] = {
    { { Line::tankDelay1, 394, false }, { Line::tankDelay1, 4401, false }, { Line::tankDiffuser1, 2831, true },
      { Line::tankDelay2, 2954, false }, { Line::tankDelay3, 2945, true }, { Line::tankDiffuser2, 277, true },
      { Line::tankDelay4, 1578, true } },
    { { Line::tankDelay3, 522, false }, { Line::tankDelay3, 5368, false }, { Line::tankDiffuser2, 1817, true },
      { Line::tankDelay4, 3956, false }, { Line::tankDelay1, 3124, true }, { Line::tankDiffuser1, 496, true },
      { Line::tankDelay2, 179, true } },
};

/** Modulation always added to the depth, as a number (24 / 88.2 ms). */
constexpr double modulationBaseNumber = 24.0;
/** Coefficient at 44.1 kHz of the low part the tank subtracts (its high-pass). */
constexpr double tankHighPassAt44100 = (double) 0.96f;
constexpr double maximumPreDelayMs = 500.0;
/** Room a modulated line keeps beyond its length and depth. */
constexpr double modulationHeadroomMs = 30.0;

} // namespace plateTuning
