// The reverb's own processor with the preset library: its construction sets up the library and
// reads the settings file, and tz5-render's --preset loads a file exactly as the editor does.

#include <gtest/gtest.h>

#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tests/support/ReverbUserFolder.h"
#include "tools/render/ParameterSettings.h"

using tz5test::reverbFolder;

// Deleting the user folder first means the checks below show that construction itself creates the
// Presets folder and Settings.txt, and that neither is left over from an earlier run.
TEST(PresetProduct, ConstructionCreatesTheLibraryAndTheSettingsFile)
{
    reverbFolder().deleteRecursively();
    VantrelAlgorithmicReverbAudioProcessor processor;
    EXPECT_EQ(processor.state.presetFolder, reverbFolder().getChildFile("Presets"));
    EXPECT_TRUE(processor.state.presetFolder.isDirectory());
    EXPECT_EQ(processor.state.presetExtension, "tz5");
    EXPECT_TRUE(reverbFolder().getChildFile("Settings.txt").existsAsFile());
}

TEST(PresetProduct, RendererPresetOptionLoadsLikeTheEditor)
{
    // The file sits in a subfolder of the library, so the folder name "Halls" becomes the bank
    // name and the file name "Long Tail" becomes the preset name.
    const auto file = reverbFolder().getChildFile("Presets/Halls/Long Tail.tz5");
    {
        VantrelAlgorithmicReverbAudioProcessor author;
        author.state.findParameter("size")->setValue(0.9f);
        // The name stored in the file differs from the file name, yet the renderer must report
        // "Long Tail", so the name comes from the file's path.
        author.state.presetName = "Stored Name";
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(author.state.savePresetToFile(file));
    }

    VantrelAlgorithmicReverbAudioProcessor viaRenderer, viaEditor;
    juce::String error;
    ASSERT_TRUE(applyPresetFile(viaRenderer, file, error)) << error;
    ASSERT_TRUE(viaEditor.state.loadPresetFile(file));
    EXPECT_EQ(viaRenderer.state.presetName, "Long Tail");
    EXPECT_EQ(viaRenderer.state.bankName, "Halls");
    EXPECT_EQ(viaRenderer.state.currentPresetFile, viaEditor.state.currentPresetFile);
    // Each parameter must hold exactly the same value after either way of loading.
    for (int i = 0; i < viaEditor.state.parameters.size(); ++i)
        EXPECT_EQ(viaRenderer.state.parameters[i]->getValue(), viaEditor.state.parameters[i]->getValue()) << i;

    const auto other = file.getSiblingFile("Other.tz5");
    // This XML is well formed but its root is not a preset. It must be refused with an error, and
    // the preset name already loaded must stay as it was.
    other.replaceWithText("<Settings SkinName=\"x\"/>");
    EXPECT_FALSE(applyPresetFile(viaRenderer, other, error));
    EXPECT_TRUE(error.contains("root element is not a preset")) << error;
    EXPECT_EQ(viaRenderer.state.presetName, "Long Tail");
}
