/*
 * The entry point the plug-in wrappers call; each call returns a new processor.
 */
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantrelAlgorithmicReverbAudioProcessor();
}
