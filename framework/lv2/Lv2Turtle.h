#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "framework/lv2/Lv2Product.h"

namespace vantrel
{
class ObloAudioParameter;
}

namespace vantrel::lv2
{
/** What the Turtle files say of the plug-in besides its ports. */
struct BundleDescription
{
    /** The plug-in the entry points serve: its URIs are taken from there. */
    explicit BundleDescription(const Product& plugin) : uri(plugin.uri), uiUri(plugin.uiUri) {}

    const juce::String uri;
    const juce::String uiUri;
    juce::String name;
    juce::String maker;
    juce::String homepage;
    /** doap:license: the URI of the plug-in's licence, described in plugin.ttl by
        licenceLabel (empty: none written). */
    juce::String licenceUri;
    juce::String licenceLabel;
    /** The shared library's file name inside the bundle. */
    juce::String binary;
    /** "1.3.0": LV2 gets the minor and micro numbers. */
    juce::String version;
    /** LV2 classes besides lv2:Plugin, e.g. "lv2:ReverbPlugin". */
    juce::StringArray classes;
    /** The host parameters in host order; each becomes a control port (Lv2Ports.h). */
    std::vector<const ObloAudioParameter*> parameters;
};

/** A preset as a host lists it: a label, a bank and a normalised value per parameter. */
struct BundlePreset
{
    juce::String bank;
    juce::String name;
    /** One per parameter of the description, in host order; none for a parameter that a
        preset leaves alone (NaN). */
    std::vector<float> normalisedValues;
    /** The preset's state tree (naming the preset and its bank), carried in its state under
        stateKeys::preset so the plug-in applies it as a preset load; empty: ports only. */
    juce::String stateTree;
};

/** The bundle's files: manifest.ttl, plugin.ttl, ui.ttl and presets.ttl. */
juce::String manifestTurtle(const BundleDescription& description, const std::vector<BundlePreset>& presets);
juce::String pluginTurtle(const BundleDescription& description);
juce::String uiTurtle(const BundleDescription& description);
juce::String presetsTurtle(const BundleDescription& description, const std::vector<BundlePreset>& presets);

/** Writes the four files into `bundle`, replacing what was there. */
juce::Result writeBundleTurtle(const juce::File& bundle, const BundleDescription& description,
                               const std::vector<BundlePreset>& presets);

/** The URI of a preset: the plug-in's, "#preset-" and the name in lower case with every run of
    other characters than letters and digits as one "-" ("Vocal Plate" becomes
    "...#preset-vocal-plate"). Banks likewise with "#bank-". */
juce::String presetUri(const juce::String& pluginUri, const juce::String& name);
juce::String bankUri(const juce::String& pluginUri, const juce::String& bank);
} // namespace vantrel::lv2
