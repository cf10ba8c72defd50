/*
 * Checks every embedded image against the panel layout: each must decode from its TZ5Assets bytes
 * and have exactly the width, height and alpha channel its row expects, and each knob and meter
 * strip must change from one frame to the next. The expected sizes come from PanelLayout
 * constants, so artwork and layout must change together or these tests fail. Knob strips stack
 * their frames downwards and the meter strip lays them side by side, and both the size table and
 * the frame stepping follow that.
 */
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "TZ5Assets.h"
#include "product/PanelLayout.h"

// The knobs and meters pick their frame by dividing the strip into 128 equal parts, so a strip
// of the wrong size shows torn or shifted frames; the panel draws every image into a fixed
// rectangle, so a wrong size there is stretched.
namespace
{
using namespace PanelLayout;

// One row of the size table: the embedded PNG bytes and their length as handed to the decoder, and
// the dimensions and alpha flag the decoded image must have.
struct Asset
{
    const char* name;
    const char* data;
    int size;
    // For a strip these span all stripFrames frames, not one.
    int width, height;
    // In this table only the knobs, the meter and the lock button states expect an alpha channel.
    bool alpha;
};

// A knob strip is one knob wide and stripFrames knobs tall, while the meter strip is stripFrames
// meters wide and one meter tall. Each button state must match its PanelLayout rectangle exactly.
// An image added to TZ5Assets without a row here is never checked.
const Asset assets[] = {
    { "background", TZ5Assets::background_png, TZ5Assets::background_pngSize, panelWidth, panelHeight, false },
    { "knob_main", TZ5Assets::knob_main_png, TZ5Assets::knob_main_pngSize, knobWidth, stripFrames * knobHeight, true },
    { "knob_early", TZ5Assets::knob_early_png, TZ5Assets::knob_early_pngSize, knobWidth, stripFrames * knobHeight, true },
    { "meter", TZ5Assets::meter_png, TZ5Assets::meter_pngSize, stripFrames * meterWidth, meterHeight, true },
    { "prev_on", TZ5Assets::prev_on_png, TZ5Assets::prev_on_pngSize, previousButton.width, previousButton.height, false },
    { "prev_off", TZ5Assets::prev_off_png, TZ5Assets::prev_off_pngSize, previousButton.width, previousButton.height, false },
    { "prev_over", TZ5Assets::prev_over_png, TZ5Assets::prev_over_pngSize, previousButton.width, previousButton.height, false },
    { "next_on", TZ5Assets::next_on_png, TZ5Assets::next_on_pngSize, nextButton.width, nextButton.height, false },
    { "next_off", TZ5Assets::next_off_png, TZ5Assets::next_off_pngSize, nextButton.width, nextButton.height, false },
    { "next_over", TZ5Assets::next_over_png, TZ5Assets::next_over_pngSize, nextButton.width, nextButton.height, false },
    { "save_on", TZ5Assets::save_on_png, TZ5Assets::save_on_pngSize, saveButton.width, saveButton.height, false },
    { "save_off", TZ5Assets::save_off_png, TZ5Assets::save_off_pngSize, saveButton.width, saveButton.height, false },
    { "save_over", TZ5Assets::save_over_png, TZ5Assets::save_over_pngSize, saveButton.width, saveButton.height, false },
    { "init_on", TZ5Assets::init_on_png, TZ5Assets::init_on_pngSize, initButton.width, initButton.height, false },
    { "init_off", TZ5Assets::init_off_png, TZ5Assets::init_off_pngSize, initButton.width, initButton.height, false },
    { "init_over", TZ5Assets::init_over_png, TZ5Assets::init_over_pngSize, initButton.width, initButton.height, false },
    { "bypass_on", TZ5Assets::bypass_on_png, TZ5Assets::bypass_on_pngSize, bypassButton.width, bypassButton.height, false },
    { "bypass_off", TZ5Assets::bypass_off_png, TZ5Assets::bypass_off_pngSize, bypassButton.width, bypassButton.height, false },
    { "bypass_over", TZ5Assets::bypass_over_png, TZ5Assets::bypass_over_pngSize, bypassButton.width, bypassButton.height, false },
    { "lock_on", TZ5Assets::lock_on_png, TZ5Assets::lock_on_pngSize, mixLockButton.width, mixLockButton.height, true },
    { "lock_off", TZ5Assets::lock_off_png, TZ5Assets::lock_off_pngSize, mixLockButton.width, mixLockButton.height, true },
    { "lock_over", TZ5Assets::lock_over_png, TZ5Assets::lock_over_pngSize, mixLockButton.width, mixLockButton.height, true },
    { "compare_a_on", TZ5Assets::compare_a_on_png, TZ5Assets::compare_a_on_pngSize, compareButton.width, compareButton.height, false },
    { "compare_a_off", TZ5Assets::compare_a_off_png, TZ5Assets::compare_a_off_pngSize, compareButton.width, compareButton.height, false },
    { "compare_a_over", TZ5Assets::compare_a_over_png, TZ5Assets::compare_a_over_pngSize, compareButton.width, compareButton.height, false },
    { "compare_b_on", TZ5Assets::compare_b_on_png, TZ5Assets::compare_b_on_pngSize, compareButton.width, compareButton.height, false },
    { "compare_b_off", TZ5Assets::compare_b_off_png, TZ5Assets::compare_b_off_pngSize, compareButton.width, compareButton.height, false },
    { "compare_b_over", TZ5Assets::compare_b_over_png, TZ5Assets::compare_b_over_pngSize, compareButton.width, compareButton.height, false },
    { "copy_a_on", TZ5Assets::copy_a_on_png, TZ5Assets::copy_a_on_pngSize, copyButton.width, copyButton.height, false },
    { "copy_a_off", TZ5Assets::copy_a_off_png, TZ5Assets::copy_a_off_pngSize, copyButton.width, copyButton.height, false },
    { "copy_a_over", TZ5Assets::copy_a_over_png, TZ5Assets::copy_a_over_pngSize, copyButton.width, copyButton.height, false },
    { "copy_b_on", TZ5Assets::copy_b_on_png, TZ5Assets::copy_b_on_pngSize, copyButton.width, copyButton.height, false },
    { "copy_b_off", TZ5Assets::copy_b_off_png, TZ5Assets::copy_b_off_pngSize, copyButton.width, copyButton.height, false },
    { "copy_b_over", TZ5Assets::copy_b_over_png, TZ5Assets::copy_b_over_pngSize, copyButton.width, copyButton.height, false },
};

// Decodes through JUCE's ImageCache; bytes that are not a readable image give an invalid image,
// which the tests check before reading its size.
juce::Image load(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

// Compares the pixels of a with those at the same offsets in b and stops at the first difference.
// Only a's size is read, so b must be at least as large and both must lie inside the image. An
// empty a gives true.
bool samePixels(const juce::Image& image, juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (image.getPixelAt(a.getX() + x, a.getY() + y) != image.getPixelAt(b.getX() + x, b.getY() + y))
                return false;
    return true;
}
} // namespace

TEST(Assets, EveryImageDecodesAtItsExactSizeAndFormat)
{
    for (const auto& asset : assets)
    {
        SCOPED_TRACE(asset.name);
        const auto image = load(asset.data, asset.size);
        // An ASSERT returns from the whole test, so an image that fails to decode also skips every
        // row after it. The size and alpha EXPECTs report each mismatch and let the loop go on.
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), asset.width);
        EXPECT_EQ(image.getHeight(), asset.height);
        EXPECT_EQ(image.hasAlphaChannel(), asset.alpha);
    }
}

// A strip whose frames repeat would make a knob or meter stand still over part of its range.
TEST(Assets, EveryStripFrameDiffersFromTheNext)
{
    // Each strip with its first frame at the origin and the offset to the next frame: down one
    // knob height for the knobs, right one meter width for the meter.
    const struct
    {
        const char* name;
        juce::Image strip;
        juce::Rectangle<int> frame;
        juce::Point<int> step;
    } strips[] = {
        { "knob_main", load(TZ5Assets::knob_main_png, TZ5Assets::knob_main_pngSize), { knobWidth, knobHeight }, { 0, knobHeight } },
        { "knob_early", load(TZ5Assets::knob_early_png, TZ5Assets::knob_early_pngSize), { knobWidth, knobHeight }, { 0, knobHeight } },
        { "meter", load(TZ5Assets::meter_png, TZ5Assets::meter_pngSize), { meterWidth, meterHeight }, { meterWidth, 0 } },
    };
    // Only neighbouring pairs are compared, so 128 frames give 127 comparisons; two equal frames
    // that are not adjacent pass.
    for (const auto& s : strips)
        for (int k = 0; k + 1 < stripFrames; ++k)
        {
            // Adding a Point moves the rectangle. For a knob, k = 3 compares the frame starting at
            // y = 3 * knobHeight with the one starting at 4 * knobHeight.
            const auto frame = s.frame + s.step * k;
            EXPECT_FALSE(samePixels(s.strip, frame, frame + s.step)) << s.name << " frames " << k << " and " << k + 1;
        }
}
