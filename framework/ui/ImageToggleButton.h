#pragma once

#include "framework/ui/DragComponent.h"

namespace vantrel
{
/** Toggle button drawn from three images: on, off, and off under the mouse. Without images it
    falls back to the look and feel's toggle-button drawing with a soft glow under the mouse.

    Clicking toggles the state as juce::ToggleButton does; switch that off
    (setClickingTogglesState(false)) for a momentary button, which then never shows its on image.
    Message thread only.
*/
class ImageToggleButton : public juce::ToggleButton,
                          public DragComponent,
                          private juce::Button::Listener
{
public:
    ImageToggleButton();
    ~ImageToggleButton() override;

    /** Draws the button from these images from now on; null images draw nothing. */
    void setImages(juce::Image on, juce::Image off, juce::Image over);

    /** When true, each click sets the button text to "On" or "Off". */
    void setShowStateAsText(bool shouldShow) noexcept { showStateAsText = shouldShow; }

    /** The image paint() draws now, or a null image when drawn by the look and feel. */
    juce::Image getCurrentImage() const;

    bool isDrawnWithLookAndFeel() const noexcept { return drawWithLookAndFeel; }

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

private:
    void buttonClicked(juce::Button*) override;
    void paintGlow(juce::Graphics&);

    juce::Image onImage, offImage, overImage;
    bool drawWithLookAndFeel = true;
    bool mousePressed = false;
    bool showStateAsText = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageToggleButton)
};
} // namespace vantrel
