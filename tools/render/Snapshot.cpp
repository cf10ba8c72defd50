#include "tools/render/Snapshot.h"

#include "product/MainUI.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/CommandMessages.h"
#include "tools/render/DecayPlot.h"
#include "tools/render/ParameterSettings.h"

#include <cmath>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
bool isDecimal(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789.") && text.indexOfChar('.') == text.lastIndexOfChar('.');
}

/** What a host window does for its editor: holds it as its first child at the editor's size. */
class SnapshotHostWindow : public juce::Component
{
public:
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
    for (int round = 0; round < 4; ++round)
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
}
} // namespace

bool isSnapshotRequest(const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
        if (argument == "--snapshot" || argument.startsWith("--snapshot="))
            return true;
    return false;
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
    auto fail = [&result](const juce::String& message)
    {
        result.error = message;
        return result;
    };
    bool havePicture = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto argument = arguments[i];
        auto name = argument;
        std::optional<juce::String> attached;
        if (argument.startsWith("--") && argument.containsChar('='))
        {
            name = argument.upToFirstOccurrenceOf("=", false, false);
            attached = argument.fromFirstOccurrenceOf("=", false, false);
        }

        if (name == "-h" || name == "--help")
        {
            options.showHelp = true;
            continue;
        }
        if (name != "--snapshot" && name != "--scale" && name != "--set" && name != "--preset")
            return fail("unknown option '" + argument + "' for --snapshot");

        std::optional<juce::String> value = attached;
        if (! value && i + 1 < arguments.size() && ! arguments[i + 1].startsWith("--"))
            value = arguments[++i];
        if (! value || value->isEmpty())
            return fail(name + " needs a value");

        if (name == "--snapshot")
        {
            if (havePicture)
                return fail("only one picture, got '" + options.picture.getFileName() + "' and '" + *value + "'");
            options.picture = workingDirectory.getChildFile(*value);
            havePicture = true;
        }
        else if (name == "--scale")
        {
            const double scale = value->getDoubleValue();
            if (! isDecimal(*value) || ! std::isfinite(scale) || scale < minimumSnapshotScale - 1.0e-9
                || scale > maximumSnapshotScale)
                return fail("--scale needs a number from 0.334 to 1, got '" + *value + "'");
            options.scale = scale;
        }
        else if (name == "--set")
        {
            const auto id = value->upToFirstOccurrenceOf("=", false, false).trim();
            const auto setting = value->fromFirstOccurrenceOf("=", false, false).trim();
            if (! value->containsChar('=') || id.isEmpty() || setting.isEmpty())
                return fail("--set needs ID=VALUE, got '" + *value + "'");
            options.settings.push_back({ id, setting });
        }
        else
        {
            options.preset = workingDirectory.getChildFile(*value);
        }
    }

    if (! options.showHelp && ! havePicture)
        return fail("--snapshot needs the picture's file name");
    return result;
}

juce::Image snapshotEditor(juce::AudioProcessor& processor, std::optional<double> scale)
{
    if (scale)
        if (auto* framework = dynamic_cast<vantrel::ObloAudioProcessor*>(&processor))
        {
            // As a host restoring a project saved with the editor at this size.
            framework->editorWidth = juce::jlimit(MainUI::panelWidth / 3, MainUI::panelWidth,
                                                  juce::roundToInt(MainUI::panelWidth * *scale));
            framework->editorHeight = juce::jlimit(MainUI::panelHeight / 3, MainUI::panelHeight,
                                                   juce::roundToInt(MainUI::panelHeight * *scale));
        }

    SnapshotHostWindow window(processor);
    if (window.editor == nullptr)
        return {};

    // Whatever the host or a preset changed reaches the controls on the message thread.
    if (auto* framework = dynamic_cast<vantrel::ObloAudioProcessor*>(&processor))
        framework->state.dispatchPendingUpdates();
    runPendingMessages();

    return window.editor->createComponentSnapshot(window.editor->getLocalBounds(), true, 1.0f);
}

int runSnapshotCommand(const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                       std::ostream& err)
{
    const auto parsed = parseSnapshotArguments(arguments, workingDirectory);
    if (parsed.error.isNotEmpty())
        return failWith(err, parsed.error + "\n" + snapshotUsage(), 2);
    const auto& options = parsed.options;
    if (options.showHelp)
    {
        out << snapshotUsage();
        return 0;
    }
    juce::String error;
    if (! canWriteFile(options.picture, error))
        return failWith(err, error, 1);

    VantrelAlgorithmicReverbAudioProcessor processor;
    if (options.preset && ! applyPresetFile(processor, *options.preset, error))
        return failWith(err, error, 1);
    if (! applyParameterSettings(processor, options.settings, error))
        return failWith(err, error, 2);

    const auto picture = snapshotEditor(processor, options.scale);
    if (! picture.isValid())
        return failWith(err, "the editor could not be opened", 1);
    if (! writePng(options.picture, picture, error))
        return failWith(err, error, 1);

    out << describeParameterTexts(processor);
    out << "wrote " << options.picture.getFullPathName() << " (" << picture.getWidth() << " x "
        << picture.getHeight() << ")\n";
    return 0;
}
