/*
 * Hosts the processor's editor as an LV2 UI. describeUi gives the host a descriptor whose
 * instantiate finds the running PluginInstance through instance-access, builds a UiInstance and
 * returns its native window as the widget. The UiInstance puts the editor in a desktop component
 * parented to the host's window and keeps sizes in step both ways, through the host's ui:resize
 * feature and the resize interface it exports. Processor notifications only raise per-parameter
 * atomic flags. The host's idle call then runs JUCE's messages and turns those flags into touch
 * begins, port writes and touch ends.
 */
#include "framework/lv2/Lv2Ui.h"

#include "framework/lv2/Lv2Features.h"
#include "framework/lv2/Lv2Plugin.h"
#include "framework/lv2/Lv2Ports.h"
#include "framework/parameters/ObloAudioParameter.h"
#include "framework/processor/ObloAudioProcessor.h"
#include "framework/ui/MessagePump.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace vantrel::lv2
{
// Both host features are optional: findFeature leaves them null when the host does not offer them,
// and every use checks for that. pendingWrites holds one flag set per parameter, indexed by the
// processor's parameter index.
UiInstance::UiInstance(PluginInstance& pluginIn, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn,
                       const LV2_Feature* const* features)
    : plugin(pluginIn),
      write(writeIn),
      controller(controllerIn),
      hostResize(static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize))),
      hostTouch(static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch))),
      pendingWrites(std::make_unique<PendingPortWrite[]>((size_t) plugin.getNumParameters()))
{
    // The host's UI thread runs JUCE's messages from here on (see idle()).
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    editor.reset(plugin.getProcessor().createEditorIfNeeded());
    // Without an editor the instance stays an empty component and registers no processor listener;
    // getWidget then gives null, and instantiate discards it.
    if (editor == nullptr)
        return;

    setOpaque(true);
    setSize(editor->getWidth(), editor->getHeight());
    addAndMakeVisible(*editor);
    // The window is attached to the parent window the host passes as ui:parent.
    addToDesktop(0, findFeature(features, LV2_UI__parent));
    // Listening starts only after the wrapper has taken the editor's size; from then on, the
    // editor's own resizes drive the wrapper and the host.
    editor->addComponentListener(this);
    setVisible(true);
    askHostForSize();

    // Registered last, so notifications, which may come from any thread, only arrive once the
    // widget exists.
    plugin.getProcessor().addListener(this);
}

UiInstance::~UiInstance()
{
    // The listener is removed before the editor is destroyed, so a late notification cannot reach
    // an instance being torn down.
    plugin.getProcessor().removeListener(this);
    if (editor != nullptr)
        editor->removeComponentListener(this);
    editor.reset();
}

LV2UI_Widget UiInstance::getWidget()
{
    return editor != nullptr ? reinterpret_cast<LV2UI_Widget>(getWindowHandle()) : nullptr;
}

int UiInstance::idle()
{
    // Messages run first, so port edits they cause in the editor are flushed in the same idle
    // call.
    dispatchWaitingMessages();
    flushPendingPortWrites();
    return 0;
}

int UiInstance::hostResized(int width, int height)
{
    // While the flag is set, resized() fits the editor to the host's size, and
    // componentMovedOrResized does not ask the host again, which would echo the size back.
    const juce::ScopedValueSetter<bool> forHost(resizingForHost, true);
    setSize(width, height);
    return 0;
}

void UiInstance::resized()
{
    // Only a host resize reaches the editor; a resize that started in the editor already matches
    // it.
    if (editor != nullptr && resizingForHost)
        editor->setBoundsConstrained(getLocalBounds());
}

void UiInstance::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void UiInstance::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (! wasResized || editor == nullptr)
        return;
    // The editor resized itself: the wrapper follows, and the host is asked for the new size.
    if (! resizingForHost)
    {
        setSize(editor->getWidth(), editor->getHeight());
        askHostForSize();
    }
    // The editor keeps its aspect: a host's size it cannot take leaves a frame around it.
    editor->setTopLeftPosition(0, 0);
}

void UiInstance::askHostForSize()
{
    if (hostResize != nullptr && editor != nullptr)
        hostResize->ui_resize(hostResize->handle, editor->getWidth(), editor->getHeight());
}

//==============================================================================
void UiInstance::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float)
{
    if (index >= 0 && index < plugin.getNumParameters())
        pendingWrites[(size_t) index].value = true;
}

void UiInstance::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&)
{
    // A preset or a state was loaded: the host's ports follow every value.
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        pendingWrites[(size_t) i].value = true;
}

void UiInstance::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (index >= 0 && index < plugin.getNumParameters())
        pendingWrites[(size_t) index].touchBegins = true;
}

void UiInstance::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (index >= 0 && index < plugin.getNumParameters())
        pendingWrites[(size_t) index].touchEnds = true;
}

// exchange(false) takes and clears each flag in one step, so a flag raised again meanwhile waits
// for the next idle. Per port, the order is touch begin, value, touch end, so a gesture that began
// and ended between two idles still brackets its value.
void UiInstance::flushPendingPortWrites()
{
    for (int i = 0; i < plugin.getNumParameters(); ++i)
    {
        auto& pending = pendingWrites[(size_t) i];
        const auto port = ports::parameterPort(i);
        if (pending.touchBegins.exchange(false) && hostTouch != nullptr)
            hostTouch->touch(hostTouch->handle, port, true);
        if (pending.value.exchange(false))
        {
            const auto& parameter = plugin.getParameter(i);
            // Ports carry display numbers, not normalised values: with the base displayNumberAt
            // and a range of 0..100 without skew, normalised 0.5 writes 50.
            const float portValue = (float) parameter.displayNumberAt(parameter.getValue());
            plugin.noteValueWrittenByEditor(i, portValue);
            // Format 0 is a plain float control write of sizeof(float) bytes.
            write(controller, port, sizeof(float), 0, &portValue);
        }
        if (pending.touchEnds.exchange(false) && hostTouch != nullptr)
            hostTouch->touch(hostTouch->handle, port, false);
    }
}

//==============================================================================
namespace
{
UiInstance* uiOf(LV2UI_Handle handle) { return static_cast<UiInstance*>(handle); }

const LV2UI_Idle_Interface idleInterface { [](LV2UI_Handle handle) { return uiOf(handle)->idle(); } };
// The exported resize handle is null; the host calls it with the UI handle, which uiOf casts back.
const LV2UI_Resize resizeInterface { nullptr, [](LV2UI_Feature_Handle handle, int width, int height)
                                     { return uiOf(handle)->hostResized(width, height); } };
} // namespace

const LV2UI_Descriptor* describeUi(const Product& product)
{
    // Initialised once, from the product of the first call; later calls return the same
    // descriptor.
    static const LV2UI_Descriptor described {
            product.uiUri,
            [](const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
               LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
            {
                // A host without instance-access gets no UI from this descriptor.
                auto* plugin = static_cast<PluginInstance*>(findFeature(features, LV2_INSTANCE_ACCESS_URI));
                if (plugin == nullptr || write == nullptr || widget == nullptr)
                    return nullptr;
                auto ui = std::make_unique<UiInstance>(*plugin, write, controller, features);
                *widget = ui->getWidget();
                // When no editor could be made, the unique_ptr destroys the instance and the host
                // receives null.
                return *widget != nullptr ? ui.release() : nullptr;
            },
            [](LV2UI_Handle handle) { delete uiOf(handle); },
            [](LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*)
            {
                // Port values reach the processor in the plug-in's run(); the editor follows the
                // processor's parameters.
            },
            [](const char* uri) -> const void*
            {
                // Extension data offers only the idle and resize interfaces; any other URI gives
                // null.
                if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
                    return &idleInterface;
                if (std::strcmp(uri, LV2_UI__resize) == 0)
                    return &resizeInterface;
                return nullptr;
            },
    };
    return &described;
}
} // namespace vantrel::lv2
