/*
 * A toggle button that draws itself from on, off and hover images once setImages is called, and
 * otherwise through the look and feel with a glow under the mouse. The mouse overrides track hover
 * and press and then repaint, because getCurrentImage picks its image from them. The button also
 * listens to its own clicks so it can rewrite its "On"/"Off" text.
 */
#include "framework/ui/ImageToggleButton.h"

#include "framework/ui/PyrelDefaultLookAndFeel.h"

namespace vantrel
{
// The button can be dragged but takes no drops. Its text starts as "Off" to match an unticked
// button.
ImageToggleButton::ImageToggleButton() : DragComponent(*this, true, false)
{
    setButtonText("Off");
    setRepaintsOnMouseActivity(true);
    addListener(this);
}

ImageToggleButton::~ImageToggleButton()
{
    removeListener(this);
}

void ImageToggleButton::setImages(juce::Image on, juce::Image off, juce::Image over)
{
    onImage = std::move(on);
    offImage = std::move(off);
    overImage = std::move(over);
    drawWithLookAndFeel = false;
}

juce::Image ImageToggleButton::getCurrentImage() const
{
    if (drawWithLookAndFeel)
        return {};
    if (getToggleState())
        return onImage;
    // While the mouse is over the button but pressed, the off image shows; it also shows when
    // there is no hover image.
    if (isMouseOver(false) && ! mousePressed && overImage.isValid())
        return overImage;
    return offImage;
}

void ImageToggleButton::mouseEnter(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter(e);
    repaint();
}

void ImageToggleButton::mouseExit(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit(e);
    repaint();
}

void ImageToggleButton::mouseDown(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseDown(e);
    mousePressed = true;
    repaint();
}

void ImageToggleButton::mouseUp(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseUp(e);
    mousePressed = false;
    repaint();
}

void ImageToggleButton::buttonClicked(juce::Button*)
{
    // This is read after the click has already flipped the toggle state, so the text names the new
    // state.
    if (showStateAsText)
        setButtonText(getToggleState() ? "On" : "Off");
}

void ImageToggleButton::paint(juce::Graphics& g)
{
    if (! drawWithLookAndFeel)
    {
        const auto image = getCurrentImage();
        if (image.isValid())
            g.drawImage(image, getLocalBounds().toFloat());
        return;
    }

    if (isMouseOver(false))
        paintGlow(g);

    juce::ToggleButton::paint(g);
}

void ImageToggleButton::paintGlow(juce::Graphics& g)
{
    // A true "Colour2" property picks the second accent colour. The radial gradient fades from the
    // centre to transparent at (0.9w, 0.8h), e.g. (36, 16) on a 40 by 20 button.
    const auto colourId = (bool) getProperties()["Colour2"] ? PyrelDefaultLookAndFeel::secondAccentColourId
                                                             : PyrelDefaultLookAndFeel::accentColourId;
    const auto centre = findColour(colourId).withAlpha(0.4f);
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setGradientFill(juce::ColourGradient(centre, (float) (getWidth() / 2), (float) (getHeight() / 2),
                                           juce::Colour(0x00ffffff), 0.9f * w, 0.8f * h, true));
    g.fillAll();
}
} // namespace vantrel
