#include "framework/ui/ObloAudioProcessorEditor.h"

#include "framework/processor/ObloAudioProcessor.h"
#include "framework/state/StateFiles.h"

#include <cmath>

namespace vantrel
{
namespace
{
constexpr int handleSize = 20;
const juce::Identifier sizeElementName { "GUISize" };
const juce::Identifier scaleAttribute { "scale" };
} // namespace

ObloAudioProcessorEditor::ObloAudioProcessorEditor(ObloAudioProcessor& p)
    : juce::AudioProcessorEditor(p), obloProcessor(p)
{
}

ObloAudioProcessorEditor::~ObloAudioProcessorEditor()
{
    resizer.reset();
    mainComponent.reset();
}

juce::File ObloAudioProcessorEditor::getSizeFile(const PluginState& state)
{
    return state.getProductFolder().getChildFile(sizeFileName);
}

std::optional<double> ObloAudioProcessorEditor::readScaleFromFile() const
{
    const auto file = getSizeFile(obloProcessor.state);
    if (! file.existsAsFile())
        return std::nullopt;

    // Any root element will do; only the attribute matters.
    juce::String problem;
    const auto xml = StateFiles::readXml(file, problem);
    if (xml == nullptr)
        return std::nullopt;
    return xml->getDoubleAttribute(scaleAttribute, scale);
}

void ObloAudioProcessorEditor::setBaseSize(int width, int height, double smallestScale)
{
    baseWidth = width;
    baseHeight = height;

    const double ratio = (double) ((float) width / (float) height);
    setFixedAspectRatio(ratio > 0.0 ? ratio : 0.0);
    // Rounded down, with a little room so that a scale of 1/3 gives width / 3.
    const auto smallest = [smallestScale](int size) { return (int) (size * smallestScale + 1.0e-9); };
    setSizeLimits(smallest(width), smallest(height), width, height);

    int openWidth = 0, openHeight = 0;
    if (obloProcessor.editorWidth.load() >= 1)
    {
        openWidth = obloProcessor.editorWidth.load();
        openHeight = obloProcessor.editorHeight.load();
        scale = (double) ((float) openWidth / (float) baseWidth);
    }
    else if (const auto fileScale = readScaleFromFile())
    {
        scale = *fileScale;
        openWidth = (int) (baseWidth * scale);
        openHeight = (int) (baseHeight * scale);
    }
    else
    {
        scale = 0.5;
        openWidth = baseWidth / 2;
        openHeight = baseHeight / 2;
    }

    // A size that did not come from a drag (a hand-edited file, a foreign chunk) can be anything;
    // outside the drag limits it is brought back to the nearest allowed size of the same aspect.
    if (! std::isfinite(scale) || openWidth < getMinimumWidth() || openWidth > getMaximumWidth()
        || openHeight < getMinimumHeight() || openHeight > getMaximumHeight())
    {
        scale = std::isfinite(scale) ? juce::jlimit(smallestScale, 1.0, scale) : 0.5;
        openWidth = juce::jlimit(getMinimumWidth(), getMaximumWidth(), (int) (baseWidth * scale));
        openHeight = juce::jlimit(getMinimumHeight(), getMaximumHeight(), (int) (baseHeight * scale));
        scale = (double) ((float) openWidth / (float) baseWidth);
    }

    applyScale();
    setBounds(getX(), getY(), openWidth, openHeight);
}

void ObloAudioProcessorEditor::applyScale()
{
    const double current = scale;
    obloProcessor.state.setNamedValue(PluginState::uiRatio.toString(), [current] { return current; });
    if (mainComponent != nullptr)
        mainComponent->setTransform(juce::AffineTransform::scale((float) scale));
}

void ObloAudioProcessorEditor::resized()
{
    if (mainComponent != nullptr)
        mainComponent->setBounds(0, 0, baseWidth, baseHeight);
    if (resizer != nullptr)
        resizer->setBounds(getWidth() - handleSize, getHeight() - handleSize, handleSize, handleSize);
}

void ObloAudioProcessorEditor::applyBoundsToComponent(juce::Component&, juce::Rectangle<int> bounds)
{
    setBounds(bounds);
    lastBounds = bounds;
    scale = (double) ((float) bounds.getWidth() / (float) baseWidth);
    applyScale();
}

void ObloAudioProcessorEditor::resizeEnd()
{
    obloProcessor.editorWidth = getWidth();
    obloProcessor.editorHeight = getHeight();

    juce::XmlElement size(sizeElementName);
    size.setAttribute(scaleAttribute, scale);
    // Written to a temporary file and renamed: a failed write leaves the previous file intact.
    // The product folder normally exists already (the preset library lives in it).
    const auto file = getSizeFile(obloProcessor.state);
    file.getParentDirectory().createDirectory();
    size.writeTo(file);
}

void ObloAudioProcessorEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (resizer == nullptr || e.eventComponent != resizer.get())
        return;
    applyBoundsToComponent(*this, { 0, 0, baseWidth / 2, baseHeight / 2 });
    resizeEnd();
}
} // namespace vantrel
