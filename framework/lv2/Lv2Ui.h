#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <atomic>
#include <memory>

namespace vantrel::lv2
{
class PluginInstance;
struct Product;

/**
    The processor's editor as an LV2 X11 UI, embedded in the host's window. It reaches the
    processor through instance-access; the host's generic controls work without it.

    Edits in the editor reach the host as port writes, inside touch gestures where the host
    offers ui:touch, so its controls, automation and saved values follow; a preset loaded in the
    editor writes every port. The processor tells of changes on any thread; they are only noted
    there (atomics) and written to the host from idle(), on the host's UI thread, which also runs
    JUCE's message loop.
*/
class UiInstance final : private juce::Component,
                         private juce::ComponentListener,
                         private juce::AudioProcessorListener
{
public:
    UiInstance(PluginInstance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller,
               const LV2_Feature* const* features);
    ~UiInstance() override;

    /** The embedded X11 window, or null when the editor could not be made. */
    LV2UI_Widget getWidget();

    /** The host's idle call (UI thread): JUCE's waiting messages, then the pending port writes. */
    int idle();

    /** The host resized the window (ui:resize interface). */
    int hostResized(int width, int height);

private:
    void resized() override;
    void paint(juce::Graphics& g) override;
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

    void flushPendingPortWrites();
    void askHostForSize();

    /** The port writes that wait for one parameter's port (a touch, its value, a release);
        raised on any thread, written to the host on the UI thread. */
    struct PendingPortWrite
    {
        std::atomic<bool> touchBegins { false };
        std::atomic<bool> value { false };
        std::atomic<bool> touchEnds { false };
    };

    PluginInstance& plugin;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Resize* hostResize = nullptr;
    const LV2UI_Touch* hostTouch = nullptr;
    std::unique_ptr<PendingPortWrite[]> pendingWrites;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;

    JUCE_DECLARE_NON_COPYABLE(UiInstance)
};

/** The LV2UI_Descriptor of a product's editor. */
const LV2UI_Descriptor* describeUi(const Product& product);
} // namespace vantrel::lv2
