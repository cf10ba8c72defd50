/*
 * Builds the reverb's editor around the main panel. It adopts the state's look and feel, places
 * the panel and a resize corner, and sets the base size from the panel at the smallest scale. It
 * turns the processor meter's linear levels into decibels for the panel's two meters.
 */
#include "product/VantrelAlgorithmicReverbAudioProcessorEditor.h"

#include "product/MainUI.h"
#include "product/PanelLayout.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include <cmath>

VantrelAlgorithmicReverbAudioProcessorEditor::VantrelAlgorithmicReverbAudioProcessorEditor(
    VantrelAlgorithmicReverbAudioProcessor& p)
    : ObloAudioProcessorEditor(p), reverb(&p)
{
    auto& state = p.state;
    if (&getLookAndFeel() != &state.getLookAndFeel())
        setLookAndFeel(&state.getLookAndFeel());

    auto ui = std::make_unique<MainUI>(state, p.compareSlots);
    // The raw pointer keeps the panel's meters reachable after ownership moves to mainComponent.
    panel = ui.get();
    mainComponent = std::move(ui);
    addAndMakeVisible(*mainComponent);

    resizer = std::make_unique<juce::ResizableCornerComponent>(this, this);
    addAndMakeVisible(*resizer);
    resizer->addMouseListener(this, false);

    setBaseSize(panel->getWidth(), panel->getHeight(), PanelLayout::smallestScale);

    if (reverb->meter != nullptr)
        reverb->meter->addListener(this);
}

VantrelAlgorithmicReverbAudioProcessorEditor::~VantrelAlgorithmicReverbAudioProcessorEditor()
{
    // Removal mirrors the constructor's registration under the same null check, so the meter drops
    // this listener before the editor is destroyed.
    if (reverb->meter != nullptr)
        reverb->meter->removeListener(this);
}

void VantrelAlgorithmicReverbAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff000000));
}

double VantrelAlgorithmicReverbAudioProcessorEditor::toDecibels(float level)
{
    return vantrel::LevelMeter::toDecibels((double) level);
}

void VantrelAlgorithmicReverbAudioProcessorEditor::levelsChanged(float input, float output)
{
    // The meters' range (PanelLayout) clamps: silence shows the empty frame, overs the full one.
    panel->inputMeter.setValue(toDecibels(input), juce::dontSendNotification);
    panel->outputMeter.setValue(toDecibels(output), juce::dontSendNotification);
}
