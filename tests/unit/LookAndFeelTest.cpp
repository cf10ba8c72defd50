/*
 * Pins down drawing details of the framework look and feel and of TZ5LookNFeel: the colour table,
 * popup menu items and separators, the submenu arrow and tick, bubble arrows, the corner resizer,
 * and toggle and text buttons. Each test paints onto an image with a known background. It then
 * checks chosen pixels, or counts the pixels inside a rectangle that pass a brightness or colour
 * test. The helpers compare colours per channel with a tolerance and count matches, so small
 * shifts from antialiasing and font rasterisation do not fail the tests.
 */
#include "framework/ui/PyrelDefaultLookAndFeel.h"
#include "product/TZ5LookNFeel.h"
#include "tests/support/EditorTestSupport.h"

#include <gtest/gtest.h>

using vantrel::PyrelDefaultLookAndFeel;

namespace
{
// The TZ5 accent as listed in the colour table below; getAccent must return it.
const juce::Colour green { 0xff90ee90 };
const juce::Colour yellow { 0xffe5cc84 };
const juce::Colour grey { 0xff808080 };

juce::Image blankImage(int w, int h, juce::Colour fill)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics(image).fillAll(fill);
    return image;
}

// Compares ARGB channel by channel; the default tolerance of 2 absorbs rounding from blending.
bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Counts the pixels in the half-open area that pass test. The area must lie inside the image.
int countPixels(const juce::Image& image, juce::Rectangle<int> area, std::function<bool(juce::Colour)> test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}
} // namespace

TEST(LookAndFeel, ColourTableKeepsYellowToneExceptTheProductAccent)
{
    PyrelDefaultLookAndFeel pyrel;
    TZ5LookNFeel tz5;

    struct Entry
    {
        int id;
        juce::uint32 pyrelValue, tz5Value;
    };
    // Every id except accentColourId has the same value in both look and feels. Several entries
    // keep the RGB e5cc84 but differ in alpha (0x80, 0xcc, 0x66).
    const Entry table[] = {
        { PyrelDefaultLookAndFeel::accentColourId, 0xffe5cc84, 0xff90ee90 },
        { PyrelDefaultLookAndFeel::secondAccentColourId, 0xffe5cc84, 0xffe5cc84 },
        { juce::Slider::rotarySliderFillColourId, 0x80e5cc84, 0x80e5cc84 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffe5cc84, 0xffe5cc84 },
        { juce::Label::textColourId, 0xcce5cc84, 0xcce5cc84 },
        { juce::AlertWindow::backgroundColourId, 0xff333333, 0xff333333 },
        { juce::AlertWindow::outlineColourId, 0xff000000, 0xff000000 },
        { juce::TooltipWindow::backgroundColourId, 0xff333333, 0xff333333 },
        { juce::TooltipWindow::textColourId, 0xffffffff, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffe5cc84, 0xffe5cc84 },
        { juce::TextButton::buttonOnColourId, 0xffe5cc84, 0xffe5cc84 },
        { juce::ScrollBar::thumbColourId, 0xffe5cc84, 0xffe5cc84 },
        { juce::ScrollBar::backgroundColourId, 0x66e5cc84, 0x66e5cc84 },
        { 0x22, 0xffe5cc84, 0xffe5cc84 },
    };
    for (const auto& e : table)
    {
        // The id is printed in hex so a failure can be matched to its table entry.
        EXPECT_EQ(pyrel.findColour(e.id).getARGB(), e.pyrelValue) << "colour id 0x" << std::hex << e.id;
        EXPECT_EQ(tz5.findColour(e.id).getARGB(), e.tz5Value) << "colour id 0x" << std::hex << e.id;
    }
    EXPECT_EQ(tz5.getAccent(), green);
}

TEST(LookAndFeel, HighlightedMenuItemIsAccentWithBlackTextAndInactiveItemsAreFaint)
{
    TZ5LookNFeel lnf;
    const juce::Rectangle<int> area(0, 0, 300, 40);

    auto highlighted = blankImage(300, 40, juce::Colours::darkgrey);
    {
        juce::Graphics g(highlighted);
        // Arguments follow JUCE's order: not a separator, active, highlighted, not ticked, no
        // submenu, no shortcut, no icon and no text colour.
        lnf.drawPopupMenuItem(g, area, false, true, true, false, false, "Hall", {}, nullptr, nullptr);
    }
    EXPECT_TRUE(near(highlighted.getPixelAt(2, 2), green)) << "item not filled with the accent";
    EXPECT_EQ(highlighted.getPixelAt(0, 0), juce::Colours::darkgrey) << "the 1-pixel margin stays unpainted";
    const int blackText = countPixels(highlighted, area, [](juce::Colour c) { return c.getBrightness() < 0.2f; });
    EXPECT_GT(blackText, 50) << "highlighted text must be black on light green";

    // The same item, inactive and not highlighted: text at 0.3 opacity, so no pixel reaches full white.
    auto inactive = blankImage(300, 40, juce::Colours::black);
    {
        juce::Graphics g(inactive);
        const juce::Colour white(0xffffffff);
        // Inactive and not highlighted, with white passed as the text colour, so the inactive
        // opacity is the only dimming.
        lnf.drawPopupMenuItem(g, area, false, false, false, false, false, "Hall", {}, nullptr, &white);
    }
    const int lit = countPixels(inactive, area, [](juce::Colour c) { return c.getBrightness() > 0.05f; });
    // White text at 0.3 opacity over black has a brightness near 0.3. It is lit above 0.05 but
    // never passes 0.35.
    const int bright = countPixels(inactive, area, [](juce::Colour c) { return c.getBrightness() > 0.35f; });
    EXPECT_GT(lit, 50);
    EXPECT_EQ(bright, 0);
}

TEST(LookAndFeel, MenuSeparatorIsAFullHeightItemWithAGrooveInTheMiddle)
{
    TZ5LookNFeel lnf;
    int w = 0, h = 0;
    // The 25 passed as the standard item height does not decide the result: separator and item
    // both come out 40 tall.
    lnf.getIdealPopupMenuItemSize("Init", true, 25, w, h);
    EXPECT_EQ(h, 40) << "a separator is as tall as an item";
    lnf.getIdealPopupMenuItemSize("Init", false, 25, w, h);
    EXPECT_EQ(h, 40);
    // The width is the 40-pixel font's text width, rounded up, plus 80 pixels.
    EXPECT_EQ(w, (int) std::ceil(juce::Font(40.0f).getStringWidthFloat("Init")) + 80);

    auto image = blankImage(200, 40, grey);
    {
        juce::Graphics g(image);
        // A separator (first flag true) with no text, on mid-grey so that both a darker and a
        // lighter line show.
        lnf.drawPopupMenuItem(g, { 0, 0, 200, 40 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // The groove is two rows: row 19 gets black at alpha 0x33 over the grey and row 20 white at
    // alpha 0x66, while rows 18 and 21 stay untouched.
    const auto dark = grey.overlaidWith(juce::Colour(0x33000000));
    const auto light = grey.overlaidWith(juce::Colour(0x66ffffff));
    EXPECT_TRUE(near(image.getPixelAt(100, 19), dark));
    EXPECT_TRUE(near(image.getPixelAt(100, 20), light));
    EXPECT_EQ(image.getPixelAt(100, 18), grey);
    EXPECT_EQ(image.getPixelAt(100, 21), grey);
    EXPECT_EQ(image.getPixelAt(2, 19), grey) << "the groove keeps 5 pixels from the sides";
}

TEST(LookAndFeel, SubmenuArrowIsATriangleAndTickedItemGetsATick)
{
    TZ5LookNFeel lnf;
    const juce::Rectangle<int> area(0, 0, 300, 40);
    auto image = blankImage(300, 40, juce::Colours::black);
    {
        juce::Graphics g(image);
        const juce::Colour white(0xffffffff);
        // Active, not highlighted, ticked and with a submenu, with empty text and a white text
        // colour.
        lnf.drawPopupMenuItem(g, area, false, true, false, true, true, "", {}, nullptr, &white);
    }
    // No text: whatever is lit at the right is the arrow, at the left the tick.
    const int arrow = countPixels(image, { 250, 0, 50, 40 }, [](juce::Colour c) { return c.getBrightness() > 0.5f; });
    const int tick = countPixels(image, { 0, 0, 48, 40 }, [](juce::Colour c) { return c.getBrightness() > 0.5f; });
    // s is half the ascent of a 30.77-point font. A triangle of height s and base s/2 covers s²/4
    // pixels, and the count may be off by half that.
    const float s = 0.5f * juce::Font(30.77f).getAscent();
    EXPECT_NEAR((float) arrow, s * s / 4.0f, s * s / 8.0f) << "triangle of height s and width s/2";
    EXPECT_GT(tick, 40);
}

TEST(LookAndFeel, BubbleArrowBaseFollowsTheBodySize)
{
    PyrelDefaultLookAndFeel lnf;
    juce::Component owner;
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize(int& w, int& h) override { w = h = 10; }
        void paintContent(juce::Graphics&, int, int) override {}
    } bubble;
    bubble.setColour(juce::BubbleComponent::backgroundColourId, juce::Colours::white);
    bubble.setColour(juce::BubbleComponent::outlineColourId, juce::Colours::white);

    // Tip 40 pixels above the body's top edge. JUCE's "arrow base width" runs to each side of the
    // tip, so halfway up the arrow is about that wide, plus the 1-pixel outline.
    auto widthHalfwayUp = [&](juce::Rectangle<float> body)
    {
        auto image = blankImage(400, 400, juce::Colours::black);
        juce::Graphics g(image);
        // The tip is centred above the body. The row counted, 20 pixels above the body top, lies
        // halfway up the 40-pixel arrow; for the 60 × 20 body that gives 0.2 × 20 = 4, plus one
        // outline pixel on each side.
        lnf.drawBubble(g, bubble, { body.getCentreX(), body.getY() - 40.0f }, body);
        return countPixels(image, { 0, (int) body.getY() - 20, 400, 1 },
                           [](juce::Colour c) { return c.getBrightness() > 0.5f; });
    };
    EXPECT_NEAR(widthHalfwayUp({ 100, 100, 60, 20 }), 4 + 2, 1);    // 0.2 x height, not 0.2 x width
    EXPECT_NEAR(widthHalfwayUp({ 100, 100, 200, 150 }), 20 + 2, 1); // capped at 20, not JUCE's 15
}

TEST(LookAndFeel, CornerHandleIsGreyAtRestAndAccentUnderTheMouse)
{
    TZ5LookNFeel lnf;
    auto paintHandle = [&](bool over, bool dragging)
    {
        auto image = blankImage(20, 20, juce::Colours::black);
        juce::Graphics g(image);
        lnf.drawCornerResizer(g, 20, 20, over, dragging);
        return image.getPixelAt(13, 13); // on the 0.3 stroke (x + y = 27), 2 pixels thick
    };
    // At rest the handle is 0xff555555 grey. Hovering or dragging alone each switch it to the
    // accent.
    EXPECT_TRUE(near(paintHandle(false, false), juce::Colour(0xff555555), 4));
    EXPECT_TRUE(near(paintHandle(true, false), green, 4));
    EXPECT_TRUE(near(paintHandle(false, true), green, 4));
}

TEST(LookAndFeel, ProductToggleButtonIsCentredAccentTextWithoutBox)
{
    TZ5LookNFeel tz5;
    PyrelDefaultLookAndFeel pyrel;
    juce::ToggleButton button("Factory Hall");
    button.setBounds(0, 0, 380, 50);

    // The same button is painted with each look and feel in turn, being reassigned each time.
    for (auto* lnf : { static_cast<juce::LookAndFeel*>(&tz5), static_cast<juce::LookAndFeel*>(&pyrel) })
    {
        button.setLookAndFeel(lnf);
        const auto image = tz5test::paintToImage(button, juce::Colours::black);
        const int greenText = countPixels(image, { 0, 0, 380, 50 }, [](juce::Colour c) { return near(c, green, 6); });
        // Only the top row is checked for a border: any bright pixel there counts as an outline.
        const int border = countPixels(image, { 0, 0, 380, 1 }, [](juce::Colour c) { return c.getBrightness() > 0.2f; });
        const int leftHalf = countPixels(image, { 0, 0, 190, 50 }, [](juce::Colour c) { return c.getBrightness() > 0.2f; });
        const int rightHalf = countPixels(image, { 190, 0, 190, 50 }, [](juce::Colour c) { return c.getBrightness() > 0.2f; });
        if (lnf == &tz5)
        {
            EXPECT_GT(greenText, 100) << "text in the product accent";
            EXPECT_EQ(border, 0) << "no box around the preset name";
            // The share of lit pixels in the left half; 0.5 ± 0.1 allows for the asymmetry of
            // glyph shapes.
            EXPECT_NEAR((double) leftHalf / (leftHalf + rightHalf), 0.5, 0.1) << "text is centred";
        }
        else
        {
            EXPECT_EQ(greenText, 0);
            // More than 300 of the 380 top-row pixels lit means the framework style draws a line
            // along the top.
            EXPECT_GT(border, 300) << "framework style outlines the whole button";
        }
    }
    // Resets the button to the default look and feel before the local look and feels go out of
    // scope.
    button.setLookAndFeel(nullptr);
}

TEST(LookAndFeel, TextButtonOutlineAndHoverFill)
{
    TZ5LookNFeel lnf;
    juce::TextButton button("Save");
    button.setBounds(0, 0, 132, 54);
    button.setLookAndFeel(&lnf);

    auto paint = [&](bool over, bool down)
    {
        auto image = blankImage(132, 54, juce::Colours::black);
        juce::Graphics g(image);
        // Red is passed as the button colour, so the checks below show whether the look and feel
        // ignores it.
        lnf.drawButtonBackground(g, button, juce::Colours::red, over, down);
        return image;
    };
    const auto rest = paint(false, false);
    const auto hover = paint(true, false);
    const auto down = paint(false, true);

    EXPECT_TRUE(near(rest.getPixelAt(66, 1), green, 8)) << "4-pixel outline on the top edge";
    EXPECT_EQ(rest.getPixelAt(66, 27), juce::Colours::black) << "no fill at rest, own colour ignored";
    // On hover the inside is filled with the accent brightened by 0.4 at alpha 0x4c, composited
    // over the black background.
    EXPECT_TRUE(near(hover.getPixelAt(66, 27), juce::Colours::black.overlaidWith(green.brighter(0.4f).withAlpha((juce::uint8) 0x4c)), 2));
    // When pressed, the outline darkens by 0.4 instead.
    EXPECT_TRUE(near(down.getPixelAt(66, 1), green.darker(0.4f), 8));
    // The font heights fit 0.8 × button height capped at 50: 0.8 × 54 = 43.2, while 0.8 × 100 = 80
    // is limited to 50.
    EXPECT_FLOAT_EQ(lnf.getTextButtonFont(button, 54).getHeight(), 43.2f);
    EXPECT_FLOAT_EQ(lnf.getTextButtonFont(button, 100).getHeight(), 50.0f);
    button.setLookAndFeel(nullptr);
}
