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
// Start: each channel starts on its own, at its first sample within 20 dB of its peak, so a
// channel that answers later is not read as a slower decay; each of its bands likewise, but never
// before the channel (what the zero-phase filter rings ahead of an onset is not the response).
//
// Noise floor, Lundeby et al. (1995): the floor is first the mean energy of the last 10 % of the
// response, and a line through the envelope (10 ms means) from its peak down to 10 dB above the
// floor gives a first crossing with it. Then, up to five times, until the crossing stays within
// one envelope step: the floor as the mean from 10 dB of decay after the crossing on (at least
// the last 10 %); the envelope again with 5 steps per 10 dB of that line's decay, the floor's mean
// taken off; the line again, through the late decay only, from 25 dB down to 5 dB above the
// floor; the crossing again. The late line, not the early one, sets the crossing: a curved decay
// (its slow part last) is neither cut too early nor continued too steeply. The Schroeder integral runs over the energy less the
// floor's mean up to the crossing, plus the energy the late line has beyond it: the decay alone,
// straight down to the cut for an exponential one.
//
// Digital silence after a response is cut off before the band filters (which would turn the cut
// into a steep decay). A response that then stops while it still decays has no floor beneath it:
// its last tenth lies below the tenth before by at least half of what the first line falls over
// a tenth, where a floor lies level. Its range is then the decay's own, from the peak down to
// the mean of its last tenth, and it is
// integrated as it is, with no floor taken off (the "floor" would be the decay itself, and taking
// it off would bend the whole curve down): a response cut off while still loud has little range
// and gives no figure, one cut 25 dB down an EDT only.
//
// A figure is given only when the decay curve reaches its lower evaluation level before the
// truncation point and the floor lies at least 10 dB below that level (EDT: 20 dB of range,
// T20: 35 dB, T30: 45 dB), and when the decay is not shorter than the band filter's own ringing
// (bandwidth times T at least 4); otherwise it is "not measurable".

namespace vantrel::decay
{
/** Octave-band centres analysed, in hertz. */
constexpr std::array<double, 7> octaveCentresHz { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

/** The band edges of an octave band around `centreHz`: centre / sqrt 2 and centre * sqrt 2. */
double lowEdgeHz(double centreHz);
double highEdgeHz(double centreHz);
/** The width of an octave band, highEdgeHz - lowEdgeHz (centre / sqrt 2). */
double octaveBandwidthHz(double centreHz);

/** Above this curvature a decay is curved: one decay time does not describe it. */
constexpr double curvedAbovePercent = 10.0;

/** A band's figure needs bandwidth times decay time of at least this: below, the band filter's
    own ringing is most of what is measured. */
constexpr double measurableAboveBandwidthTimesDecay = 4.0;
/** Below this bandwidth times decay time a figure is marked: the filter's ringing still moves
    it, EDT by up to 20 % (a 0.15 s decay at 125 Hz). */
constexpr double markedBelowBandwidthTimesDecay = 16.0;

/** Times in seconds; none where the response does not allow the figure. */
struct Figures
{
    std::optional<double> edt, t20, t30;
    /** The band filter's bandwidth (0 broadband). */
    double bandwidthHz = 0.0;

    /** The figure is near the band filter's ringing: bandwidth times `seconds` below
        markedBelowBandwidthTimesDecay. */
    bool isNearFilterRinging(const std::optional<double>& seconds) const;

    /** Curvature C = 100 (T30 / T20 - 1), in percent; none without both figures. */
    std::optional<double> curvaturePercent() const;
    /** The curvature is above curvedAbovePercent. */
    bool isCurved() const;
};

struct ChannelDecay
{
    Figures figures;
    /** The Schroeder decay curve in dB (0 at the start), one value per curveStepSeconds from
        the start; ends at the truncation point. */
    std::vector<float> curveDb;
    /** Seconds from the first sample of the response to this band's start in this channel. */
    double startSeconds = 0.0;
    /** Dynamic range: envelope peak over the noise floor, in dB (infinite for digital silence). */
    double dynamicRangeDb = 0.0;
    /** Seconds from the start to the truncation point. */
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
};

constexpr double curveStepSeconds = 0.001;

/** Analyses one channel's response, already band-filtered (or broadband), from its start on,
    which lies no earlier than `earliestStartSeconds`. `bandwidthHz` is the filter's bandwidth
    for the ringing check (0: none). */
ChannelDecay analyseChannel(const std::vector<double>& response, double sampleRate, double bandwidthHz,
                            double earliestStartSeconds = 0.0);

/** The octave band of `centreHz` of `signal`, filtered as described above. */
std::vector<double> octaveBand(const std::vector<double>& signal, double sampleRate, double centreHz);

/** Every band and channel of an impulse response (mono or stereo; more channels: the first two). */
Analysis analyseImpulseResponse(const juce::AudioBuffer<float>& response, double sampleRate);

/** The mean of the channels' T30 in the band of `centreHz` (0: broadband). None when a channel
    gives none or the band was not analysed. */
std::optional<double> meanT30(const Analysis& analysis, double centreHz);
} // namespace vantrel::decay
