/*
 * Measures reverberation decay figures (EDT, T20, T30) from an impulse response. It finds the
 * shared start 20 dB below the peak and trims trailing zeros per channel. Each channel is filtered
 * into octave bands with zero-phase Butterworth filters, or left broadband. Each band's energy is
 * truncated where a fitted decay meets an iteratively re-estimated noise floor. Schroeder's
 * backward integral, seeded with the fitted tail's energy, gives a dB curve, and line fits between
 * fixed dB limits give the times. meanT30() averages one band's channels.
 */
#include "framework/dsp/DecayAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <limits>

namespace vantrel::decay
{
namespace
{
// The order of each high-pass and low-pass design. The forward and backward pass squares the
// magnitude response.
constexpr int filterOrder = 3;
// The envelope window is 10 ms, for example 480 samples at 48 kHz.
constexpr double envelopeWindowSeconds = 0.01;
constexpr double noiseTailFraction = 0.1;
constexpr int noiseIterations = 5;
constexpr double rangeBelowEvaluationDb = 10.0;
// A band of width B must not yield a decay shorter than 4 / B. For the 1 kHz band, B ≈ 707 Hz, so
// decays under about 5.7 ms are rejected.
constexpr double minimumBandwidthTimesDecay = 4.0;

double toDb(double energyRatio)
{
    // Zero gives minus infinity, which lies below every limit it is compared with.
    return energyRatio > 0.0 ? 10.0 * std::log10(energyRatio) : -std::numeric_limits<double>::infinity();
}

// Each stage runs over the whole vector with a fresh filter state, cascading the stages in order.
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
};

template <typename Point>
Line fitLine(int count, Point point)
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto [x, y] = point(i);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = count, denominator = n * sxx - sx * sx;
    // Fewer than two points, or points that all share one x, give an invalid line.
    if (count < 2 || denominator <= 0.0)
        return {};
    const double slope = (n * sxy - sx * sy) / denominator;
    return { (sy - slope * sx) / n, slope, true };
}

double meanOf(const std::vector<double>& energy, size_t begin, size_t end)
{
    // An empty range has mean 0.
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += energy[i];
    return sum / (double) (end - begin);
}

/** The response's energy from its start on, with where the noise floor and truncation lie. */
struct Truncation
{
    size_t end = 0;               ///< integrate up to here (exclusive)
    double tailEnergy = 0.0;      ///< energy of the fitted decay beyond `end`
    double dynamicRangeDb = 0.0;
};

Truncation findTruncation(const std::vector<double>& energy, double sampleRate)
{
    Truncation result;
    size_t lastNonZero = energy.size();
    while (lastNonZero > 0 && energy[lastNonZero - 1] == 0.0)
        --lastNonZero;
    result.end = lastNonZero;

    const auto window = (size_t) juce::jmax(1.0, std::round(envelopeWindowSeconds * sampleRate));
    std::vector<double> envelope;
    // Only whole windows count, so a partial window at the end is dropped.
    for (size_t start = 0; start + window <= lastNonZero; start += window)
        envelope.push_back(meanOf(energy, start, start + window));
    // With fewer than three windows, the result keeps the untruncated end, no tail energy and a
    // dynamic range of 0.
    if (envelope.size() < 3)
        return result;

    size_t peak = 0;
    for (size_t k = 1; k < envelope.size(); ++k)
        if (envelope[k] > envelope[peak])
            peak = k;
    const double peakEnergy = envelope[peak];
    auto levelDb = [&](double e) { return toDb(e / peakEnergy); };

    const bool endsInSilence = lastNonZero < energy.size()
                               && lastNonZero < energy.size() - (size_t) ((double) energy.size() * noiseTailFraction);
    if (endsInSilence)
    {
        // Nothing but the response itself: it is known down to where it stopped.
        result.dynamicRangeDb = -levelDb(envelope.back());
        return result;
    }

    // The first noise estimate is the mean of the last 10 % before the last non-zero sample.
    double noise = meanOf(energy, lastNonZero - (size_t) ((double) lastNonZero * noiseTailFraction), lastNonZero);
    Line line;
    double crossingSeconds = (double) lastNonZero / sampleRate;
    for (int iteration = 0; iteration < noiseIterations; ++iteration)
    {
        // The decay from the peak down to 10 dB above the floor.
        const double limitDb = levelDb(noise) + rangeBelowEvaluationDb;
        size_t last = peak;
        // Extends the fit from the peak window while the envelope stays more than 10 dB above the
        // noise.
        while (last + 1 < envelope.size() && levelDb(envelope[last + 1]) > limitDb)
            ++last;
        line = fitLine((int) (last - peak + 1), [&](int i) {
            const auto k = peak + (size_t) i;
            return std::pair<double, double>(((double) k + 0.5) * (double) window / sampleRate, levelDb(envelope[k]));
        });
        // A range of 0 makes decayTime() reject every figure, because each figure needs at least
        // 20 dB.
        if (! line.valid || line.slope >= 0.0 || last - peak < 2)
        {
            result.dynamicRangeDb = 0.0;
            return result;
        }

        // The crossing is the time at which the fitted line reaches the noise level.
        crossingSeconds = (levelDb(noise) - line.intercept) / line.slope;
        // The floor again, starting one 10 dB decay after the crossing (at least the last 10 %).
        const double tenDbSeconds = -rangeBelowEvaluationDb / line.slope;
        // Worked example: at a slope of -60 dB/s, the next noise window starts about 0.167 s after
        // the crossing. The clamp keeps at least the last 10 % in the window.
        const auto noiseStart = juce::jlimit<size_t>(0, lastNonZero - (size_t) ((double) lastNonZero * noiseTailFraction),
                                                     (size_t) juce::jmax(0.0, (crossingSeconds + tenDbSeconds) * sampleRate));
        noise = meanOf(energy, noiseStart, lastNonZero);
    }

    result.dynamicRangeDb = -levelDb(noise);
    // The end is the crossing rounded to a sample and kept within [0, lastNonZero].
    result.end = (size_t) juce::jlimit(0.0, (double) lastNonZero, std::round(crossingSeconds * sampleRate));
    // The fitted decay continued beyond the truncation point: E(t) = E(tc) 10^(slope (t - tc) / 10).
    const double energyAtEnd = peakEnergy * std::pow(10.0, (line.intercept + line.slope * crossingSeconds) / 10.0);
    // The integral of E·10^(slope·t/10) from 0 to infinity is E·10 / (−slope·ln 10) seconds.
    // Multiplying by the sample rate puts it in the units of the per-sample energy sum.
    result.tailEnergy = energyAtEnd * sampleRate * 10.0 / (-line.slope * std::log(10.0));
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
    // T30 (down to -35 dB) needs a dynamic range of 45 dB, T20 needs 35 dB and EDT needs 20 dB.
    if (dynamicRangeDb < -bottomDb + rangeBelowEvaluationDb)
        return std::nullopt;
    const auto first = firstAtOrBelow(curveDb, topDb);
    const auto last = first ? firstAtOrBelow(curveDb, bottomDb, *first) : std::nullopt;
    // The fit needs at least three points, from the first crossing of topDb to the first crossing
    // of bottomDb after it.
    if (! first || ! last || *last <= *first + 1)
        return std::nullopt;

    const auto line = fitLine((int) (*last - *first + 1), [&](int i) {
        const auto n = *first + (size_t) i;
        return std::pair<double, double>((double) n / sampleRate, curveDb[n]);
    });
    if (! line.valid || line.slope >= 0.0)
        return std::nullopt;
    // The time for a 60 dB fall, so a slope of -30 dB/s gives 2 s.
    const double seconds = -60.0 / line.slope;
    if (bandwidthHz > 0.0 && bandwidthHz * seconds < minimumBandwidthTimesDecay)
        return std::nullopt;
    return seconds;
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

// Returns the first sample at which either of the first two channels reaches a tenth of their
// common peak, or 0 for a silent response.
int responseStart(const juce::AudioBuffer<float>& response)
{
    float peak = 0.0f;
    const int channels = juce::jmin(2, response.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        peak = juce::jmax(peak, response.getMagnitude(ch, 0, response.getNumSamples()));
    const float threshold = peak * 0.1f; // 20 dB below the peak
    for (int n = 0; n < response.getNumSamples(); ++n)
        for (int ch = 0; ch < channels; ++ch)
            if (peak > 0.0f && std::abs(response.getSample(ch, n)) >= threshold)
                return n;
    return 0;
}
} // namespace

std::vector<double> octaveBand(const std::vector<double>& signal, double sampleRate, double centreHz)
{
    using Design = juce::dsp::FilterDesign<double>;
    // The octave edges are c/√2 and c·√2, for example 707 Hz to 1414 Hz for 1 kHz.
    const double lowEdge = centreHz / std::sqrt(2.0), highEdge = centreHz * std::sqrt(2.0);
    auto stages = Design::designIIRHighpassHighOrderButterworthMethod(lowEdge, sampleRate, filterOrder);
    // Near the Nyquist frequency the band is open at the top.
    if (highEdge < 0.45 * sampleRate)
        stages.addArray(Design::designIIRLowpassHighOrderButterworthMethod(highEdge, sampleRate, filterOrder));

    auto filtered = signal;
    runFilters(filtered, stages);
    // Filtering reversed a second time cancels the phase shift, so the band keeps its timing.
    std::reverse(filtered.begin(), filtered.end());
    runFilters(filtered, stages);
    std::reverse(filtered.begin(), filtered.end());
    return filtered;
}

ChannelDecay analyseChannel(const std::vector<double>& response, double sampleRate, double bandwidthHz)
{
    ChannelDecay result;
    std::vector<double> energy(response.size());
    for (size_t i = 0; i < response.size(); ++i)
        energy[i] = response[i] * response[i];

    const auto truncation = findTruncation(energy, sampleRate);
    result.dynamicRangeDb = truncation.dynamicRangeDb;
    result.truncationSeconds = (double) truncation.end / sampleRate;
    // An empty response or channel yields only the dynamic range and a truncation time of 0.
    if (truncation.end == 0)
        return result;

    // Schroeder: the energy still to come at every sample, in dB of the whole.
    std::vector<double> curveDb(truncation.end);
    // Seeding the sum with the fitted tail keeps the curve from plunging at the truncation point.
    double remaining = truncation.tailEnergy;
    for (size_t n = truncation.end; n-- > 0;)
    {
        remaining += energy[n];
        curveDb[n] = remaining;
    }
    const double total = curveDb[0];
    // This also rejects a NaN total.
    if (! (total > 0.0))
        return result;
    for (auto& value : curveDb)
        value = toDb(value / total);

    auto& f = result.figures;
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
    // Every channel and band is cut at this one start.
    const int start = responseStart(response);
    analysis.startSeconds = start / sampleRate;
    const int channels = juce::jmin(2, response.getNumChannels());

    std::vector<std::vector<double>> signals;
    for (int ch = 0; ch < channels; ++ch)
        signals.push_back(channelSamples(response, ch));

    // Filtered over the whole response (the zero-phase filter rings on both sides of the
    // start), analysed from the start on.
    auto analyseBand = [&](double centreHz)
    {
        Band band;
        band.centreHz = centreHz;
        for (const auto& signal : signals)
        {
            auto filtered = centreHz > 0.0 ? octaveBand(signal, sampleRate, centreHz) : signal;
            filtered.erase(filtered.begin(), filtered.begin() + juce::jmin(start, (int) filtered.size()));
            // c/√2 equals the band's width (high edge minus low edge). The broadband pass gives 0,
            // which skips the width check.
            band.channels.push_back(analyseChannel(filtered, sampleRate, centreHz / std::sqrt(2.0)));
        }
        analysis.bands.push_back(std::move(band));
    };

    analyseBand(0.0);
    for (const auto centre : octaveCentresHz)
        if (centre / std::sqrt(2.0) < 0.45 * sampleRate)
            analyseBand(centre);
    return analysis;
}

std::optional<double> meanT30(const Analysis& analysis, double centreHz)
{
    for (const auto& band : analysis.bands)
    {
        // The centre must match exactly, as stored by analyseImpulseResponse().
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
