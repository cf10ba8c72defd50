#pragma once

// A small processor with two parameters and its own product folder under the temporary HOME,
// plus helpers to lay out preset libraries on disk, shared by the preset and settings tests.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <initializer_list>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>

#include "framework/processor/ObloAudioProcessor.h"

namespace presettest
{

class TestProcessor : public vantrel::ObloAudioProcessor
{
public:
    static constexpr const char* productName = "TZ5 Preset Test";

    TestProcessor()
    {
        state.productName = productName;
        state.setProductFolder(state.makerFolder.getChildFile(productName));
        state.setPresetLocation(state.getProductFolder().getChildFile("Presets"), "tz5");
        state.registerParameter(new vantrel::ObloAudioParameter("size", "Size", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f));
        state.registerParameter(new vantrel::ObloAudioParameter("mix", "Mix", 0.3f, 0.0f, 1.0f, 0.0f, 1.0f));
    }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using vantrel::ObloAudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    float size() const { return state.findParameter("size")->getValue(); }
    float mix() const { return state.findParameter("mix")->getValue(); }
};

inline juce::File productFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Vantrel Audio")
        .getChildFile(TestProcessor::productName);
}

inline juce::File presetFolder() { return productFolder().getChildFile("Presets"); }

/** The text of a preset file whose "size" is `size`, written as another program would. */
inline juce::String presetText(double size, const juce::String& storedName = "Stored")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PluginState preset=\"" + storedName
           + "\" bank=\"StoredBank\" PresetVersion=\"1\" size=\"" + juce::String(size) + "\" mix=\"0.5\"/>\r\n";
}

/** Writes a preset file (creating its folders) and returns it. */
inline juce::File writePreset(const juce::String& relativePath, double size)
{
    const auto file = presetFolder().getChildFile(relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithText(presetText(size));
    return file;
}

/** Several presets: relative path and size of each. */
inline void writePresets(std::initializer_list<std::pair<const char*, double>> presets)
{
    for (const auto& [relativePath, size] : presets)
        writePreset(relativePath, size);
}

inline juce::StringArray relativePaths(const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add(f.getRelativePathFrom(presetFolder()));
    return paths;
}

/** Each test starts with an empty product folder of its own. */
class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { productFolder().deleteRecursively(); }
    void TearDown() override { productFolder().deleteRecursively(); }
};

/** Files may grow to at most `bytes` while this lives: a full disk that root cannot get around.
    Writes beyond it are cut short rather than raising SIGXFSZ. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler)(int) = SIG_DFL;
};

inline ino_t inodeOf(const juce::File& file)
{
    struct stat info {};
    stat(file.getFullPathName().toRawUTF8(), &info);
    return info.st_ino;
}

/** Files in `folder` other than the ones named, e.g. leftover temporary files. */
inline juce::StringArray strayFilesIn(const juce::File& folder, const juce::StringArray& expected)
{
    juce::StringArray stray;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*"))
        if (! expected.contains(f.getFileName()))
            stray.add(f.getFileName());
    return stray;
}

} // namespace presettest
