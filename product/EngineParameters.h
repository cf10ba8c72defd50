#pragma once

#include "product/ReverbParameters.h"

#include <array>
#include <cstddef>

/** The parameters that drive the reverb engine and the engine setter each one feeds: every
    parameter of the table but "bypass". Their order is the order in which the processor registers
    their callbacks (after "bypass") and hands their values to the engine; an engine started with
    the setters in this order, then its rate, sounds as the plug-in starts. A value is the
    parameter's real value in its own units (TZ5Parameters::table); "mod" reaches the engine
    widened to a double. */
namespace TZ5EngineParameters
{
/** Calls `row(id, setter)` for each engine parameter in order, where `setter(engine, value)`
    calls the setter on any engine that has them (MegaTZ5Reverb, HostRateReverb, the reference). */
template <typename Row>
constexpr void forEach(Row&& row)
{
    row(TZ5ParameterIDs::predelay, [](auto& engine, float ms) { engine.setPreDelay(ms); });
    row(TZ5ParameterIDs::size, [](auto& engine, float value) { engine.setSize(value); });
    row(TZ5ParameterIDs::band, [](auto& engine, float hz) { engine.setBandwidth(hz); });
    row(TZ5ParameterIDs::damp, [](auto& engine, float hz) { engine.setDamping(hz); });
    row(TZ5ParameterIDs::width, [](auto& engine, float value) { engine.setWidth(value); });
    row(TZ5ParameterIDs::mix, [](auto& engine, float value) { engine.setMix(value); });
    row(TZ5ParameterIDs::mod, [](auto& engine, float depth) { engine.setModulation((double) depth); });
    row(TZ5ParameterIDs::earlySize, [](auto& engine, float value) { engine.setEarlySize(value); });
    row(TZ5ParameterIDs::earlyLevel, [](auto& engine, float value) { engine.setEarlyLevel(value); });
}

inline constexpr std::size_t count = []
{
    std::size_t n = 0;
    forEach([&n](const juce::Identifier&, auto) { ++n; });
    return n;
}();
static_assert(count == (std::size_t) TZ5Parameters::count - 1, "every parameter but bypass drives the engine");

/** One value per engine parameter, in order. */
using Values = std::array<float, count>;

/** The engine parameters' IDs, in order. */
inline constexpr std::array<const juce::Identifier*, count> ids = []
{
    std::array<const juce::Identifier*, count> result {};
    std::size_t n = 0;
    forEach([&](const juce::Identifier& id, auto) { result[n++] = &id; });
    return result;
}();

/** The position of an engine parameter in the order; `count` for an ID that drives no setter. */
inline std::size_t indexOf(const juce::Identifier& id) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        if (*ids[i] == id)
            return i;
    return count;
}

/** Calls every setter in order with its value. */
template <typename Engine>
void applyAll(Engine& engine, const Values& values)
{
    std::size_t n = 0;
    forEach([&](const juce::Identifier&, auto set) { set(engine, values[n++]); });
}

/** The values a freshly built processor hands its engine: each parameter's real value at its start
    position ("damp" at 9500 Hz, read through its inverted mapping). */
Values startValues();
} // namespace TZ5EngineParameters
