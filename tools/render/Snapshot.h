#pragma once

#include "product/PanelLayout.h"
#include "tools/render/RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <ostream>
#include <vector>

// tz5-render --snapshot PICTURE.png [--scale S] [--set ID=VALUE]... [--preset FILE.tz5]
// Opens the plug-in's real editor on a fresh processor, as a host does, and writes a PNG of
// what the user sees.

struct SnapshotOptions
{
    juce::File picture;
    std::optional<double> scale; ///< none: the size a host would open with (GUISize.txt or half size)
    std::vector<RenderOptions::Setting> settings;
    std::optional<juce::File> preset;
    bool showHelp = false;
};

struct SnapshotOptionsOrError
{
    SnapshotOptions options;
    juce::String error; ///< empty when the arguments were understood
};

/** Smallest and largest --scale: the editor's own resize limits. */
constexpr double minimumSnapshotScale = PanelLayout::smallestScale;
constexpr double maximumSnapshotScale = 1.0;

/** True when the arguments ask for a snapshot rather than a render. */
bool isSnapshotRequest(const juce::StringArray& arguments);

/** Reads the arguments (without the program name); relative paths from workingDirectory. */
SnapshotOptionsOrError parseSnapshotArguments(const juce::StringArray& arguments, const juce::File& workingDirectory);

juce::String snapshotUsage();

/** --snapshot and --scale as every usage text describes them. */
extern const UsageOption snapshotPictureUsage, snapshotScaleUsage;

/** Opens `processor`'s editor as a host would (after setting the stored editor size for a
    scale, if given), lets pending refreshes run and paints it. Message thread. */
juce::Image snapshotEditor(juce::AudioProcessor& processor, std::optional<double> scale);

/** The whole command: 0 on success, 1 when the picture cannot be written or the preset file
    cannot be read, 2 for bad arguments or an unknown parameter. */
int runSnapshotCommand(const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                       std::ostream& err);
