// What a user reads on the panel, measured in the painted editor as a host opens it: the printed
// captions must be tall enough and stand out enough from the dark panel to be read at the size
// the editor opens at.

#include "framework/ui/ObloAudioProcessorEditor.h"
#include "product/PanelLayout.h"
#include "product/PanelTypeface.h"
#include "product/TZ5LookNFeel.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** A place on the panel (pixels at full size) that holds one printed text and nothing else
    bright: knobs, meters and buttons stay outside. */
struct PrintedText
{
    const char* text;
    juce::Rectangle<int> area;
};

juce::Rectangle<int> underKnob(PanelLayout::Box knob)
{
    return { knob.x - 40, knob.y + knob.height - 8, knob.width + 80, 36 };
}

// Words without descenders, so their measured height is their cap height (plus the overshoot of
// round letters).
const PrintedText printed[] = {
    { "Size (early reflections)", underKnob(PanelLayout::earlySizeKnob) },
    { "Size", underKnob(PanelLayout::sizeKnob) },
    { "Mix", underKnob(PanelLayout::mixKnob) },
    { "Modulation", underKnob(PanelLayout::modulationKnob) },
    { "Early Reflections", { 160, 66, 290, 36 } },
    { "30 on the meter scale", { 1447, 286, 48, 30 } },
    { "I under the input meter", { 1414, 466, 40, 36 } },
};

/** The words on the buttons, measured inside the button's cap. */
const PrintedText buttonWords[] = {
    { "Save", PanelLayout::saveButton.rect().reduced(8) },
    { "Init", PanelLayout::initButton.rect().reduced(8) },
    { "Bypass", PanelLayout::bypassButton.rect().reduced(8) },
};

/** WCAG relative luminance of a colour. */
double luminance(juce::Colour c)
{
    auto linear = [](juce::uint8 channel)
    {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
}

struct Measured
{
    int height = 0;        ///< rows from the text's top to its bottom, in screen pixels
    double contrast = 1.0; ///< brightest text pixel against the panel around it, WCAG ratio
};

/** The text in `panelArea` of a picture of the editor at any size: the panel is the median
    luminance of the area (text covers far less than half of it); text pixels are those brighter
    than half-way from the panel to the brightest pixel. */
Measured measure(const juce::Image& picture, juce::Rectangle<int> panelArea)
{
    const double scale = picture.getWidth() / (double) PanelLayout::panelWidth;
    const auto area = (panelArea.toDouble() * scale).getSmallestIntegerContainer().getIntersection(picture.getBounds());

    std::vector<double> values;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            values.push_back(luminance(picture.getPixelAt(x, y)));
    if (values.empty())
        return {};
    auto sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    const double panel = sorted[sorted.size() / 2];
    const double brightest = *std::max_element(values.begin(), values.end());
    const double threshold = panel + 0.5 * (brightest - panel);

    int top = -1, bottom = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (luminance(picture.getPixelAt(x, y)) > threshold)
            {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    Measured result;
    result.height = top < 0 ? 0 : bottom - top + 1;
    result.contrast = (brightest + 0.05) / (panel + 0.05);
    return result;
}

juce::Image snapshotAt(std::optional<double> scale)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    return snapshotEditor(processor, scale);
}
} // namespace

/** Every text of `texts` in the picture: at least `capHeight` screen pixels tall and 4.5:1 against
    what is behind it. */
template <size_t numTexts>
void expectLegible(const juce::Image& picture, const PrintedText (&texts)[numTexts], int capHeight, const char* behind)
{
    for (const auto& text : texts)
    {
        const auto m = measure(picture, text.area);
        EXPECT_GE(m.height, capHeight) << text.text << ": cap height in screen pixels";
        EXPECT_GE(m.contrast, 4.5) << text.text << ": contrast against " << behind;
    }
}

TEST(PrintedText, ReadableAtTheSizeTheEditorOpensAt)
{
    VantrelAlgorithmicReverbAudioProcessor probe;
    vantrel::ObloAudioProcessorEditor::getSizeFile(probe.state).deleteFile();
    const auto picture = snapshotAt({});
    ASSERT_EQ(picture.getWidth(), 797);

    expectLegible(picture, printed, 11, "the panel");
}

TEST(PrintedText, GrowsWithTheEditorAndStaysInItsPlace)
{
    // At full size the same places hold the same texts, twice as tall; the editor is never
    // smaller than half size, where they keep the height they open with.
    const auto full = snapshotAt(1.0), smallest = snapshotAt(1.0 / 3.0);
    ASSERT_EQ(full.getWidth(), PanelLayout::panelWidth);
    ASSERT_EQ(smallest.getWidth(), 797) << "a third is below the smallest size: the editor opens at half";
    for (const auto& text : printed)
    {
        const auto large = measure(full, text.area), small = measure(smallest, text.area);
        EXPECT_GE(large.height, 22) << text.text;
        EXPECT_LT(large.height, text.area.getHeight() - 2) << text.text << " fits its place at full size";
        EXPECT_GE(small.height, 11) << text.text;
        EXPECT_GE(large.contrast, 4.5) << text.text;
    }
}

TEST(PrintedText, ButtonWordsReadableAtTheSmallestSize)
{
    const auto smallest = snapshotAt(PanelLayout::smallestScale);
    ASSERT_EQ(smallest.getWidth(), 797);
    expectLegible(smallest, buttonWords, 8, "the button");
}

TEST(PrintedText, TheEditorDrawsInThePanelsOwnTypeface)
{
    // Compiled in, so the preset name and the bubble match the printed captions on any system.
    const PanelTypeface typeface;
    ASSERT_TRUE(typeface.isCompiledIn());
    EXPECT_EQ(typeface.font(20.0f).getTypefaceName(), "Liberation Sans");
    EXPECT_EQ(typeface.font(20.0f, true).getTypefacePtr()->getStyle(), "Bold");

    TZ5LookNFeel lookAndFeel;
    juce::Slider knob;
    const auto bubbleFont = lookAndFeel.getSliderPopupFont(knob);
    EXPECT_EQ(bubbleFont.getTypefaceName(), "Liberation Sans");
    EXPECT_FLOAT_EQ(bubbleFont.getHeight(), PanelTypeface::captionHeight) << "unscaled: the captions' height";
}
