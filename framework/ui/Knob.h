#pragma once

#include "framework/ui/DragComponent.h"

namespace vantrel
{
/** Rotary control that shows one frame of a film-strip image chosen by its value.

    A knob holds no parameter logic: a parameter binds itself to the knob (PluginState::attachControl)
    and then listens to its drags, mouse and values. Drag, wheel and value handling are
    juce::Slider's (vertical drag, 250 knob pixels for the whole range; Ctrl, Alt or Command
    switch to its velocity-sensitive drag), except that holding Shift while dragging moves the
    value fineDragFactor times as fast. Message thread only.
*/
class Knob : public juce::Slider,
             private juce::Timer,
             private juce::Slider::Listener,
             public DragComponent
{
public:
    /** Frames in every strip this knob is given. */
    static constexpr int framesPerStrip = 128;

    /** With Shift held, a drag moves the value this fraction of the usual amount: 2500 knob
        pixels for the whole range. Pressing or releasing Shift mid-drag continues from where the
        value is, without a jump. */
    static constexpr float fineDragFactor = 0.1f;

    Knob();

    /** Shows the value as frames of an image: stacked top to bottom when vertical is true, else
        side by side left to right. A null image draws nothing. Does not repaint. */
    void setFilmStrip(juce::Image image, bool vertical);

    /** The frame the value shows: the slider's proportion (with its skew) over the frames. */
    int getFrameIndex();

    /** False once a film strip is set. */
    bool isDrawnWithLookAndFeel() const noexcept { return drawWithLookAndFeel; }

    void paint(juce::Graphics&) override;
    void resized() override;

    /** An arrow key moves the value by this fraction of the knob's travel (up and right
        raise it); with Shift held, by fineDragFactor of it. */
    static constexpr double keyStep = 0.01;

    /** The arrow keys while the knob has the keyboard focus (give it the focus with
        setWantsKeyboardFocus): each press moves the value by keyStep as one short drag, so a
        bound parameter records it like a turn of the knob. Other keys go to the parent. */
    bool keyPressed(const juce::KeyPress& key) override;

    /** A right-button press is ignored (no drag starts); others go to juce::Slider. */
    void mouseDown(const juce::MouseEvent&) override;
    /** juce::Slider's drag, with the mouse's movement scaled down while Shift is held. */
    void mouseDrag(const juce::MouseEvent&) override;

private:
    void timerCallback() override {}
    void sliderValueChanged(juce::Slider*) override {}

    juce::Image filmStrip;
    int frameCount = framesPerStrip;
    bool verticalStrip = true;
    bool drawWithLookAndFeel = true;
    /** The pointer juce::Slider is shown during a drag (moved by scaled steps while Shift is
        held), and the real mouse position it was last moved from. */
    juce::Point<float> dragPointer, lastDragPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
} // namespace vantrel
