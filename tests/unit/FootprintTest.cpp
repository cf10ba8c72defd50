#include <gtest/gtest.h>

#include "product/PanelTypeface.h"
#include "product/TZ5LookNFeel.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/support/EditorTestSupport.h"

// What an instance costs before anyone looks at it: a host may load dozens and open none of their
// editors. Until an editor or a listener needs one, an instance runs no timer (so JUCE starts no
// timer thread for it) and builds no typeface; the panel's typefaces, once built, are shared.
TEST(Footprint, NoTimerAndNoTypefaceUntilAnEditorNeedsThem)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    const auto& typeface = dynamic_cast<TZ5LookNFeel&>(processor.state.getLookAndFeel()).getTypeface();
    auto expectNothingStarted = [&](const char* after) {
        EXPECT_FALSE(processor.state.isRefreshing()) << after;
        EXPECT_FALSE(processor.state.tempo.isTimerRunning()) << after;
        EXPECT_FALSE(processor.meter->isTimerRunning()) << after;
        EXPECT_FALSE(typeface.holdsTypefaces()) << after;
    };
    expectNothingStarted("construction");

    // What a host does with an instance it never shows.
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost(0.3f);
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    tz5test::pumpMessages();
    expectNothingStarted("audio, automation and a restore");

    {
        tz5test::HostWindow window(processor);
        tz5test::paintToImage(*window.editor);
        EXPECT_TRUE(processor.state.isRefreshing()) << "bound controls follow the values";
        EXPECT_TRUE(processor.meter->isTimerRunning()) << "the editor shows the levels";
        EXPECT_TRUE(typeface.holdsTypefaces()) << "painted with the panel's typeface";
    }
    EXPECT_FALSE(processor.meter->isTimerRunning()) << "the meter stops with its last listener";
}

TEST(Footprint, ThePanelTypefacesAreBuiltOnceAndShared)
{
    const PanelTypeface first, second;
    ASSERT_TRUE(first.isCompiledIn());
    EXPECT_EQ(first.font(20.0f).getTypefacePtr(), second.font(30.0f).getTypefacePtr());
    EXPECT_EQ(first.font(20.0f, true).getTypefacePtr(), second.font(12.0f, true).getTypefacePtr());
    EXPECT_NE(first.font(20.0f, true).getTypefacePtr(), first.font(20.0f).getTypefacePtr());
}
