#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace vantrel
{
class ObloAudioProcessor;
class PluginState;

/**
    The framework's editor: hosts one main component designed at a fixed base size and shows it
    uniformly scaled. A corner handle resizes the window at the base aspect ratio between one
    third of the base size (or a larger smallest size the product sets) and the full base size;
    a double-click on the handle returns to half size. The size is remembered per instance (the
    processor's editorWidth/editorHeight, saved in the host's project) and per user
    ("GUISize.txt" in the product folder, for new instances).
    The current scale is published as the plugin state's named value "uiRatio".

    The editor is its own size constrainer. Message thread only.
*/
class ObloAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::ComponentBoundsConstrainer
{
public:
    /** Name of the per-user size file in the product folder. */
    static constexpr const char* sizeFileName = "GUISize.txt";

    explicit ObloAudioProcessorEditor(ObloAudioProcessor& processor);
    ~ObloAudioProcessorEditor() override;

    /** Fixes the main component's size at scale 1, the resize limits (smallestScale of it,
        a third unless the product's printed text needs more, to all of it, same aspect) and the
        opening size: the processor's stored size, else the scale in "GUISize.txt", else half
        size. Call once, after mainComponent and resizer exist. */
    void setBaseSize(int width, int height, double smallestScale = 1.0 / 3.0);

    /** Applies a new editor size (corner drags and the reset); updates scale and "uiRatio". */
    void applyBoundsToComponent(juce::Component&, juce::Rectangle<int> bounds) override;

    /** Stores the size in the processor and in "GUISize.txt" (after a drag and after a reset). */
    void resizeEnd() override;

    /** A double-click on the corner handle resets to half the base size; others are ignored. */
    void mouseDoubleClick(const juce::MouseEvent&) override;

    /** Keeps the main component at its base bounds (the transform scales it) and the handle in
        the bottom-right corner. */
    void resized() override;

    /** Editor width divided by the base width. */
    double getScale() const noexcept { return scale; }
    juce::Component* getMainComponent() const noexcept { return mainComponent.get(); }
    juce::ResizableCornerComponent* getResizer() const noexcept { return resizer.get(); }

    /** "GUISize.txt" in the state's product folder. */
    static juce::File getSizeFile(const PluginState& state);

protected:
    /** Publishes the scale as "uiRatio" and scales the main component by it. */
    void applyScale();
    /** The scale in the size file, or none when the file is absent or not XML. */
    std::optional<double> readScaleFromFile() const;

    /** The rectangle most recently applied through the constrainer. */
    juce::Rectangle<int> lastBounds;
    /** The hosted panel, owned; deleted after the handle. */
    std::unique_ptr<juce::Component> mainComponent;
    /** Source of the plugin state and the stored editor size. */
    ObloAudioProcessor& obloProcessor;
    int baseWidth = 400;
    int baseHeight = 200;
    double scale = 0.5;
    /** The 20 x 20 corner handle. */
    std::unique_ptr<juce::ResizableCornerComponent> resizer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ObloAudioProcessorEditor)
};
} // namespace vantrel
