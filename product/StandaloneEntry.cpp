// The Standalone program: the plug-in's editor in a window of its own, playing through JUCE's
// audio devices (StandalonePluginHolder: devices, the player, the settings file). Compiled into
// the Standalone alone, in place of JUCE's own application (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).
//
// What it does beyond JUCE's: the window wears the window manager's title bar only (JUCE's own
// drawn title bar showed as a second one under a window manager); the input mute that guards
// against a feedback loop is on at the first start and the user's choice is written to the
// settings file the moment it changes, so every later start keeps it; the audio settings offer
// no MIDI inputs, since the reverb takes no MIDI.

// Not juce_IncludeModuleHeaders.h, which defines Component as a macro.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
const juce::Colour barColour { 0xff1b2124 };
const juce::Colour textColour { 0xffd9e1e4 };

/** The audio settings: JUCE's device selector without MIDI, and the input mute. */
class AudioSettings final : public juce::Component
{
public:
    explicit AudioSettings(juce::StandalonePluginHolder& holder)
        : selector(holder.deviceManager, 0, holder.getNumInputChannels(), 0, holder.getNumOutputChannels(),
                   false /* MIDI inputs */, false /* MIDI output */, true /* stereo pairs */, false)
    {
        muteButton.setClickingTogglesState(true);
        muteButton.getToggleStateValue().referTo(holder.getMuteInputValue());
        addAndMakeVisible(muteButton);
        addAndMakeVisible(selector);
        setSize(520, 420);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced(8);
        muteButton.setBounds(area.removeFromTop(28).withTrimmedLeft(selector.getItemHeight() * 6));
        selector.setBounds(area);
    }

private:
    juce::ToggleButton muteButton { "Mute audio input (no feedback loop from microphone to speakers)" };
    juce::AudioDeviceSelectorComponent selector;
};

/**
    The bar above the editor: "Settings..." always, and while the input is muted the reason and
    an "Unmute" button. It follows the mute Value, whoever changes it.
*/
class SettingsBar final : public juce::Component, private juce::Value::Listener
{
public:
    static constexpr int height = 32;

    explicit SettingsBar(juce::StandalonePluginHolder& holderIn) : holder(holderIn)
    {
        muted.referTo(holder.getMuteInputValue());
        muted.addListener(this);
        message.setColour(juce::Label::textColourId, textColour);
        message.setFont(juce::Font(15.0f));
        for (auto* control : std::initializer_list<juce::Component*> { &message, &unmuteButton, &settingsButton })
            addAndMakeVisible(control);
        unmuteButton.onClick = [this] { muted = false; };
        settingsButton.onClick = [this] { showAudioSettings(); };
        showMuted();
    }

    ~SettingsBar() override { muted.removeListener(this); }

    void paint(juce::Graphics& g) override { g.fillAll(barColour); }

    void resized() override
    {
        auto area = getLocalBounds().reduced(4);
        settingsButton.setBounds(area.removeFromRight(90));
        area.removeFromRight(6);
        unmuteButton.setBounds(area.removeFromRight(80));
        message.setBounds(area);
    }

private:
    void valueChanged(juce::Value&) override { showMuted(); }

    void showMuted()
    {
        const bool isMuted = (bool) muted.getValue();
        message.setText(isMuted ? "Audio input is muted to avoid a feedback loop." : "", juce::dontSendNotification);
        unmuteButton.setVisible(isMuted);
    }

    void showAudioSettings()
    {
        juce::DialogWindow::LaunchOptions dialog;
        dialog.content.setOwned(new AudioSettings(holder));
        dialog.dialogTitle = "Audio Settings";
        dialog.dialogBackgroundColour = barColour;
        dialog.escapeKeyTriggersCloseButton = true;
        dialog.useNativeTitleBar = true;
        dialog.resizable = false;
        dialog.launchAsync();
    }

    juce::StandalonePluginHolder& holder;
    juce::Value muted;
    juce::Label message;
    juce::TextButton unmuteButton { "Unmute" }, settingsButton { "Settings..." };
};

/** The settings bar above the editor; the window takes this component's size, which follows
    the editor's (the editor resizes itself with its corner handle). */
class StandaloneContent final : public juce::Component, private juce::ComponentListener
{
public:
    explicit StandaloneContent(juce::StandalonePluginHolder& holderIn)
        : holder(holderIn), bar(holderIn), editor(holderIn.processor->createEditorIfNeeded())
    {
        addAndMakeVisible(bar);
        if (editor != nullptr)
        {
            addAndMakeVisible(*editor);
            editor->addComponentListener(this);
        }
        fitEditor();
    }

    ~StandaloneContent() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener(this);
            holder.processor->editorBeingDeleted(editor.get());
            editor = nullptr;
        }
    }

    void resized() override
    {
        auto area = getLocalBounds();
        bar.setBounds(area.removeFromTop(SettingsBar::height));
        if (editor != nullptr)
            editor->setTopLeftPosition(area.getTopLeft());
    }

private:
    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fitEditor();
    }

    void fitEditor()
    {
        const auto editorArea = editor != nullptr ? editor->getBounds() : juce::Rectangle<int>(400, 0);
        setSize(editorArea.getWidth(), SettingsBar::height + editorArea.getHeight());
    }

    juce::StandalonePluginHolder& holder;
    SettingsBar bar;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** The program's one window. */
class StandaloneWindow final : public juce::DocumentWindow, private juce::Value::Listener
{
public:
    explicit StandaloneWindow(juce::PropertiesFile* settingsFile)
        : juce::DocumentWindow(JucePlugin_Name, juce::Colours::black,
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
          settings(settingsFile),
          holder(settingsFile, false)
    {
        setUsingNativeTitleBar(true);
        setResizable(false, false);
        setContentOwned(new StandaloneContent(holder), true);
        holder.getMuteInputValue().addListener(this);
        placeWhereItWas();
    }

    ~StandaloneWindow() override
    {
        holder.getMuteInputValue().removeListener(this);
        if (settings != nullptr)
        {
            settings->setValue(windowXKey, getX());
            settings->setValue(windowYKey, getY());
        }
        holder.stopPlaying();
        clearContentComponent(); // the editor goes before its processor
    }

    void closeButtonPressed() override
    {
        saveState();
        juce::JUCEApplicationBase::quit();
    }

    /** The plug-in's state and the settings into the settings file. */
    void saveState()
    {
        holder.savePluginState();
        if (settings != nullptr)
            settings->saveIfNeeded();
    }

private:
    static constexpr const char* windowXKey = "windowX";
    static constexpr const char* windowYKey = "windowY";

    // The user's choice counts from the moment it is made: a program that is killed rather than
    // closed keeps it too.
    void valueChanged(juce::Value&) override
    {
        holder.saveAudioDeviceState();
        if (settings != nullptr)
            settings->saveIfNeeded();
    }

    void placeWhereItWas()
    {
        constexpr int unset = -100000;
        const int x = settings != nullptr ? settings->getIntValue(windowXKey, unset) : unset;
        const int y = settings != nullptr ? settings->getIntValue(windowYKey, unset) : unset;
        if (x == unset || y == unset)
            centreWithSize(getWidth(), getHeight());
        else
            setBoundsConstrained({ x, y, getWidth(), getHeight() });
    }

    juce::PropertiesFile* settings;
    juce::StandalonePluginHolder holder;
};

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // JUCE's stand-alone settings file, "~/.config/<name>.settings": devices, the input
        // mute, the plug-in's state and the window's place.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        window = std::make_unique<StandaloneWindow>(properties.getUserSettings());
        window->setVisible(true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->saveState();
        quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
