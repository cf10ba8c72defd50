// tz5-render --snapshot: the picture is the real editor, at the size a host opens it.

#include "framework/ui/ObloAudioProcessorEditor.h"
#include "product/PanelLayout.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/Snapshot.h"

#include "TZ5Assets.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// A probe processor is built only to locate the size file. Deleting that file makes each snapshot
// open at the default half size unless a test writes a size first.
struct SnapshotCommand : ::testing::Test
{
    SnapshotCommand()
    {
        VantrelAlgorithmicReverbAudioProcessor probe;
        sizeFile = vantrel::ObloAudioProcessorEditor::getSizeFile(probe.state);
        sizeFile.deleteFile();
    }
    ~SnapshotCommand() override { sizeFile.deleteFile(); }

    // The output streams are emptied first, so each call's text is checked alone. Output names are
    // taken relative to the temporary folder. The tests expect exit code 0 on success, 2 for bad
    // arguments and 1 for files that cannot be read or written.
    int run(juce::StringArray arguments)
    {
        out.str({});
        err.str({});
        return runSnapshotCommand(arguments, folder.getFile(), out, err);
    }

    // Loads a picture the command wrote into the folder. A missing file yields an invalid image,
    // and the width checks then fail.
    juce::Image picture(const char* name) { return juce::ImageFileFormat::loadFrom(folder.getFile().getChildFile(name)); }

    /** Mean brightness of a region given in panel pixels at scale 1, in a picture of any scale. */
    static float brightness(const juce::Image& image, juce::Rectangle<int> panelArea)
    {
        // Scales panel coordinates to the picture, e.g. at 797 px wide s = 0.5, so (1080, 320,
        // 200, 120) becomes (540, 160, 100, 60). The result is the mean HSB brightness of that
        // area.
        const float s = (float) image.getWidth() / (float) PanelLayout::panelWidth;
        const auto area = (panelArea.toFloat() * s).toNearestInt();
        double sum = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt(x, y).getBrightness();
        return (float) (sum / (area.getWidth() * area.getHeight()));
    }

    // Only a path is reserved here; each test creates the directory itself and asserts that it
    // succeeded.
    juce::TemporaryFile folder { juce::File(), juce::TemporaryFile::useHiddenFile };
    juce::File sizeFile;
    std::ostringstream out, err;
};
} // namespace

TEST_F(SnapshotCommand, OpensAtTheHostSizeOrTheGivenScale)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    // With no scale and no size file, the snapshot has the half size 797 x 330 and reports it on
    // standard output.
    ASSERT_EQ(run({ "--snapshot", "default.png" }), 0) << err.str();
    auto image = picture("default.png");
    EXPECT_EQ(image.getWidth(), 797);
    EXPECT_EQ(image.getHeight(), 330);
    EXPECT_NE(out.str().find("default.png (797 x 330)"), std::string::npos);

    ASSERT_EQ(run({ "--snapshot", "full.png", "--scale", "1" }), 0) << err.str();
    image = picture("full.png");
    EXPECT_EQ(image.getWidth(), PanelLayout::panelWidth);
    EXPECT_EQ(image.getHeight(), PanelLayout::panelHeight);

    // A user who chose a size before: a new instance opens there, and so does the snapshot.
    sizeFile.getParentDirectory().createDirectory();
    sizeFile.replaceWithText("<GUISize scale=\"0.75\"/>");
    // The "--snapshot=name" form is accepted too. The stored 0.75 gives 1594 × 0.75 = 1195.5,
    // truncated to 1195.
    ASSERT_EQ(run({ "--snapshot=remembered.png" }), 0) << err.str();
    EXPECT_EQ(picture("remembered.png").getWidth(), 1195);
}

TEST_F(SnapshotCommand, ShowsTheParametersAndPresetItWasGiven)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    ASSERT_EQ(run({ "--snapshot", "a.png", "--scale", "1" }), 0) << err.str();
    ASSERT_EQ(run({ "--snapshot", "b.png", "--scale", "1", "--set", "bypass=on", "--set", "mix=0" }), 0) << err.str();
    const auto a = picture("a.png"), b = picture("b.png");

    const juce::Rectangle<int> bypass = PanelLayout::bypassButton, mixKnob = PanelLayout::mixKnob,
                               sizeKnob = PanelLayout::sizeKnob, background { 1080, 320, 200, 120 };
    // Only bypass and mix differ between a and b. Their areas must change, while the size knob and
    // an empty stretch of background stay identical.
    EXPECT_GT(brightness(b, bypass), brightness(a, bypass) + 0.1f) << "the bypass face lights up";
    EXPECT_LT(brightness(b, mixKnob), brightness(a, mixKnob) - 0.01f) << "mix at 0 shows no arc";
    EXPECT_FLOAT_EQ(brightness(b, sizeKnob), brightness(a, sizeKnob));
    EXPECT_FLOAT_EQ(brightness(b, background), brightness(a, background));
    EXPECT_GT(brightness(a, background), 0.05f) << "the background picture is drawn";

    // A preset file sets what it holds.
    VantrelAlgorithmicReverbAudioProcessor source;
    // setValue takes the normalised 0..1 value, so 0 is the bottom of the mix range.
    source.state.findParameter("mix")->setValue(0.0f);
    const auto preset = folder.getFile().getChildFile("Dry.tz5");
    ASSERT_TRUE(source.state.savePresetToFile(preset));
    // The preset is named relative to the folder, like the output pictures.
    ASSERT_EQ(run({ "--snapshot", "c.png", "--scale", "1", "--preset", "Dry.tz5" }), 0) << err.str();
    const auto c = picture("c.png");
    // c matches b on mix but a on bypass: the preset carries the mix it was saved with and leaves
    // bypass off.
    EXPECT_FLOAT_EQ(brightness(c, mixKnob), brightness(b, mixKnob));
    EXPECT_FLOAT_EQ(brightness(c, bypass), brightness(a, bypass));
}

namespace
{
// Decodes an embedded image from its bytes and size.
juce::Image asset(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, (size_t) size);
}

// Sum of absolute red, green and blue differences, from 0 to 765; alpha is ignored.
int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
           + std::abs(a.getBlue() - b.getBlue());
}

/** The pixel, opaque in both pictures, where `wanted` and `other` differ most. */
juce::Point<int> telltalePixel(const juce::Image& wanted, const juce::Image& other)
{
    // Only pixels opaque in both pictures count. The strict comparison keeps the first maximum in
    // row order, and (0, 0) is returned if no pixel qualifies.
    juce::Point<int> best;
    int bestDistance = -1;
    for (int y = 0; y < wanted.getHeight(); ++y)
        for (int x = 0; x < wanted.getWidth(); ++x)
        {
            const auto a = wanted.getPixelAt(x, y), b = other.getPixelAt(x, y);
            if (a.getAlpha() == 255 && b.getAlpha() == 255 && colourDistance(a, b) > bestDistance)
            {
                bestDistance = colourDistance(a, b);
                best = { x, y };
            }
        }
    return best;
}
} // namespace

// Each control draws its own picture: the knob strip it was given (main or early), the meter
// strip cut into frames side by side, and the rest face of the momentary preset-bar buttons.
// One telltale pixel per picture, where it differs most from the picture a wrong wiring draws.
TEST_F(SnapshotCommand, EachControlShowsItsOwnPicture)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    ASSERT_EQ(run({ "--snapshot", "face.png", "--scale", "1" }), 0) << err.str();
    const auto face = picture("face.png");
    ASSERT_EQ(face.getWidth(), PanelLayout::panelWidth);

    const auto mainStrip = asset(TZ5Assets::knob_main_png, TZ5Assets::knob_main_pngSize);
    const auto earlyStrip = asset(TZ5Assets::knob_early_png, TZ5Assets::knob_early_pngSize);
    const auto meterStrip = asset(TZ5Assets::meter_png, TZ5Assets::meter_pngSize);
    using namespace PanelLayout;
    // Knob frames are stacked vertically, so frame n starts at y = n × knobHeight.
    auto knobFrame = [](const juce::Image& strip, int frame)
    { return strip.getClippedImage({ 0, frame * knobHeight, knobWidth, knobHeight }); };
    // The meter read top to bottom instead: frame 0 would be the strip's first rows, stretched.
    const auto meterReadTheWrongWay =
        meterStrip.getClippedImage({ 0, 0, stripFrames * meterWidth, 3 }).rescaled(meterWidth, meterHeight);

    const struct
    {
        const char* what;
        Box control; // where it sits on the panel
        juce::Image wanted, wrong;
    } pictures[] = {
        { "size knob, main strip at frame 70", sizeKnob, knobFrame(mainStrip, 70), knobFrame(earlyStrip, 70) },
        { "early size knob, early strip at frame 31", earlySizeKnob, knobFrame(earlyStrip, 31), knobFrame(mainStrip, 31) },
        { "input meter, frames side by side", inputMeter, meterStrip.getClippedImage({ 0, 0, meterWidth, meterHeight }),
          meterReadTheWrongWay },
        { "previous, off face", previousButton, asset(TZ5Assets::prev_off_png, TZ5Assets::prev_off_pngSize),
          asset(TZ5Assets::prev_on_png, TZ5Assets::prev_on_pngSize) },
        { "next, off face", nextButton, asset(TZ5Assets::next_off_png, TZ5Assets::next_off_pngSize),
          asset(TZ5Assets::next_on_png, TZ5Assets::next_on_pngSize) },
        { "save, off face", saveButton, asset(TZ5Assets::save_off_png, TZ5Assets::save_off_pngSize),
          asset(TZ5Assets::save_on_png, TZ5Assets::save_on_pngSize) },
        { "init, off face", initButton, asset(TZ5Assets::init_off_png, TZ5Assets::init_off_pngSize),
          asset(TZ5Assets::init_on_png, TZ5Assets::init_on_pngSize) },
    };
    for (const auto& p : pictures)
    {
        const auto pixel = telltalePixel(p.wanted, p.wrong);
        // The telltale pixel is offset from the control's top-left corner on the full-size face.
        const auto shown = face.getPixelAt(p.control.x + pixel.x, p.control.y + pixel.y);
        const auto wanted = p.wanted.getPixelAt(pixel.x, pixel.y), wrong = p.wrong.getPixelAt(pixel.x, pixel.y);
        // A margin above 60 makes sure the two candidates really differ there. Without it, the
        // closeness check below would prove nothing.
        ASSERT_GT(colourDistance(wanted, wrong), 60) << p.what << ": the two pictures must tell apart";
        // Up to 12 of drift is allowed.
        EXPECT_LE(colourDistance(shown, wanted), 12) << p.what << " at " << pixel.toString();
    }
}

TEST_F(SnapshotCommand, RefusesBadArgumentsAndFilesWithoutWritingAnything)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    // Each case is a usage error: missing output name, scale outside the allowed range or not a
    // number, unknown parameter, "--set" without a value, unknown option, or "--help" where an
    // output name belongs.
    const juce::StringArray cases[] = {
        { "--snapshot" },
        { "--snapshot", "x.png", "--scale", "2" },
        { "--snapshot", "x.png", "--scale", "0.2" },
        { "--snapshot", "x.png", "--scale", "half" },
        { "--snapshot", "x.png", "--set", "loudness=3" },
        { "--snapshot", "x.png", "--set", "mix" },
        { "--snapshot", "x.png", "--block", "64" },
        { "--snapshot", "--help" },
    };
    for (const auto& arguments : cases)
    {
        EXPECT_EQ(run(arguments), 2) << arguments.joinIntoString(" ");
        EXPECT_FALSE(err.str().empty());
        EXPECT_FALSE(folder.getFile().getChildFile("x.png").exists()) << arguments.joinIntoString(" ");
    }
    // "--help" after "--snapshot" must not be taken as an output file name.
    EXPECT_FALSE(folder.getFile().getChildFile("--help").exists());

    // Files that cannot be read or written are file problems.
    ASSERT_TRUE(folder.getFile().getChildFile("taken.png").createDirectory());
    // A missing preset and an output path that is a directory are file problems, exit code 1. The
    // directory named taken.png must survive untouched.
    for (const juce::StringArray& arguments : { juce::StringArray { "--snapshot", "x.png", "--preset", "missing.tz5" },
                                               juce::StringArray { "--snapshot", "taken.png" } })
    {
        EXPECT_EQ(run(arguments), 1) << arguments.joinIntoString(" ");
        EXPECT_FALSE(err.str().empty());
        EXPECT_FALSE(folder.getFile().getChildFile("x.png").exists()) << arguments.joinIntoString(" ");
    }
    EXPECT_TRUE(folder.getFile().getChildFile("taken.png").isDirectory());
    // "--snapshot" is recognised anywhere in the arguments; arguments without it are left to the
    // tool's other modes.
    EXPECT_TRUE(isSnapshotRequest({ "--scale", "1", "--snapshot", "x.png" }));
    EXPECT_FALSE(isSnapshotRequest({ "in.wav", "-o", "out.wav" }));
}
