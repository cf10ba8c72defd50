#pragma once

#include <cstdint>

namespace vantrel::lv2
{
/**
    The ports of a stereo effect, in index order: audio in and out, one control port per host
    parameter in host order, then the host's bypass (last, so that hosts which take control
    values by position, such as ecasound, take the parameters in host order). The plug-in and its
    Turtle description read the layout from here.
*/
namespace ports
{
constexpr uint32_t inLeft = 0;
constexpr uint32_t inRight = 1;
constexpr uint32_t outLeft = 2;
constexpr uint32_t outRight = 3;
constexpr uint32_t firstParameter = 4;
/** lv2:enabled, after the parameters: 1 processes, 0 or less passes the input through (the
    host's bypass). */
constexpr uint32_t enabled(int numParameters) { return firstParameter + (uint32_t) numParameters; }

constexpr uint32_t numAudio = 4;
constexpr const char* audioSymbols[numAudio] { "in_l", "in_r", "out_l", "out_r" };
constexpr const char* audioNames[numAudio] { "In Left", "In Right", "Out Left", "Out Right" };
constexpr const char* enabledSymbol = "enabled";

constexpr uint32_t parameterPort(int parameterIndex) { return firstParameter + (uint32_t) parameterIndex; }
constexpr bool isParameterPort(uint32_t port, int numParameters)
{
    return port >= firstParameter && port < firstParameter + (uint32_t) numParameters;
}
constexpr int parameterIndex(uint32_t port) { return (int) (port - firstParameter); }
} // namespace ports
} // namespace vantrel::lv2
