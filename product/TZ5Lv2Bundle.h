#pragma once

#include "framework/lv2/Lv2Turtle.h"
#include "framework/parameters/ObloAudioParameter.h"

#include <memory>
#include <vector>

/** The reverb as an LV2 plug-in: what its entry points serve and what its bundle says of
    itself, for the build's Turtle generator. */
namespace TZ5Lv2Bundle
{
/** The plug-in and its editor, as lv2_descriptor and lv2ui_descriptor serve them and as the
    bundle names them. */
extern const vantrel::lv2::Product plugin;

/** The description of `plugin`, with `parameters` (TZ5Parameters::createAll) as its control
    ports. */
vantrel::lv2::BundleDescription describe(const juce::String& binaryFileName,
                                         const std::vector<std::unique_ptr<vantrel::ObloAudioParameter>>& parameters);

/** The factory presets (assets/presets), each with the values of every parameter a preset
    load sets, read as the editor reads them (the session's own switches, Bypass, are left
    out), and with its tree, which names it, for the plug-in's state. */
std::vector<vantrel::lv2::BundlePreset> factoryPresets(
    const std::vector<std::unique_ptr<vantrel::ObloAudioParameter>>& parameters);
} // namespace TZ5Lv2Bundle
