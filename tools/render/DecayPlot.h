#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// A picture of a render for a person to look at: the waveform on top, its decay envelope in dB
// below, with the end of the input marked so the reverb's tail stands out.

/** The colours this plot and the decay analysis plot share. */
namespace plotColours
{
inline const juce::Colour background { 0xff15181c };
inline const juce::Colour grid { 0xff2c323a };
inline const juce::Colour label { 0xffb8c0c8 }; ///< text
} // namespace plotColours

/** Envelope of the loudest channel in dBFS: one value per `hopSeconds`, each the peak over that
    hop, floored at `floorDb`. */
std::vector<float> decayEnvelopeDb(const juce::AudioBuffer<float>& audio, double sampleRate, double hopSeconds,
                                   float floorDb = -120.0f);

/** Seconds from `fromSample` until the envelope stays 60 dB below its level there; negative when
    it never gets that far. */
double decayTimeTo60Db(const juce::AudioBuffer<float>& audio, double sampleRate, int fromSample);

/** Vertical lines with second labels under `area`, for a time axis of `seconds`. */
void drawTimeGrid(juce::Graphics& g, juce::Rectangle<float> area, double seconds);

/** Draws the picture. `inputLength` marks where the input ended (0: no mark). */
juce::Image drawDecayPlot(const juce::AudioBuffer<float>& audio, double sampleRate, int inputLength,
                          const juce::String& title, int width = 1200, int height = 700);
