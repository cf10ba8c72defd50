/*
 * Checks an image-drawn button inside a parent component on the desktop. The fixture gives the on,
 * off and hover states each a solid face of its own colour. Each test drives a simulated mouse,
 * then paints the button and samples its centre pixel to learn which face is drawn. The momentary
 * case shows the off face while pressed and never latches. The toggle case keeps the on face
 * whether or not the mouse is over it, and its state text follows. A button without images instead
 * glows in the look and feel's accent colours under the mouse.
 */
#include "framework/ui/ImageToggleButton.h"
#include "framework/ui/PyrelDefaultLookAndFeel.h"
#include "tests/support/EditorTestSupport.h"

#include <gtest/gtest.h>

using vantrel::ImageToggleButton;

namespace
{
// Fills an image the same 132×54 size as the button's bounds, so every pixel of a painted face has
// this colour and one sampled pixel names the image that was drawn.
juce::Image solid(juce::Colour c)
{
    juce::Image image(juce::Image::RGB, 132, 54, true);
    juce::Graphics(image).fillAll(c);
    return image;
}

// Each face gets a distinct opaque colour, so an exact equality on one pixel tells the faces
// apart.
const juce::Colour onColour { 0xff00ff00 }, offColour { 0xff400000 }, overColour { 0xffff0000 };

struct ButtonOnDesktop : ::testing::Test
{
    ButtonOnDesktop()
    {
        window.setSize(400, 200);
        window.addAndMakeVisible(button);
        button.setBounds(100, 50, 132, 54);
        button.setImages(solid(onColour), solid(offColour), solid(overColour));
    }

    // (66, 27) is the centre of the 132×54 button, in the button's own coordinates.
    juce::Colour shown() { return tz5test::paintToImage(button).getPixelAt(66, 27); }

    juce::Component window;
    ImageToggleButton button;
    // In window coordinates the button spans x 100 to 232 and y 50 to 104. (160, 70) falls inside
    // it, and (20, 20) falls above and to the left.
    const juce::Point<float> inside { 160.0f, 70.0f }, outside { 20.0f, 20.0f };
};
} // namespace

TEST_F(ButtonOnDesktop, MomentaryButtonShowsHoverOffWhilePressedAndNeverStaysOn)
{
    button.setClickingTogglesState(false);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    tz5test::DesktopMouse mouse(window);

    EXPECT_EQ(shown(), offColour);
    mouse.move(inside);
    EXPECT_EQ(shown(), overColour);
    mouse.press(inside);
    EXPECT_EQ(shown(), offColour) << "pressed shows the off face";
    mouse.release(inside);
    EXPECT_EQ(shown(), overColour);
    EXPECT_FALSE(button.getToggleState());
    mouse.click(inside);
    mouse.doubleClick(inside);
    EXPECT_FALSE(button.getToggleState());
    // Four onClick calls with the toggle state still false, as counted by this test: one from the
    // press and release, one from click, and two from the double-click.
    EXPECT_EQ(clicks, 4);
    mouse.move(outside);
    EXPECT_EQ(shown(), offColour);
}

TEST_F(ButtonOnDesktop, ToggleButtonShowsOnImageWithOrWithoutTheMouse)
{
    button.setShowStateAsText(true);
    tz5test::DesktopMouse mouse(window);
    mouse.click(inside);
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(button.getButtonText(), "On");
    EXPECT_EQ(shown(), onColour);
    mouse.move(outside);
    EXPECT_EQ(shown(), onColour);
    mouse.click(inside);
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(button.getButtonText(), "Off");
    // The mouse is still over the button after toggling off, so the hover face shows rather than
    // the off face.
    EXPECT_EQ(shown(), overColour);
}

TEST(ImageToggleButton, WithoutImagesGlowsInTheAccentUnderTheMouse)
{
    vantrel::PyrelDefaultLookAndFeel lnf;
    lnf.setColour(vantrel::PyrelDefaultLookAndFeel::secondAccentColourId, juce::Colours::blue);
    juce::Component window;
    window.setLookAndFeel(&lnf);
    window.setSize(400, 200);
    ImageToggleButton button;
    window.addAndMakeVisible(button);
    button.setBounds(100, 50, 200, 100);
    button.setButtonText({});
    // Before any hover, a button with no images and no text leaves this pixel fully transparent.
    EXPECT_EQ(tz5test::paintToImage(button).getPixelAt(50, 30).getAlpha(), 0);

    tz5test::DesktopMouse mouse(window);
    mouse.move({ 200.0f, 100.0f });
    // (100, 50) is the centre of the 200×100 button.
    auto centre = tz5test::paintToImage(button).getPixelAt(100, 50);
    // The glow is drawn at about 40% opacity, not opaque.
    EXPECT_NEAR(centre.getFloatAlpha(), 0.4f, 0.02f);
    EXPECT_NEAR(centre.getRed(), 0xe5, 4);
    EXPECT_NEAR(centre.getGreen(), 0xcc, 4);
    EXPECT_NEAR(centre.getBlue(), 0x84, 4);

    // The "Colour2" property switches the glow to secondAccentColourId. That colour was set to
    // blue above, so red drops near zero and blue rises near full.
    button.getProperties().set("Colour2", true);
    centre = tz5test::paintToImage(button).getPixelAt(100, 50);
    EXPECT_LT(centre.getRed(), 4);
    EXPECT_GT(centre.getBlue(), 250);

    mouse.leave();
    // Once the mouse leaves, the centre is transparent again, so the glow depends only on hover.
    EXPECT_EQ(tz5test::paintToImage(button).getPixelAt(100, 50).getAlpha(), 0);
    window.setLookAndFeel(nullptr);
}
