/*
 * Implements --snapshot: it opens the plug-in's editor offscreen as a host would and saves what it
 * draws as a PNG. runSnapshotCommand reads the arguments, checks the picture can be written and
 * builds a processor. It applies the preset and then the --set values, opens the editor at the
 * chosen scale and writes the picture. SnapshotHostWindow holds the editor for the snapshot.
 * runPendingMessages lets queued updates reach the controls before capture.
 */
#include "tools/render/Snapshot.h"

#include "framework/ui/MessagePump.h"
#include "product/MainUI.h"
#include "product/PanelLayout.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/CommandMessages.h"
#include "tools/render/OutputFiles.h"
#include "tools/render/ParameterSettings.h"

namespace
{
/** What a host window does for its editor: holds it as its first child at the editor's size. */
class SnapshotHostWindow : public juce::Component
{
public:
    // The window owns the editor through the unique_ptr and deletes it when the window goes; a
    // null editor leaves the window empty and unsized.
    explicit SnapshotHostWindow(juce::AudioProcessor& processor) : editor(processor.createEditorIfNeeded())
    {
        if (editor != nullptr)
        {
            addAndMakeVisible(*editor);
            setSize(editor->getWidth(), editor->getHeight());
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void runPendingMessages()
{
    // A fixed number of rounds, so that messages posted while earlier ones are handled also get
    // handled.
    for (int round = 0; round < 4; ++round)
        vantrel::dispatchWaitingMessages();
}
} // namespace

bool isSnapshotRequest(const juce::StringArray& arguments)
{
    // Read as a flag, --snapshot takes no value, so no other argument is passed over.
    bool requested = false;
    // The error from readCommandLine is ignored; only whether --snapshot appeared counts.
    readCommandLine(arguments, { flagOption({ "--snapshot" }, requested) },
                    [](const juce::String&) { return juce::String(); });
    return requested;
}

const UsageOption snapshotPictureUsage { "--snapshot PICTURE.png",
                                         "instead of rendering: open the editor as a host does and\n"
                                         "write what it shows as a PNG (takes --scale, --set, --preset)" };
const UsageOption snapshotScaleUsage { "--scale S", "the snapshot's editor size, from 1/3 to 1 of 1594 x 661\n"
                                                    "(default: the size a new instance opens at: GUISize.txt,\n"
                                                    "else 0.5, that is 797 x 330)" };

juce::String snapshotUsage()
{
    return "usage: tz5-render --snapshot PICTURE.png [--scale S] [--set ID=VALUE]... [--preset FILE.tz5]\n"
           "  Opens the plug-in's editor as a host does and writes what the user sees as a PNG.\n"
           + formatUsageOptions({
               snapshotScaleUsage,
               { "--set ID=VALUE", "a parameter before opening, as for rendering (e.g. mix=70/30)" },
               { "--preset FILE.tz5", "a preset file before opening" },
               { "-h, --help", "show this text" },
           });
}

SnapshotOptionsOrError parseSnapshotArguments(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    SnapshotOptionsOrError result;
    auto& options = result.options;
    std::optional<juce::File> picture;
    const std::vector<CommandOption> snapshotOptions {
        flagOption({ "-h", "--help" }, options.showHelp),
        { { "--snapshot" }, true,
          [&picture, workingDirectory](const juce::String&, const juce::String& value)
          { return takeFileOnce(picture, "picture", value, workingDirectory); } },
        { { "--scale" }, true,
          [&options](const juce::String&, const juce::String& value)
          {
              const auto scale = readNumber(value, NumberForm::decimal);
              // A tolerance below the minimum accepts a value typed with finite decimals just
              // under it; snapshotEditor clamps it afterwards.
              if (! scale || *scale < minimumSnapshotScale - 1.0e-9 || *scale > maximumSnapshotScale)
                  return "--scale needs a number from " + juce::String(minimumSnapshotScale) + " to 1, got '"
                         + value + "'";
              options.scale = *scale;
              return juce::String();
          } },
        settingOption(options.settings),
        { { "--preset" }, true,
          [&options, workingDirectory](const juce::String&, const juce::String& value)
          {
              options.preset = workingDirectory.getChildFile(value);
              return juce::String();
          } },
    };
    // Any plain argument is refused, since the picture is only taken through --snapshot.
    result.error = readCommandLine(arguments, snapshotOptions,
                                   [](const juce::String& argument)
                                   { return "unknown option '" + argument + "' for --snapshot"; });
    if (picture)
        options.picture = *picture;
    // The picture is required unless only help is asked for.
    if (result.error.isEmpty() && ! options.showHelp && ! picture)
        result.error = "--snapshot needs the picture's file name";
    return result;
}

juce::Image snapshotEditor(juce::AudioProcessor& processor, std::optional<double> scale)
{
    // The stored editor size only works on the framework's processor type and is set before the
    // editor is created; other processors open at their own size.
    if (scale)
        if (auto* framework = dynamic_cast<vantrel::ObloAudioProcessor*>(&processor))
        {
            // As a host restoring a project saved with the editor at this size.
            const auto limited = juce::jlimit(minimumSnapshotScale, maximumSnapshotScale, *scale);
            framework->editorWidth = juce::roundToInt(PanelLayout::panelWidth * limited);
            framework->editorHeight = juce::roundToInt(PanelLayout::panelHeight * limited);
        }

    SnapshotHostWindow window(processor);
    if (window.editor == nullptr)
        return {};

    // Whatever the host or a preset changed reaches the controls on the message thread.
    if (auto* framework = dynamic_cast<vantrel::ObloAudioProcessor*>(&processor))
        framework->state.dispatchPendingUpdates();
    runPendingMessages();

    // Scale 1.0 makes the image exactly the editor's size in pixels, child components included.
    return window.editor->createComponentSnapshot(window.editor->getLocalBounds(), true, 1.0f);
}

int runSnapshotCommand(const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                       std::ostream& err)
{
    // Help comes first, then the picture path is checked for writing before any processor is
    // built, so a bad path fails without work.
    const auto parsed = parseSnapshotArguments(arguments, workingDirectory);
    if (parsed.error.isNotEmpty())
        return failWith(err, parsed.error + "\n" + snapshotUsage(), exitCode::wrongArgument);
    const auto& options = parsed.options;
    if (options.showHelp)
    {
        out << snapshotUsage();
        return exitCode::done;
    }
    juce::String error;
    if (! canWriteFile(options.picture, error))
        return failWith(err, error, exitCode::fileProblem);

    VantrelAlgorithmicReverbAudioProcessor processor;
    juce::StringArray warnings;
    // Preset warnings are printed only when the preset was applied; a failed preset exits with
    // code 1.
    if (options.preset && ! applyPresetFile(processor, *options.preset, error, &warnings))
        return failWith(err, error, exitCode::fileProblem);
    for (const auto& warning : warnings)
        warnWith(err, warning);
    // Settings come after the preset so they override its values; a bad setting is an argument
    // error (exit 2).
    if (! applyParameterSettings(processor, options.settings, error))
        return failWith(err, error, exitCode::wrongArgument);

    const auto picture = snapshotEditor(processor, options.scale);
    if (! picture.isValid())
        return failWith(err, "the editor could not be opened", exitCode::fileProblem);
    if (! writePng(options.picture, picture, error))
        return failWith(err, error, exitCode::fileProblem);

    // The parameter texts are printed only after the PNG has been written.
    out << describeParameterTexts(processor);
    out << "wrote " << options.picture.getFullPathName() << " (" << picture.getWidth() << " x "
        << picture.getHeight() << ")\n";
    return exitCode::done;
}
