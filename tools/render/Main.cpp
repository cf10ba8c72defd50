#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>

// Offline renderer: runs audio through the plug-in's processor exactly as a host would.
namespace
{
juce::AudioBuffer<float> makeDemoSignal(double sampleRate)
{
    const int length = (int) (sampleRate * 1.5);
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    juce::Random random(1234);
    for (int i = 0; i < (int) (sampleRate * 0.01); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample(ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return buffer;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File output(argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[2])
                                     : juce::File::getCurrentWorkingDirectory().getChildFile("tz5-demo.wav"));
    const double sampleRate = 44100.0;
    auto audio = makeDemoSignal(sampleRate);

    VantrelAlgorithmicReverbAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, sampleRate, 512);
    processor.prepareToPlay(sampleRate, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        const int n = juce::jmin(512, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock(block, midi);
    }

    output.deleteFile();
    std::unique_ptr<juce::OutputStream> stream(output.createOutputStream());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 2, 32, {}, 0));
    if (writer == nullptr)
    {
        std::cerr << "tz5-render: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    stream.release();
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    std::cout << "wrote " << output.getFullPathName() << "\n";
    return 0;
}
