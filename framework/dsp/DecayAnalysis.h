#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>
#include <vector>

// Reverberation time of an impulse response after ISO 3382-1: Schroeder backward integration of
// the squared response, per octave band (125 Hz to 8 kHz) and broadband, left and right. One
// analysis for every reader of these figures (tz5-render --analyse, the editor): plain
// computation, no files; it allocates, so never on the audio thread.
//
// Octave bands: a Butterworth high-pass at fc / sqrt 2 and low-pass at fc * sqrt 2, 3rd order
// each, run forward and then backward over the response (zero phase: no group delay, the
// magnitude squared, so each band edge is 6 dB down and the skirts fall 36 dB per octave).
// Running the filter both ways spreads its own ringing to both sides of an event instead of
// adding it to the decay, which keeps short decays in the low bands measurable.
//
// Noise floor (a simplified Lundeby procedure): the floor is the mean energy of the last 10 % of
// the response; a line fitted to the 10 ms envelope from its peak down to 10 dB above the floor
// meets the floor at the truncation point, and the floor is then re-estimated after that point,
// five times over. The Schroeder integral runs to the truncation point plus the energy the
// fitted line has beyond it. Digital silence after a response is cut off before the band
// filters (which would turn a response cut off short into a steep decay), so the last tenth of
// what remains serves as its floor: a response cut off while still loud has little range and
// gives no figure.
//
// A figure is given only when the decay curve reaches its lower evaluation level before the
// truncation point and the floor lies at least 10 dB below that level (EDT: 20 dB of range,
// T20: 35 dB, T30: 45 dB), and when the decay is not shorter than the band filter's own ringing
// (bandwidth times T at least 4); otherwise it is "not measurable".

namespace vantrel::decay
{
/** Octave-band centres analysed, in hertz. */
constexpr std::array<double, 7> octaveCentresHz { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

/** Times in seconds; none where the response does not allow the figure. */
struct Figures
{
    std::optional<double> edt, t20, t30;
};

struct ChannelDecay
{
    Figures figures;
    /** The Schroeder decay curve in dB (0 at the start of the response), one value per
        curveStepSeconds from the start; ends at the truncation point. */
    std::vector<float> curveDb;
    /** Dynamic range: envelope peak over the noise floor, in dB (infinite for digital silence). */
    double dynamicRangeDb = 0.0;
    /** Seconds from the start of the response to the truncation point. */
    double truncationSeconds = 0.0;
};

struct Band
{
    double centreHz = 0.0; ///< 0 for broadband
    std::vector<ChannelDecay> channels; ///< left, then right when the response is stereo
};

struct Analysis
{
    double sampleRate = 0.0;
    /** Broadband first, then the octave bands that lie below the Nyquist frequency. */
    std::vector<Band> bands;
    /** Where the response starts (first sample within 20 dB of the peak), in seconds. */
    double startSeconds = 0.0;
};

constexpr double curveStepSeconds = 0.001;

/** Analyses one channel's response, already band-filtered (or broadband). `bandwidthHz` is the
    filter's bandwidth for the ringing check (0: none). */
ChannelDecay analyseChannel(const std::vector<double>& response, double sampleRate, double bandwidthHz);

/** The octave band of `centreHz` of `signal`, filtered as described above. */
std::vector<double> octaveBand(const std::vector<double>& signal, double sampleRate, double centreHz);

/** Every band and channel of an impulse response (mono or stereo; more channels: the first two). */
Analysis analyseImpulseResponse(const juce::AudioBuffer<float>& response, double sampleRate);

/** The mean of the channels' T30 in the band of `centreHz` (0: broadband). None when a channel
    gives none or the band was not analysed. */
std::optional<double> meanT30(const Analysis& analysis, double centreHz);
} // namespace vantrel::decay
