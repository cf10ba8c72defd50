// tz5-render --snapshot: the picture is the real editor, at the size a host opens it.

#include "framework/ui/ObloAudioProcessorEditor.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/Snapshot.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
struct SnapshotCommand : ::testing::Test
{
    SnapshotCommand()
    {
        VantrelAlgorithmicReverbAudioProcessor probe;
        sizeFile = vantrel::ObloAudioProcessorEditor::getSizeFile(probe.state);
        sizeFile.deleteFile();
    }
    ~SnapshotCommand() override { sizeFile.deleteFile(); }

    int run(juce::StringArray arguments)
    {
        out.str({});
        err.str({});
        return runSnapshotCommand(arguments, folder.getFile(), out, err);
    }

    juce::Image picture(const char* name) { return juce::ImageFileFormat::loadFrom(folder.getFile().getChildFile(name)); }

    /** Mean brightness of a region given in panel pixels at scale 1, in a picture of any scale. */
    static float brightness(const juce::Image& image, juce::Rectangle<int> panelArea)
    {
        const float s = (float) image.getWidth() / 1594.0f;
        const auto area = (panelArea.toFloat() * s).toNearestInt();
        double sum = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt(x, y).getBrightness();
        return (float) (sum / (area.getWidth() * area.getHeight()));
    }

    juce::TemporaryFile folder { juce::File(), juce::TemporaryFile::useHiddenFile };
    juce::File sizeFile;
    std::ostringstream out, err;
};
} // namespace

TEST_F(SnapshotCommand, OpensAtTheHostSizeOrTheGivenScale)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    ASSERT_EQ(run({ "--snapshot", "default.png" }), 0) << err.str();
    auto image = picture("default.png");
    EXPECT_EQ(image.getWidth(), 797);
    EXPECT_EQ(image.getHeight(), 330);
    EXPECT_NE(out.str().find("default.png (797 x 330)"), std::string::npos);

    ASSERT_EQ(run({ "--snapshot", "full.png", "--scale", "1" }), 0) << err.str();
    image = picture("full.png");
    EXPECT_EQ(image.getWidth(), 1594);
    EXPECT_EQ(image.getHeight(), 661);

    // A user who chose a size before: a new instance opens there, and so does the snapshot.
    sizeFile.getParentDirectory().createDirectory();
    sizeFile.replaceWithText("<GUISize scale=\"0.75\"/>");
    ASSERT_EQ(run({ "--snapshot=remembered.png" }), 0) << err.str();
    EXPECT_EQ(picture("remembered.png").getWidth(), 1195);
}

TEST_F(SnapshotCommand, ShowsTheParametersAndPresetItWasGiven)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    ASSERT_EQ(run({ "--snapshot", "a.png", "--scale", "1" }), 0) << err.str();
    ASSERT_EQ(run({ "--snapshot", "b.png", "--scale", "1", "--set", "bypass=on", "--set", "mix=0" }), 0) << err.str();
    const auto a = picture("a.png"), b = picture("b.png");

    const juce::Rectangle<int> bypass { 1242, 593, 132, 54 }, mixKnob { 1167, 107, 142, 133 },
        sizeKnob { 633, 107, 142, 133 }, background { 1080, 320, 200, 120 };
    EXPECT_GT(brightness(b, bypass), brightness(a, bypass) + 0.1f) << "the bypass face lights up";
    EXPECT_LT(brightness(b, mixKnob), brightness(a, mixKnob) - 0.01f) << "mix at 0 shows no arc";
    EXPECT_FLOAT_EQ(brightness(b, sizeKnob), brightness(a, sizeKnob));
    EXPECT_FLOAT_EQ(brightness(b, background), brightness(a, background));
    EXPECT_GT(brightness(a, background), 0.05f) << "the background picture is drawn";

    // A preset file sets what it holds.
    VantrelAlgorithmicReverbAudioProcessor source;
    source.state.findParameter("mix")->setValue(0.0f);
    const auto preset = folder.getFile().getChildFile("Dry.tz5");
    ASSERT_TRUE(source.state.savePresetToFile(preset));
    ASSERT_EQ(run({ "--snapshot", "c.png", "--scale", "1", "--preset", "Dry.tz5" }), 0) << err.str();
    const auto c = picture("c.png");
    EXPECT_FLOAT_EQ(brightness(c, mixKnob), brightness(b, mixKnob));
    EXPECT_FLOAT_EQ(brightness(c, bypass), brightness(a, bypass));
}

TEST_F(SnapshotCommand, RefusesBadArgumentsWithoutWritingAnything)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    const juce::StringArray cases[] = {
        { "--snapshot" },
        { "--snapshot", "x.png", "--scale", "2" },
        { "--snapshot", "x.png", "--scale", "0.2" },
        { "--snapshot", "x.png", "--scale", "half" },
        { "--snapshot", "x.png", "--set", "loudness=3" },
        { "--snapshot", "x.png", "--set", "mix" },
        { "--snapshot", "x.png", "--preset", "missing.tz5" },
        { "--snapshot", "x.png", "--block", "64" },
    };
    for (const auto& arguments : cases)
    {
        EXPECT_EQ(run(arguments), 2) << arguments.joinIntoString(" ");
        EXPECT_FALSE(err.str().empty());
        EXPECT_FALSE(folder.getFile().getChildFile("x.png").exists()) << arguments.joinIntoString(" ");
    }
    EXPECT_TRUE(isSnapshotRequest({ "--scale", "1", "--snapshot", "x.png" }));
    EXPECT_FALSE(isSnapshotRequest({ "in.wav", "-o", "out.wav" }));
}
