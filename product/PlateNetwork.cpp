/*
 * Sizes and clears the plate's lines and filters for a sample rate; running the network is left to
 * the derived class. Every per-line step walks plateTuning::lines and reaches the member through
 * lineToPrepare(), a non-const view of line(). The constructor sets the all-pass diffusions before
 * setSampleRate() sizes the buffers. reset() clears the oscillator phase, while clearAudio()
 * clears the feedback and high-pass state instead.
 */
#include "product/PlateNetwork.h"

#include <utility>

namespace
{
using plateTuning::Line;
using plateTuning::lengthMs;

bool isModulated(Line line)
{
    return line == Line::modulatedDiffuser1 || line == Line::modulatedDiffuser2;
}
} // namespace

PlateNetwork::PlateNetwork()
{
    // dynamic_cast picks out the eight all-pass lines; the four tank delays take no coefficient.
    for (const auto& tuning : plateTuning::lines)
        if (auto* allpass = dynamic_cast<vantrel::AllpassFilterDelay*>(&lineToPrepare(tuning.line)))
            allpass->coefficient = tuning.diffusion;
}

const vantrel::InterpolatedDelay& PlateNetwork::line(Line which) const noexcept
{
    switch (which)
    {
        case Line::tankDelay1: return tankDelay1;
        case Line::tankDelay2: return tankDelay2;
        case Line::tankDelay3: return tankDelay3;
        case Line::tankDelay4: return tankDelay4;
        case Line::inputDiffuser1: return inputDiffuser1;
        case Line::inputDiffuser2: return inputDiffuser2;
        case Line::inputDiffuser3: return inputDiffuser3;
        case Line::inputDiffuser4: return inputDiffuser4;
        case Line::tankDiffuser1: return tankDiffuser1;
        case Line::tankDiffuser2: return tankDiffuser2;
        case Line::modulatedDiffuser1: return modulatedDiffuser1;
        // The last enumerator returns after the switch, so every path yields a reference without a
        // default case.
        case Line::modulatedDiffuser2: break;
    }
    return modulatedDiffuser2;
}

vantrel::InterpolatedDelay& PlateNetwork::lineToPrepare(Line which) noexcept
{
    return const_cast<vantrel::InterpolatedDelay&>(std::as_const(*this).line(which));
}

PlateNetwork::TapPlace PlateNetwork::placeOf(const plateTuning::Tap& tap) noexcept
{
    // At 44.1 kHz a number N lands N / 2 samples back: tap 394 gives 197 with fraction 0. At 48
    // kHz it gives 4.467 ms, then 214.42 samples, so {214, 0.42}.
    const auto q = (float) (tap.number / plateTuning::numbersPerMs);
    const auto r = q * (float) line(tap.line).getSampleRate();
    const auto t = (float) ((double) r / 1000.0);
    const auto whole = (int) t;
    return { whole, t - (float) whole };
}

void PlateNetwork::setSampleRate(double newSampleRate)
{
    ReverbBase::setSampleRate(newSampleRate);
    lfo.setSampleRate(newSampleRate);
    lfo.setFrequency(lfoRate);
    highPass.coefficient = vantrel::OnePole::coefficientAtRate(plateTuning::tankHighPassAt44100, newSampleRate);

    preDelay.setSampleRate(newSampleRate);
    preDelay.setMaximumDelay(plateTuning::maximumPreDelayMs);
    for (const auto& tuning : plateTuning::lines)
    {
        auto& delay = lineToPrepare(tuning.line);
        const auto length = lengthMs(tuning.line);
        delay.setSampleRate(newSampleRate);
        if (isModulated(tuning.line))
        {
            // Modulated lines are sized for their length plus the depth at this call plus
            // modulationHeadroomMs, and centred at length plus depth.
            delay.setMaximumDelay(modulationDepth + length + plateTuning::modulationHeadroomMs);
            delay.setDelay(modulationDepth + length);
        }
        else
        {
            delay.setMaximumDelay(length);
            delay.setDelay(length);
        }
    }

    reset();
    // A new rate starts the tank from silence. What reset() keeps, the feedback sample and the
    // high-pass state, belongs to a tail the cleared lines no longer hold: it would come out as
    // a faint click a few milliseconds after the change.
    feedback = 0.0f;
    highPass.state = 0.0f;
}

void PlateNetwork::setDamping(float value)
{
    // Both damping filters get the square of the argument: 0.9 gives 0.81.
    const auto squared = value * value;
    damping1.coefficient = squared;
    damping2.coefficient = squared;
}

void PlateNetwork::reset()
{
    lfo.resetPhase();
    clearLinesAndFilters();
}

void PlateNetwork::clearAudio() noexcept
{
    clearLinesAndFilters();
    feedback = 0.0f;
    highPass.state = 0.0f;
}

void PlateNetwork::clearLinesAndFilters() noexcept
{
    // The high-pass state is not cleared here: reset() keeps it and clearAudio() clears it itself.
    bandwidthFilter.state = damping1.state = damping2.state = 0.0f;
    preDelay.reset();
    for (const auto& tuning : plateTuning::lines)
        lineToPrepare(tuning.line).reset();
}
