/*
 * Checks that Knob picks a film-strip frame from its slider position and paints only that frame,
 * that it falls back to the look and feel when no strip is set, and how it answers mouse drags,
 * Shift and the wheel. Strips are built so that frame k is painted with red equal to k, so one
 * pixel of the painted knob tells which frame was drawn. paintedFrame also checks that the centre
 * and a corner agree, meaning a single frame covers the whole knob. The desktop fixture puts the
 * knob in a visible window, so the simulated mouse reaches it through real events.
 */
#include "framework/ui/Knob.h"
#include "framework/ui/PyrelDefaultLookAndFeel.h"
#include "tests/support/EditorTestSupport.h"

#include <gtest/gtest.h>

using vantrel::Knob;

namespace
{
// A strip whose frame k is filled with red = k, so the painted colour names the frame.
juce::Image numberedStrip(bool vertical, int frameW, int frameH)
{
    // Each frame's index goes into an 8-bit red channel, so the colours tell frames apart only
    // while framesPerStrip is at most 256.
    const int frames = Knob::framesPerStrip;
    // A vertical strip stacks frames top to bottom and a horizontal one left to right. The
    // trailing true clears the image to transparent first.
    juce::Image strip(juce::Image::ARGB, vertical ? frameW : frameW * frames, vertical ? frameH * frames : frameH,
                      true);
    juce::Graphics g(strip);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour(juce::Colour((juce::uint8) k, 10, 200));
        if (vertical)
            g.fillRect(0, k * frameH, frameW, frameH);
        else
            g.fillRect(k * frameW, 0, frameW, frameH);
    }
    return strip;
}

int paintedFrame(Knob& knob)
{
    const auto image = tz5test::paintToImage(knob);
    const auto centre = image.getPixelAt(knob.getWidth() / 2, knob.getHeight() / 2);
    // Pixel (1, 1) sits near the corner. Matching the centre shows that one frame was scaled over
    // the whole bounds rather than a neighbouring frame showing at the edge.
    const auto corner = image.getPixelAt(1, 1);
    EXPECT_EQ(centre, corner) << "one frame fills the whole knob";
    return centre.getRed();
}
} // namespace

TEST(Knob, FrameFollowsTheSliderProportionWithSkewAndClamping)
{
    struct Case
    {
        const char* what;
        double start, end, skew, value;
        int frame;
    };
    // The expected frames agree with floor(proportion × 127), clamped to the strip. 0.3 gives 38.1
    // → 38, 0.5 gives 63.5 → 63, and with skew 0.5 a value of 10 in 0–300 gives (10/300)^0.5 =
    // 0.183, × 127 = 23.2 → 23. In the meter rows, -96 lies below the -60 start and gives 0,
    // 6.0206 lies above the end and gives 127, and 0 dB gives 60/66 × 127 = 115.5 → 115.
    const Case cases[] = {
        { "mix start 0.3", 0.0, 1.0, 1.0, 0.3, 38 },
        { "mix at maximum", 0.0, 1.0, 1.0, 1.0, 127 },
        { "mix at minimum", 0.0, 1.0, 1.0, 0.0, 0 },
        { "half way", 0.0, 1.0, 1.0, 0.5, 63 },
        { "predelay 10 ms, skew 0.5", 0.0, 300.0, 0.5, 10.0, 23 },
        { "meter silence -96 dB", -60.0, 6.0, 1.0, -96.0, 0 },
        { "meter 0 dB", -60.0, 6.0, 1.0, 0.0, 115 },
        { "meter +6.02 dB", -60.0, 6.0, 1.0, 6.0206, 127 },
    };
    for (const auto& c : cases)
    {
        Knob knob;
        knob.setRange(c.start, c.end, 0.0);
        knob.setSkewFactor(c.skew);
        knob.setValue(c.value, juce::dontSendNotification);
        // Frames of 14 × 13 are drawn into 142 × 133 bounds, about ten times larger, so this also
        // covers upscaling.
        knob.setFilmStrip(numberedStrip(true, 14, 13), true);
        knob.setBounds(0, 0, 142, 133);
        // The computed index and the colour actually painted must both match, so an error in
        // picking the source rectangle shows up even when getFrameIndex is right.
        EXPECT_EQ(knob.getFrameIndex(), c.frame) << c.what;
        EXPECT_EQ(paintedFrame(knob), c.frame) << c.what;
    }
}

TEST(Knob, DrawsTheFrameFromVerticalAndHorizontalStrips)
{
    Knob vertical, horizontal;
    // The vertical strip is drawn at half size and the horizontal one unscaled, so both
    // orientations and both scales are covered.
    vertical.setFilmStrip(numberedStrip(true, 142, 133), true);
    horizontal.setFilmStrip(numberedStrip(false, 19, 345), false);
    vertical.setBounds(0, 0, 71, 66);       // scaled down
    horizontal.setBounds(0, 0, 19, 345);    // one to one
    for (double v : { 0.0, 0.25, 0.77, 1.0 })
    {
        vertical.setValue(v, juce::dontSendNotification);
        horizontal.setValue(v, juce::dontSendNotification);
        // The expectation is the knob's own index, so this checks painting per orientation rather
        // than the value-to-frame mapping tested above.
        EXPECT_EQ(paintedFrame(vertical), vertical.getFrameIndex()) << v;
        EXPECT_EQ(paintedFrame(horizontal), horizontal.getFrameIndex()) << v;
    }
}

TEST(Knob, WithoutAStripTheLookAndFeelDrawsAndANullStripDrawsNothing)
{
    vantrel::PyrelDefaultLookAndFeel lnf;
    Knob knob;
    knob.setLookAndFeel(&lnf);
    knob.setBounds(0, 0, 80, 80);
    knob.setValue(0.6);
    EXPECT_TRUE(knob.isDrawnWithLookAndFeel());

    auto lit = [](const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };
    // More than 500 non-transparent pixels in the 80 × 80 area show that the look and feel drew
    // something when no strip is set.
    EXPECT_GT(lit(tz5test::paintToImage(knob)), 500) << "rotary arcs from the look and feel";

    // An empty image turns off drawing with the look and feel, and painting then leaves every
    // pixel transparent.
    knob.setFilmStrip({}, true);
    EXPECT_FALSE(knob.isDrawnWithLookAndFeel());
    EXPECT_EQ(lit(tz5test::paintToImage(knob)), 0);
    knob.setLookAndFeel(nullptr);
}

/** A knob of the panel's size (range 0 to 1, continuous) in a window on the screen, and a mouse. */
struct KnobOnDesktop : ::testing::Test
{
    KnobOnDesktop()
    {
        window.setSize(300, 600);
        window.addAndMakeVisible(knob);
        knob.setBounds(100, 300, 142, 133);
        knob.setRange(0.0, 1.0, 0.0);
        mouse = std::make_unique<tz5test::DesktopMouse>(window);
    }

    juce::Component window;
    Knob knob;
    std::unique_ptr<tz5test::DesktopMouse> mouse;
    // The centre of the knob's bounds in window coordinates: 100 + 142/2 = 171 and 300 + 133/2 =
    // 366.5, truncated to 366.
    const juce::Point<float> centre { 171.0f, 366.0f };
};

TEST_F(KnobOnDesktop, DragOf250KnobPixelsSweepsTheRangeAndTheRightButtonNeverDrags)
{
    knob.setValue(0.0);

    mouse->dragFromTo(centre, centre.translated(0.0f, -125.0f));
    EXPECT_NEAR(knob.getValue(), 0.5, 0.01) << "up raises; 250 pixels for the whole range";
    // Starting from 0.5, another 200 pixels up would add 0.8, so the value stops at the top of the
    // range, 1.0.
    mouse->dragFromTo(centre, centre.translated(0.0f, -200.0f));
    EXPECT_NEAR(knob.getValue(), 1.0, 1e-9);

    // A right drag after a left one.
    mouse->move(centre);
    // The second argument presses the right button. As a drag, the 200 pixels down would have
    // lowered the value by 0.8.
    mouse->press(centre, true);
    mouse->drag(centre.translated(0.0f, 200.0f));
    mouse->release(centre.translated(0.0f, 200.0f));
    EXPECT_NEAR(knob.getValue(), 1.0, 1e-9) << "right button must not drag";

    // 50 pixels down is 50/250 = 0.2 of the range, taking 1.0 to 0.8.
    mouse->dragFromTo(centre, centre.translated(0.0f, 50.0f));
    EXPECT_NEAR(knob.getValue(), 0.8, 0.01) << "left drags still work after a right click";
}

TEST_F(KnobOnDesktop, ShiftDragIsTenTimesFinerWithoutJumpsAndTheWheelStillSteps)
{
    knob.setValue(0.5);

    mouse->holdKeys(juce::ModifierKeys::shiftModifier);
    // With Shift held, 125 pixels move the value by 125/2500 = 0.05 instead of 0.5.
    mouse->dragFromTo(centre, centre.translated(0.0f, -125.0f));
    EXPECT_NEAR(knob.getValue(), 0.55, 0.002) << "a tenth of the usual half range";

    // Shift pressed and let go during one drag: each part moves at its own rate, from where the
    // value is.
    knob.setValue(0.5);
    mouse->holdKeys({});
    mouse->move(centre);
    mouse->press(centre);
    mouse->drag(centre.translated(0.0f, -25.0f)); // +0.1
    mouse->holdKeys(juce::ModifierKeys::shiftModifier);
    // The mouse stays put while Shift goes down, so the drag must take the current value as its
    // new reference rather than jump.
    mouse->drag(centre.translated(0.0f, -25.0f));
    EXPECT_NEAR(knob.getValue(), 0.6, 0.002) << "pressing Shift alone moves nothing";
    // 50 more pixels with Shift are 50/2500 = 0.02, giving 0.62.
    mouse->drag(centre.translated(0.0f, -75.0f)); // +0.02
    mouse->holdKeys({});
    // With Shift released, the last 25 pixels count at the normal rate, 0.1, ending at 0.72.
    mouse->drag(centre.translated(0.0f, -100.0f)); // +0.1
    mouse->release(centre.translated(0.0f, -100.0f));
    EXPECT_NEAR(knob.getValue(), 0.72, 0.003);

    // The wheel steps the value up and down as juce::Slider does.
    const double before = knob.getValue();
    mouse->wheel(centre, 0.25f);
    EXPECT_GT(knob.getValue(), before + 0.01);
    mouse->wheel(centre, -0.25f);
    // A wheel step down of the same size returns to the starting value.
    EXPECT_NEAR(knob.getValue(), before, 1e-6);
}
