#pragma once

/** How the engine's four plates differ, apart from how the engine wires them (FourPlateEngine):
    what each plate keeps whatever the parameters, and the numbers by which a parameter becomes
    each plate's setting. Times in ms, rates in Hz. P is the parameter's value; b and d are the
    bandwidth and damping coefficients worked out from its hertz.

        plate    decay              pre-delay        bandwidth           damping     width   depth
        early    early size         max(P − 2, 0)    b                   d           0.5     0.5
        chained  P                  min(P + 1, 300)  min(b, 0.95)        d + 0.001   P / 2   P
        long     min(1.2 P, 0.95)   min(P, 300)      min(1.2 b, 0.95)    d           P       0.5
        main     P                  P                b                   d           P       P + 0.001
*/
namespace engineTuning
{

/** What a plate keeps whatever the parameters. Its oscillator takes the rate at the next
    setSampleRate(). */
struct FixedSettings
{
    float lfoRateHz;
    float tapGain;
};
constexpr FixedSettings early { 0.1f, 0.6f };
constexpr FixedSettings chained { 0.8f, 0.6f };
constexpr FixedSettings longer { 0.5f, 0.6f };
constexpr FixedSettings main { 0.8f, 0.8f };

/** The early plate starts this much before the others (at most down to 0 ms), the chained plate
    after it this much later; neither, nor the long plate, waits longer than the longest. */
constexpr float earlyPreDelayOffsetMs = -2.0f;
constexpr float chainedPreDelayOffsetMs = 1.0f;
constexpr float longestPreDelayMs = 300.0f;

/** The long plate is the larger: its decay and bandwidth coefficient scaled up, and like the
    chained plate's bandwidth coefficient never above the ceiling. */
constexpr double longScale = 1.2;
constexpr double coefficientCeiling = 0.95;

/** The chained plate damps a little harder: this is added to its damping argument. */
constexpr double chainedDampingOffset = 0.001;

constexpr float earlyWidth = 0.5f;
constexpr float chainedWidthScale = 0.5f;

/** Modulation depths of the plates that do not follow the parameter, and what the main plate
    adds to it (the float 0.001 widened). */
constexpr double earlyModulationMs = 0.5;
constexpr double longModulationMs = 0.5;
constexpr double mainModulationOffsetMs = (double) 0.001f;

} // namespace engineTuning
