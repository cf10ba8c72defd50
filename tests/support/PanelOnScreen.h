#pragma once

// The reverb's face as a user meets it: the product processor, its editor inside a host window
// on the (virtual) screen, and a mouse. Shared by the panel's tests.

#include "product/MainUI.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "product/VantrelAlgorithmicReverbAudioProcessorEditor.h"
#include "framework/parameters/PopupDisplayComponent.h"
#include "tests/support/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace paneltest
{
using Editor = VantrelAlgorithmicReverbAudioProcessorEditor;

struct HostCounter : juce::AudioProcessorListener
{
    explicit HostCounter(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostCounter() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        changed.add(index);
        if (! open.contains(index))
            changesOutsideGestures.add(index);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++gestures;
        open.add(index);
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++gestureEnds;
        open.removeFirstMatchingValue(index);
    }

    juce::AudioProcessor& processor;
    juce::Array<int> changed, changesOutsideGestures;
    juce::Array<int> open; ///< parameters inside a gesture now
    int gestures = 0, gestureEnds = 0;
};

using tz5test::findInside;

/** Menus and dialogs of the whole editor open in real windows: a little more time than usual. */
template <typename Predicate>
bool pumpUntil(Predicate done)
{
    return tz5test::pumpMessagesUntil(done, 3000);
}

class PanelOnScreen : public ::testing::Test
{
protected:
    PanelOnScreen()
    {
        vantrel::ObloAudioProcessorEditor::getSizeFile(processor.state).deleteFile();
        window = std::make_unique<tz5test::HostWindow>(processor);
        mouse = std::make_unique<tz5test::DesktopMouse>(*window);
    }

    ~PanelOnScreen() override
    {
        mouse.reset();
        window.reset();
        vantrel::ObloAudioProcessorEditor::getSizeFile(processor.state).deleteFile();
    }

    Editor& editor() { return dynamic_cast<Editor&>(*window->editor); }
    MainUI& panel() { return editor().getPanel(); }
    vantrel::ObloAudioParameter& parameter(const char* id) { return *processor.state.findParameter(id); }

    /** Where a control's centre (or another point of it) is, in window pixels. */
    juce::Point<float> on(juce::Component& control, juce::Point<float> relative = { 0.5f, 0.5f })
    {
        const auto local = juce::Point<float>(relative.x * (float) control.getWidth(),
                                              relative.y * (float) control.getHeight());
        return window->getLocalPoint(&control, local);
    }

    /** Lets pending parameter refreshes and messages run, as the message thread would. */
    void settle()
    {
        processor.state.dispatchPendingUpdates();
        tz5test::pumpMessages();
    }

    vantrel::PopupDisplayComponent* bubble() { return findInside<vantrel::PopupDisplayComponent>(&editor()); }

    /** The library holds only what the test saves: the factory set installed at start goes. */
    void emptyLibrary()
    {
        auto& state = processor.state;
        state.presetFolder.deleteRecursively();
        state.presetFolder.createDirectory();
        state.rescanPresets();
    }

    VantrelAlgorithmicReverbAudioProcessor processor;
    std::unique_ptr<tz5test::HostWindow> window;
    std::unique_ptr<tz5test::DesktopMouse> mouse;
};
} // namespace paneltest

using namespace paneltest;
