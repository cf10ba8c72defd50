/*
 * A rotary slider that, once given a film strip, paints only the frame its value selects;
 * otherwise it paints as juce::Slider. Arrow keys move the value in small steps wrapped as a drag
 * gesture. Mouse drags are replayed to juce::Slider through a pointer that moves a tenth as far
 * while Shift is held.
 */
#include "framework/ui/Knob.h"

namespace vantrel
{
Knob::Knob() : DragComponent(*this, false, true)
{
    setSize(60, 60);
    setRange(0.0, 1.0, 0.01);
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setRepaintsOnMouseActivity(true);
}

void Knob::setFilmStrip(juce::Image image, bool vertical)
{
    filmStrip = std::move(image);
    frameCount = framesPerStrip;
    verticalStrip = vertical;
    drawWithLookAndFeel = false;
}

int Knob::getFrameIndex()
{
    const double proportion = valueToProportionOfLength(getValue());
    // The index is truncated: proportion 0.5 gives frame 63 of 0 to 127, and only the very top of
    // the range reaches 127.
    return (int) (proportion * (frameCount - 1));
}

void Knob::paint(juce::Graphics& g)
{
    if (drawWithLookAndFeel)
    {
        juce::Slider::paint(g);
        return;
    }

    if (! filmStrip.isValid())
        return;

    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    const int frame = getFrameIndex();
    const int imageWidth = filmStrip.getWidth();
    const int imageHeight = filmStrip.getHeight();

    // A vertical 60 by 7680 strip has 60-pixel frames, so frame 63 is copied from y = 3780.
    if (verticalStrip)
        g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(), 0, frame * imageHeight / frameCount, imageWidth,
                    imageHeight / frameCount);
    else
        g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(), frame * imageWidth / frameCount, 0,
                    imageWidth / frameCount, imageHeight);
}

void Knob::resized()
{
    juce::Slider::resized();
}

bool Knob::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const int direction = (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)    ? 1
                          : (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) ? -1
                                                                                                  : 0;
    const auto mods = key.getModifiers();
    // With Ctrl, Alt or Command held, this returns false so the key reaches the parent.
    if (direction == 0 || mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const double step = keyStep * (mods.isShiftDown() ? fineDragFactor : 1.0) * direction;
    const double proportion = juce::jlimit(0.0, 1.0, valueToProportionOfLength(getValue()) + step);
    // Wraps the change in a drag start and end, so listeners see one gesture. For example, a press
    // at 0.995 is clamped to 1.0.
    const juce::Slider::ScopedDragNotification drag(*this);
    setValue(proportionOfLengthToValue(proportion), juce::sendNotificationSync);
    return true;
}

void Knob::mouseDown(const juce::MouseEvent& e)
{
    // The right button is reserved for menus: it never starts a drag.
    if (e.mods.isRightButtonDown())
        return;
    // Both points restart at the press, so the scaled pointer carries no offset from an earlier
    // drag.
    dragPointer = lastDragPosition = e.position;
    juce::Slider::mouseDown(e);
}

void Knob::mouseDrag(const juce::MouseEvent& e)
{
    const auto moved = e.position - lastDragPosition;
    lastDragPosition = e.position;
    // With Shift held, a 20-pixel move shifts the pointer 2 pixels. Only the movement is scaled,
    // so toggling Shift mid-drag causes no jump.
    dragPointer += e.mods.isShiftDown() ? moved * fineDragFactor : moved;
    juce::Slider::mouseDrag(e.withNewPosition(dragPointer));
}
} // namespace vantrel
