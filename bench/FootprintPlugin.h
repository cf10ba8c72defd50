#pragma once

// What tz5-footprint needs of a plug-in format: load a plug-in for one sample rate, create
// instances ready to play (instantiated, connected or set up, activated), run blocks through them.

#include <memory>
#include <string>

/** Samples per block the footprint host runs, and the largest it announces. */
constexpr int footprintBlockLength = 512;

/** One instance, ready to play; freeing it deactivates and releases it. */
class FootprintInstance
{
public:
    virtual ~FootprintInstance() = default;
    /** Runs one block of footprintBlockLength samples with `input` on every input channel. */
    virtual void runBlock(const float* input) = 0;
};

/** A plug-in loaded for one sample rate. */
class FootprintPlugin
{
public:
    virtual ~FootprintPlugin() = default;
    /** Null when the plug-in refuses (the reason goes to stderr). */
    virtual std::unique_ptr<FootprintInstance> create() = 0;
};

/** An LV2 by URI, optionally "URI@DIR" to look in DIR first; null when not found. Lilv's world
    is loaded here, before anything is timed; the library is loaded by the first create(). */
std::unique_ptr<FootprintPlugin> loadLv2Plugin(const std::string& uriAndFolder, double rate);

/** A VST3 bundle by its path (ending in ".vst3"); null when it is no bundle. Nothing is loaded
    here: the first create() loads the library and its factory, as a host's first load does. */
std::unique_ptr<FootprintPlugin> loadVst3Plugin(const std::string& bundle, double rate);
