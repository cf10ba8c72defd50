// The framework editor's scaling and size memory, on a minimal processor with a plain main
// component, shown the way a plug-in host shows it: inside a host window on the (virtual) screen.

#include "framework/processor/ObloAudioProcessor.h"
#include "framework/ui/ObloAudioProcessorEditor.h"
#include "tests/support/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Full panel size in unscaled pixels, given to setBaseSize; the other sizes are truncated
// fractions of it, e.g. 661 / 2 = 330.5 gives 330 and 1594 / 3 = 531.33 gives 531.
constexpr int baseW = 1594, baseH = 661;
// The editor at half size (a fresh instance's) and at its smallest, one third.
constexpr int halfW = 797, halfH = 330;
constexpr int smallestW = 531, smallestH = 220;

class ShellEditor : public vantrel::ObloAudioProcessorEditor
{
public:
    // The tests read these back through getMainComponent() and getResizer(): a plain component
    // kept at base size, plus a corner handle.
    explicit ShellEditor(vantrel::ObloAudioProcessor& p) : ObloAudioProcessorEditor(p)
    {
        mainComponent = std::make_unique<juce::Component>();
        addAndMakeVisible(*mainComponent);
        mainComponent->setSize(baseW, baseH);
        // The editor is passed both as the component to resize and as the bounds constrainer, so
        // its own limits and aspect ratio apply while the corner is dragged.
        resizer = std::make_unique<juce::ResizableCornerComponent>(this, this);
        addAndMakeVisible(*resizer);
        // The editor also receives the handle's mouse events; the double-click test depends on the
        // handle reaching the editor, while clicks on the panel do not reset the size.
        resizer->addMouseListener(this, false);
        setBaseSize(baseW, baseH);
    }
};

// A processor with no audio work. It creates a product folder inside the state's maker folder and
// sets it on the state before any editor reads or writes its size.
class ShellProcessor : public vantrel::ObloAudioProcessor
{
public:
    ShellProcessor()
    {
        const auto folder = state.makerFolder.getChildFile("TZ5 Reverb");
        folder.createDirectory();
        state.setProductFolder(folder);
    }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using vantrel::ObloAudioProcessor::processBlock;
    // Declaring this float overload would hide the base class's other processBlock overloads; the
    // using-declaration above brings them back into scope.
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return new ShellEditor(*this); }
};

// The dynamic_cast to a reference throws std::bad_cast if the host window holds some other editor
// type.
vantrel::ObloAudioProcessorEditor& shellOf(tz5test::HostWindow& window)
{
    return dynamic_cast<vantrel::ObloAudioProcessorEditor&>(*window.editor);
}

struct EditorShell : ::testing::Test
{
    // The fixture deletes the size file both before and after each test, so every test starts with
    // no stored size and leaves none for the next. The processor member already exists when this
    // body runs.
    EditorShell() { sizeFile().deleteFile(); }
    ~EditorShell() override { sizeFile().deleteFile(); }

    juce::File sizeFile() const { return vantrel::ObloAudioProcessorEditor::getSizeFile(processor.state); }
    // The tests expect this state value to follow the editor: 1.0 before any editor opens, then
    // editor width divided by baseW.
    double uiRatio() const { return processor.state.getNamedValue(vantrel::PluginState::uiRatio.toString())(); }

    static void expectSize(juce::Component& c, int w, int h)
    {
        EXPECT_EQ(c.getWidth(), w);
        EXPECT_EQ(c.getHeight(), h);
    }

    /** Drags the corner handle of a shown editor by (dx, dy) and releases it. */
    static void dragHandle(tz5test::HostWindow& window, tz5test::DesktopMouse& mouse, float dx, float dy)
    {
        auto& editor = *window.editor;
        // The grip is 8 px in from the bottom-right corner, inside the 20 x 20 resizer at (w-20,
        // h-20). The drag moves there in 12 steps.
        const juce::Point<float> grip((float) editor.getWidth() - 8.0f, (float) editor.getHeight() - 8.0f);
        mouse.dragFromTo(grip, grip.translated(dx, dy), 12);
    }

    ShellProcessor processor;
};
} // namespace

TEST_F(EditorShell, FreshInstanceOpensAtHalfSizeWithUiRatioHalf)
{
    EXPECT_DOUBLE_EQ(uiRatio(), 1.0) << "before any editor";
    tz5test::HostWindow window(processor);
    auto& editor = shellOf(window);

    expectSize(editor, halfW, halfH);
    EXPECT_DOUBLE_EQ(editor.getScale(), 0.5);
    EXPECT_DOUBLE_EQ(uiRatio(), 0.5);
    EXPECT_EQ(editor.getMainComponent()->getBounds(), juce::Rectangle<int>(0, 0, baseW, baseH));
    // 661 × 0.5 = 330.5, so the transformed panel reaches row 331 while the editor is 330 tall. It
    // covers the editor with no gap.
    EXPECT_EQ(editor.getMainComponent()->getBoundsInParent(), juce::Rectangle<int>(0, 0, halfW, 331))
        << "the scaled panel covers the editor";
    EXPECT_EQ(editor.getResizer()->getBounds(), juce::Rectangle<int>(halfW - 20, halfH - 20, 20, 20));
    // Opening alone leaves the host-stored width at 0 and writes no file. A size is stored only on
    // release of a drag or on a reset.
    EXPECT_EQ(processor.editorWidth.load(), 0) << "opening stores nothing";
    EXPECT_FALSE(sizeFile().exists()) << "opening writes nothing";
}

TEST_F(EditorShell, CornerDragHoldsLimitsAndAspectAndStoresTheSizeOnRelease)
{
    tz5test::HostWindow window(processor);
    tz5test::DesktopMouse mouse(window);
    auto& editor = shellOf(window);

    // Drags of 3000 px past either limit clamp to the full size or the smallest size.
    dragHandle(window, mouse, 3000.0f, 3000.0f);
    expectSize(editor, baseW, baseH);
    expectSize(window, baseW, baseH);
    EXPECT_DOUBLE_EQ(editor.getScale(), 1.0);
    EXPECT_DOUBLE_EQ(uiRatio(), 1.0);
    EXPECT_EQ(processor.editorWidth.load(), baseW);
    EXPECT_EQ(processor.editorHeight.load(), baseH);
    auto xml = juce::XmlDocument::parse(sizeFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("GUISize"));
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("scale"), 1.0);
    EXPECT_TRUE(sizeFile().loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GUISize scale="));

    dragHandle(window, mouse, -3000.0f, -3000.0f);
    expectSize(editor, smallestW, smallestH);
    // Near rather than equal: the width is an integer first, so the scale is 531 / 1594 ≈ 0.33312,
    // not exactly 1/3.
    EXPECT_NEAR(editor.getScale(), (double) smallestW / baseW, 1e-6);
    EXPECT_EQ(processor.editorWidth.load(), smallestW);

    // Free drags in every direction keep the aspect ratio within a pixel.
    for (auto [dx, dy] : { std::pair { 300.0f, 10.0f }, { 20.0f, 200.0f }, { 180.0f, -40.0f }, { -90.0f, 60.0f } })
    {
        dragHandle(window, mouse, dx, dy);
        const double w = editor.getWidth(), h = editor.getHeight();
        // Height stays within a pixel of w × 661 / 1594; for example w = 1000 gives about 414.7.
        EXPECT_NEAR(h, w * baseH / baseW, 1.0) << w << " x " << h;
        EXPECT_GE(w, smallestW);
        EXPECT_LE(w, baseW);
        EXPECT_NEAR(uiRatio(), w / baseW, 1e-6);
        EXPECT_NEAR(editor.getMainComponent()->getTransform().mat00, w / baseW, 1e-6) << "panel scaled with the window";
        EXPECT_EQ(editor.getResizer()->getBounds(), juce::Rectangle<int>((int) w - 20, (int) h - 20, 20, 20));
        EXPECT_EQ(processor.editorWidth.load(), (int) w);
        EXPECT_NEAR(juce::XmlDocument::parse(sizeFile())->getDoubleAttribute("scale"), w / baseW, 1e-6);
    }
}

TEST_F(EditorShell, SecondInstanceOpensAtTheStoredSizeButEachInstanceKeepsItsOwn)
{
    {
        tz5test::HostWindow window(processor);
        tz5test::DesktopMouse mouse(window);
        // Releasing at full size stores 1594 in this processor and scale 1 in the shared file.
        dragHandle(window, mouse, 3000.0f, 3000.0f);
    }

    ShellProcessor second;
    {
        tz5test::HostWindow window(second);
        // The second instance has no stored width of its own, so it opens at the file's scale 1.
        expectSize(shellOf(window), baseW, baseH);
        EXPECT_DOUBLE_EQ(second.state.getNamedValue(vantrel::PluginState::uiRatio.toString())(), 1.0);

        // The second instance now chooses a smaller size and writes it to the file...
        tz5test::DesktopMouse mouse(window);
        dragHandle(window, mouse, -400.0f, -400.0f);
    }
    const double secondScale = juce::XmlDocument::parse(sizeFile())->getDoubleAttribute("scale");
    EXPECT_LT(secondScale, 1.0);

    // ...but the first instance reopens at its own last size.
    tz5test::HostWindow reopened(processor);
    // The first processor's stored editorWidth is used here, not the file that the second instance
    // overwrote.
    expectSize(shellOf(reopened), baseW, baseH);

    // A third instance that never resized reads the file at every opening.
    ShellProcessor third;
    tz5test::HostWindow fresh(third);
    // The expected width truncates baseW × secondScale, the same way the 0.75 case gives 1195.
    EXPECT_EQ(shellOf(fresh).getWidth(), (int) (baseW * secondScale));
}

TEST_F(EditorShell, DoubleClickOnTheHandleResetsToHalfSizeButNotElsewhere)
{
    tz5test::HostWindow window(processor);
    tz5test::DesktopMouse mouse(window);
    auto& editor = shellOf(window);
    dragHandle(window, mouse, 3000.0f, 3000.0f);
    ASSERT_EQ(editor.getWidth(), baseW);

    mouse.doubleClick({ 700.0f, 300.0f }); // the panel
    expectSize(editor, baseW, baseH);

    // (1584, 651) is 10 px inside the bottom-right corner, inside the 20 x 20 handle of the
    // full-size editor.
    mouse.doubleClick({ 1584.0f, 651.0f }); // the handle
    expectSize(editor, halfW, halfH);
    expectSize(window, halfW, halfH);
    EXPECT_DOUBLE_EQ(editor.getScale(), 0.5);
    EXPECT_DOUBLE_EQ(uiRatio(), 0.5);
    EXPECT_EQ(processor.editorWidth.load(), halfW);
    EXPECT_EQ(processor.editorHeight.load(), halfH);
    // A reset rewrites the file with exactly scale 0.5, including the XML header and the CRLF line
    // ends checked after the first drag.
    EXPECT_EQ(sizeFile().loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GUISize scale=\"0.5\"/>\r\n");
}

TEST_F(EditorShell, StoredSizeFromTheHostWinsOverTheFile)
{
    sizeFile().replaceWithText("<GUISize scale=\"1\"/>");
    processor.editorWidth = 1062;
    processor.editorHeight = 440;
    tz5test::HostWindow window(processor);
    expectSize(shellOf(window), 1062, 440);
    // 1062 / 1594 ≈ 0.6662 is computed in float to match the expected value's rounding exactly.
    EXPECT_DOUBLE_EQ(shellOf(window).getScale(), (double) (1062.0f / (float) baseW));
    EXPECT_DOUBLE_EQ(uiRatio(), (double) (1062.0f / (float) baseW));
}

TEST_F(EditorShell, SizeFileContentsGiveASafeOpeningSize)
{
    struct Case
    {
        const char* text;
        int width, height;
    };
    // Missing, unreadable or attribute-less files, and nan, give half size. 0.75 gives 1594 × 0.75
    // = 1195.5 → 1195 and 661 × 0.75 = 495.75 → 495, and the root tag name is not checked. Values
    // above 1, including 1e308, clamp to full size. Zero, negative and non-numeric values end at
    // the smallest size.
    const Case cases[] = {
        { "", halfW, halfH },
        { "not xml at all", halfW, halfH },
        { "<GUISize/>", halfW, halfH },
        { "<GUISize scale=\"0.75\"/>", 1195, 495 },
        { "<OtherRoot scale=\"0.75\"/>", 1195, 495 },
        { "<GUISize scale=\"1\"/>", baseW, baseH },
        { "<GUISize scale=\"7.5\"/>", baseW, baseH },
        { "<GUISize scale=\"0\"/>", smallestW, smallestH },
        { "<GUISize scale=\"-2\"/>", smallestW, smallestH },
        { "<GUISize scale=\"abc\"/>", smallestW, smallestH },
        { "<GUISize scale=\"1e308\"/>", baseW, baseH },
        { "<GUISize scale=\"nan\"/>", halfW, halfH },
    };
    for (const auto& c : cases)
    {
        sizeFile().replaceWithText(c.text);
        ShellProcessor instance;
        tz5test::HostWindow window(instance);
        EXPECT_EQ(shellOf(window).getWidth(), c.width) << c.text;
        EXPECT_EQ(shellOf(window).getHeight(), c.height) << c.text;
        // The tolerance is 1e-3 because the width is an integer, so width / baseW only
        // approximates the stored ratio.
        EXPECT_NEAR(instance.state.getNamedValue(vantrel::PluginState::uiRatio.toString())(), (double) c.width / baseW,
                    1e-3)
            << c.text;
    }

    // A host chunk with nonsense sizes, or a size of another aspect, does not make an unusable
    // or distorted window either.
    for (auto [w, h] : { std::pair { 5, 5 }, { 100000, baseH }, { 800, -3 }, { 510, 300 } })
    {
        // These stand in as sizes from a host chunk: tiny, huge, negative or of another aspect.
        // Each must still open within the limits and within 0.01 of the base aspect.
        processor.editorWidth = w;
        processor.editorHeight = h;
        tz5test::HostWindow window(processor);
        const auto& shell = shellOf(window);
        EXPECT_GE(shell.getWidth(), smallestW) << w << " x " << h;
        EXPECT_LE(shell.getWidth(), baseW) << w << " x " << h;
        EXPECT_GE(shell.getHeight(), smallestH) << w << " x " << h;
        EXPECT_LE(shell.getHeight(), baseH) << w << " x " << h;
        EXPECT_NEAR((double) shell.getWidth() / shell.getHeight(), (double) baseW / baseH, 0.01) << w << " x " << h;
    }
}
