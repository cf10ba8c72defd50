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

void Knob::mouseDown(const juce::MouseEvent& e)
{
    // The right button is reserved for menus: it never starts a drag.
    if (e.mods.isRightButtonDown())
        return;
    dragPointer = lastDragPosition = e.position;
    juce::Slider::mouseDown(e);
}

void Knob::mouseDrag(const juce::MouseEvent& e)
{
    const auto moved = e.position - lastDragPosition;
    lastDragPosition = e.position;
    dragPointer += e.mods.isShiftDown() ? moved * fineDragFactor : moved;
    juce::Slider::mouseDrag(e.withNewPosition(dragPointer));
}
} // namespace vantrel
