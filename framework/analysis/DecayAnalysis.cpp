#include "framework/analysis/DecayAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <limits>

namespace vantrel::decay
{
namespace
{
constexpr int filterOrder = 3;
constexpr double startBelowPeakDb = 20.0;

// Lundeby's procedure (see the header), its choices within the ranges the paper gives.
constexpr double firstWindowSeconds = 0.01;    // 10 to 50 ms
constexpr double noiseTailFraction = 0.1;
constexpr double firstFitAboveNoiseDb = 10.0;
constexpr int maximumIterations = 5;
constexpr double windowsPer10Db = 5.0;         // 3 to 10
constexpr double noiseAfterCrossingDb = 10.0;  // 5 to 10 dB of decay after the crossing
constexpr double lateFitAboveNoiseDb = 5.0;    // 5 to 10 dB above the floor ...
constexpr double lateFitRangeDb = 20.0;        // ... and 10 to 20 dB up from there

constexpr double rangeBelowEvaluationDb = 10.0;
// The last tenth of a response that still decays lies below the tenth before it by at least
// this share of what the decay falls over a tenth.
constexpr double stillDecayingFraction = 0.5;

// The highest band edge a filter is designed at, as a fraction of the sample rate: above it the
// bilinear transform's warping bends the design too far.
constexpr double highestEdgeFractionOfRate = 0.45;

bool isBelowHighestEdge(double edgeHz, double sampleRate)
{
    return edgeHz < highestEdgeFractionOfRate * sampleRate;
}

double toDb(double energy)
{
    return energy > 0.0 ? 10.0 * std::log10(energy) : -std::numeric_limits<double>::infinity();
}

void runFilters(std::vector<double>& samples, const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<double>>& stages)
{
    for (auto* coefficients : stages)
    {
        juce::dsp::IIR::Filter<double> filter(coefficients);
        for (auto& x : samples)
            x = filter.processSample(x);
    }
}

/** Straight line through (x, y) points by least squares. */
struct Line
{
    double intercept = 0.0, slope = 0.0;
    bool valid = false;

    double at(double x) const { return intercept + slope * x; }
    /** Where the line reaches `y`. */
    double reaches(double y) const { return (y - intercept) / slope; }
};

template <typename Point>
Line fitLine(size_t count, Point point)
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const auto [x, y] = point(i);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = (double) count, denominator = n * sxx - sx * sx;
    if (count < 2 || denominator <= 0.0)
        return {};
    const double slope = (n * sxy - sx * sy) / denominator;
    return { (sy - slope * sx) / n, slope, true };
}

double meanOf(const std::vector<double>& energy, size_t begin, size_t end)
{
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += energy[i];
    return sum / (double) (end - begin);
}

/** The energy's means over consecutive windows less `floorEnergy`, in dB, with the time of each
    window's middle. */
struct Envelope
{
    std::vector<double> db;
    double stepSeconds = 0.0;

    Envelope(const std::vector<double>& energy, size_t end, size_t window, double sampleRate, double floorEnergy = 0.0)
        : stepSeconds((double) window / sampleRate)
    {
        for (size_t start = 0; start + window <= end; start += window)
            db.push_back(toDb(meanOf(energy, start, start + window) - floorEnergy));
    }

    double secondsAt(size_t k) const { return ((double) k + 0.5) * stepSeconds; }

    size_t peak() const { return (size_t) (std::max_element(db.begin(), db.end()) - db.begin()); }

    /** A line through the decay from `topDb` down to `bottomDb`: the windows after the last one
        above `topDb` (from the peak when none is) up to the last one above `bottomDb`, leaving
        out those at or below it (a gap of silence, as between a direct sound and a pre-delayed
        tail). Invalid when fewer than three windows lie there or the line does not fall. */
    Line fitBetween(double topDb, double bottomDb) const
    {
        size_t first = peak();
        for (size_t k = db.size(); k-- > first;)
            if (db[k] > topDb)
            {
                first = k + 1;
                break;
            }
        std::vector<size_t> used;
        for (size_t k = first; k < db.size(); ++k)
            if (db[k] > bottomDb)
                used.push_back(k);
        if (used.size() < 3)
            return {};
        auto line = fitLine(used.size(), [&](size_t i) { return std::pair<double, double>(secondsAt(used[i]), db[used[i]]); });
        line.valid = line.valid && line.slope < 0.0;
        return line;
    }
};

/** Where the integration stops, the energy left beyond that point, and the range. */
struct Truncation
{
    size_t end = 0;               ///< integrate up to here (exclusive)
    double tailEnergy = 0.0;      ///< energy of the late decay beyond `end`
    double noiseEnergy = 0.0;     ///< the floor's mean energy per sample
    double dynamicRangeDb = 0.0;
};

/** One past the last sample whose energy is not digital silence. */
size_t endOfSound(const std::vector<double>& energy)
{
    size_t end = energy.size();
    while (end > 0 && energy[end - 1] == 0.0)
        --end;
    return end;
}

/** The floor under the decay and the line through the decay that meets it. */
struct Floor
{
    double noiseDb = 0.0;
    Line line;                    ///< the (late) decay
    double crossingSeconds = 0.0; ///< where the line meets the floor
};

/** The mean energy of the last noiseTailFraction of the sound, in dB: Lundeby's first floor. */
double lastTenthDb(const std::vector<double>& energy, size_t end)
{
    return toDb(meanOf(energy, end - (size_t) ((double) end * noiseTailFraction), end));
}

/** Lundeby's first estimate: a line through the first envelope from its peak down to
    firstFitAboveNoiseDb above the floor, and its crossing with the floor. None when no decay
    lies above the floor. */
std::optional<Floor> firstFloorEstimate(const Envelope& first, double peakDb, double noiseDb)
{
    Floor floor;
    floor.noiseDb = noiseDb;
    floor.line = first.fitBetween(peakDb, noiseDb + firstFitAboveNoiseDb);
    if (! floor.line.valid)
        return std::nullopt;
    floor.crossingSeconds = floor.line.reaches(noiseDb);
    return floor;
}

/** Lundeby's iterations: the floor again from noiseAfterCrossingDb of decay after the crossing
    on, the envelope again in steps matched to the decay, the line again through the late decay
    only, until the crossing stays within one envelope step. */
Floor refineFloor(const std::vector<double>& energy, size_t end, double sampleRate, Floor floor)
{
    const auto noiseTail = (size_t) ((double) end * noiseTailFraction);
    for (int iteration = 0; iteration < maximumIterations; ++iteration)
    {
        const double decayPer10DbSeconds = -10.0 / floor.line.slope;
        const double noiseFrom = (floor.crossingSeconds + noiseAfterCrossingDb / 10.0 * decayPer10DbSeconds) * sampleRate;
        const auto noiseStart = (size_t) juce::jlimit(0.0, (double) (end - noiseTail), noiseFrom);
        const double noiseEnergy = meanOf(energy, noiseStart, end);
        const double noiseDb = toDb(noiseEnergy);
        if (! std::isfinite(noiseDb))
            break;

        // The decay alone (the floor's mean taken off), so the floor does not flatten its end.
        const auto window = (size_t) juce::jlimit(1.0, (double) end / 3.0,
                                                  std::round(decayPer10DbSeconds / windowsPer10Db * sampleRate));
        const Envelope envelope(energy, end, window, sampleRate, noiseEnergy);
        const auto late = envelope.fitBetween(noiseDb + lateFitAboveNoiseDb + lateFitRangeDb,
                                              noiseDb + lateFitAboveNoiseDb);
        if (! late.valid)
            break;
        floor.noiseDb = noiseDb;
        floor.line = late;
        const double previous = std::exchange(floor.crossingSeconds, late.reaches(noiseDb));
        if (std::abs(floor.crossingSeconds - previous) < envelope.stepSeconds)
            break;
    }
    return floor;
}

/** Whether the response ends while it still decays, so that its last tenth is no floor but the
    decay itself: that tenth lies below the one before it by at least half of what the first
    line falls over a tenth (a floor lies level). */
bool stopsWhileDecaying(const std::vector<double>& energy, size_t end, double sampleRate, const Line& decay)
{
    const auto tenth = (size_t) ((double) end * noiseTailFraction);
    if (tenth < 2)
        return false;
    const double dropDb = toDb(meanOf(energy, end - 2 * tenth, end - tenth)) - toDb(meanOf(energy, end - tenth, end));
    const double decayDropDb = -decay.slope * (double) tenth / sampleRate;
    return dropDb >= stillDecayingFraction * decayDropDb;
}

/** The energy the late decay line has beyond `endSeconds`: E(t) = E(te) 10^(slope (t - te) / 10),
    summed over samples. */
double energyBeyond(const Line& line, double endSeconds, double sampleRate)
{
    const double energyAtEnd = std::pow(10.0, line.at(endSeconds) / 10.0);
    return energyAtEnd * sampleRate * 10.0 / (-line.slope * std::log(10.0));
}

Truncation findTruncation(const std::vector<double>& energy, double sampleRate)
{
    Truncation result;
    const auto end = endOfSound(energy);
    result.end = end;

    const auto firstWindow = (size_t) juce::jmax(1.0, std::round(firstWindowSeconds * sampleRate));
    const Envelope first(energy, end, firstWindow, sampleRate);
    if (first.db.size() < 3)
        return result;
    const double peakDb = first.db[first.peak()];

    // What stops while it still decays has no floor under it: its range is the decay's own, from
    // the peak down to where it stops, and it is integrated as it is (a floor taken off there
    // would be the decay itself, and would bend the whole curve down).
    const double firstNoiseDb = lastTenthDb(energy, end);
    const auto stopsHere = [&]
    {
        // The level where it stops: the mean of its last tenth, steadier than any one window.
        result.dynamicRangeDb = peakDb - firstNoiseDb;
        return result;
    };
    if (! std::isfinite(firstNoiseDb))
    {
        result.dynamicRangeDb = std::numeric_limits<double>::infinity();
        return result;
    }
    const auto estimate = firstFloorEstimate(first, peakDb, firstNoiseDb);
    if (! estimate)
        return result; // no decay above the floor: no range
    if (stopsWhileDecaying(energy, end, sampleRate, estimate->line))
        return stopsHere();
    const auto floor = refineFloor(energy, end, sampleRate, *estimate);

    result.dynamicRangeDb = peakDb - floor.noiseDb;
    result.noiseEnergy = std::pow(10.0, floor.noiseDb / 10.0);
    const double endSeconds = juce::jlimit(0.0, (double) end / sampleRate, floor.crossingSeconds);
    result.end = (size_t) std::round(endSeconds * sampleRate);
    result.tailEnergy = energyBeyond(floor.line, endSeconds, sampleRate);
    return result;
}

/** The first index at or after `from` where the curve is at or below `db`. */
std::optional<size_t> firstAtOrBelow(const std::vector<double>& curveDb, double db, size_t from = 0)
{
    for (size_t i = from; i < curveDb.size(); ++i)
        if (curveDb[i] <= db)
            return i;
    return std::nullopt;
}

std::optional<double> decayTime(const std::vector<double>& curveDb, double sampleRate, double topDb, double bottomDb,
                                double dynamicRangeDb, double bandwidthHz)
{
    if (dynamicRangeDb < -bottomDb + rangeBelowEvaluationDb)
        return std::nullopt;
    const auto first = firstAtOrBelow(curveDb, topDb);
    const auto last = first ? firstAtOrBelow(curveDb, bottomDb, *first) : std::nullopt;
    if (! first || ! last || *last <= *first + 1)
        return std::nullopt;

    const auto line = fitLine(*last - *first + 1, [&](size_t i) {
        const auto n = *first + i;
        return std::pair<double, double>((double) n / sampleRate, curveDb[n]);
    });
    if (! line.valid || line.slope >= 0.0)
        return std::nullopt;
    const double seconds = -60.0 / line.slope;
    if (bandwidthHz > 0.0 && bandwidthHz * seconds < measurableAboveBandwidthTimesDecay)
        return std::nullopt;
    return seconds;
}

/** The first sample at or after `earliest` within startBelowPeakDb of the response's peak
    (`earliest` for silence). */
size_t responseStart(const std::vector<double>& response, size_t earliest)
{
    double peak = 0.0;
    for (auto x : response)
        peak = std::max(peak, std::abs(x));
    const double threshold = peak * std::pow(10.0, -startBelowPeakDb / 20.0);
    for (size_t n = earliest; n < response.size(); ++n)
        if (peak > 0.0 && std::abs(response[n]) >= threshold)
            return n;
    return std::min(earliest, response.size());
}

/** One channel up to its last non-zero sample: digital silence after a response is no part of
    it, and a band filter would turn a response cut off into silence into a steep decay. */
std::vector<double> channelSamples(const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer(channel);
    int end = buffer.getNumSamples();
    while (end > 0 && data[end - 1] == 0.0f)
        --end;
    return std::vector<double>(data, data + end);
}
} // namespace

double lowEdgeHz(double centreHz)
{
    return centreHz / std::sqrt(2.0);
}

double highEdgeHz(double centreHz)
{
    return centreHz * std::sqrt(2.0);
}

double octaveBandwidthHz(double centreHz)
{
    return highEdgeHz(centreHz) - lowEdgeHz(centreHz);
}

bool Figures::isNearFilterRinging(const std::optional<double>& seconds) const
{
    return seconds && bandwidthHz > 0.0 && bandwidthHz * *seconds < markedBelowBandwidthTimesDecay;
}

std::optional<double> Figures::curvaturePercent() const
{
    if (! t20 || ! t30)
        return std::nullopt;
    return 100.0 * (*t30 / *t20 - 1.0);
}

bool Figures::isCurved() const
{
    const auto c = curvaturePercent();
    return c && *c > curvedAbovePercent;
}

std::vector<double> octaveBand(const std::vector<double>& signal, double sampleRate, double centreHz)
{
    using Design = juce::dsp::FilterDesign<double>;
    auto stages = Design::designIIRHighpassHighOrderButterworthMethod(lowEdgeHz(centreHz), sampleRate, filterOrder);
    // Near the Nyquist frequency the band is open at the top.
    if (isBelowHighestEdge(highEdgeHz(centreHz), sampleRate))
        stages.addArray(Design::designIIRLowpassHighOrderButterworthMethod(highEdgeHz(centreHz), sampleRate, filterOrder));

    auto filtered = signal;
    runFilters(filtered, stages);
    std::reverse(filtered.begin(), filtered.end());
    runFilters(filtered, stages);
    std::reverse(filtered.begin(), filtered.end());
    return filtered;
}

ChannelDecay analyseChannel(const std::vector<double>& response, double sampleRate, double bandwidthHz,
                            double earliestStartSeconds)
{
    ChannelDecay result;
    const auto start = responseStart(response, (size_t) std::round(earliestStartSeconds * sampleRate));
    result.startSeconds = (double) start / sampleRate;
    std::vector<double> energy(response.size() - start);
    for (size_t i = 0; i < energy.size(); ++i)
        energy[i] = response[start + i] * response[start + i];

    const auto truncation = findTruncation(energy, sampleRate);
    result.dynamicRangeDb = truncation.dynamicRangeDb;
    result.truncationSeconds = (double) truncation.end / sampleRate;
    if (truncation.end == 0)
        return result;

    // Schroeder: the decay's energy still to come at every sample, in dB of the whole; the
    // floor's mean taken off what lies before the truncation point.
    std::vector<double> curveDb(truncation.end);
    double remaining = truncation.tailEnergy;
    for (size_t n = truncation.end; n-- > 0;)
    {
        remaining += energy[n] - truncation.noiseEnergy;
        curveDb[n] = remaining;
    }
    const double total = curveDb[0];
    if (! (total > 0.0))
        return result;
    for (auto& value : curveDb)
        value = toDb(value / total);

    auto& f = result.figures;
    f.bandwidthHz = bandwidthHz;
    f.edt = decayTime(curveDb, sampleRate, 0.0, -10.0, result.dynamicRangeDb, bandwidthHz);
    f.t20 = decayTime(curveDb, sampleRate, -5.0, -25.0, result.dynamicRangeDb, bandwidthHz);
    f.t30 = decayTime(curveDb, sampleRate, -5.0, -35.0, result.dynamicRangeDb, bandwidthHz);

    const auto step = (size_t) juce::jmax(1.0, std::round(curveStepSeconds * sampleRate));
    for (size_t n = 0; n < curveDb.size(); n += step)
        result.curveDb.push_back((float) juce::jmax(-200.0, curveDb[n]));
    return result;
}

Analysis analyseImpulseResponse(const juce::AudioBuffer<float>& response, double sampleRate)
{
    Analysis analysis;
    analysis.sampleRate = sampleRate;
    const int channels = juce::jmin(2, response.getNumChannels());

    std::vector<std::vector<double>> signals;
    for (int ch = 0; ch < channels; ++ch)
        signals.push_back(channelSamples(response, ch));

    Band broadband;
    for (const auto& signal : signals)
        broadband.channels.push_back(analyseChannel(signal, sampleRate, 0.0));
    analysis.bands.push_back(std::move(broadband));

    // Filtered over the whole response (the zero-phase filter rings on both sides of the
    // start), analysed from each band's own start on, which is never before its channel's.
    for (const auto centreHz : octaveCentresHz)
    {
        if (! isBelowHighestEdge(lowEdgeHz(centreHz), sampleRate))
            continue;
        Band band;
        band.centreHz = centreHz;
        for (size_t ch = 0; ch < signals.size(); ++ch)
            band.channels.push_back(analyseChannel(octaveBand(signals[ch], sampleRate, centreHz), sampleRate,
                                                   octaveBandwidthHz(centreHz),
                                                   analysis.bands.front().channels[ch].startSeconds));
        analysis.bands.push_back(std::move(band));
    }
    return analysis;
}

std::optional<double> meanT30(const Analysis& analysis, double centreHz)
{
    for (const auto& band : analysis.bands)
    {
        if (band.centreHz != centreHz)
            continue;
        double sum = 0.0;
        for (const auto& channel : band.channels)
        {
            if (! channel.figures.t30)
                return std::nullopt;
            sum += *channel.figures.t30;
        }
        return band.channels.empty() ? std::nullopt : std::optional<double>(sum / (double) band.channels.size());
    }
    return std::nullopt;
}
} // namespace vantrel::decay
