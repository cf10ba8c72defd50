#pragma once

// What the host-level tests share: the bundles under test, the parameters a host must see, and
// a fixture that loads the built plug-in through JUCE's hosting classes as a DAW does.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tz5host
{
inline const juce::String pluginName = JucePlugin_Name;
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* textAtStart;
};

// Host order, as automation lanes and saved projects refer to it.
inline const std::array<ExpectedParameter, 10> expectedParameters { {
    { "bypass", "Bypass", "Off" },
    { "predelay", "PreDelay", "10.0 ms" },
    { "size", "Size", "55.6%" },
    { "earlySize", "Early Size", "25.0%" },
    { "earlyLevel", "Early Level", "6.7%" },
    { "band", "Bandwidth", "12000.00 hz" },
    { "damp", "Damping", "9500.00 hz" },
    { "width", "Stereo Width", "100.0%" },
    { "mix", "Dry/Wet", "70/30" },
    { "mod", "Modulation", "0.0%" },
} };

// The bundles under test: this build's, unless the environment names others by path (the
// package check runs these tests on the bundles unpacked from the Debian package).
inline juce::String bundlePath(const char* environmentVariable, const char* builtBundle)
{
    return juce::SystemStats::getEnvironmentVariable(environmentVariable, builtBundle);
}

inline juce::String vst3Bundle() { return bundlePath("TZ5_VST3_BUNDLE", TZ5_VST3_BUNDLE); }
inline juce::String lv2Bundle() { return bundlePath("TZ5_LV2_BUNDLE", TZ5_LV2_BUNDLE); }

// JUCE's LV2 host ignores LV2_PATH and reads ~/.lv2 when its format is created; HOME is a fresh
// temporary folder for every test run, so the bundle under test is linked in there.
inline void linkLv2BundleIntoHome()
{
    const juce::File bundle(lv2Bundle());
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".lv2");
    folder.createDirectory();
    const auto link = folder.getChildFile(bundle.getFileName());
    if (! link.exists())
        bundle.createSymbolicLink(link, true);
}

inline juce::AudioProcessorParameter* findByName(juce::AudioProcessor& processor, const juce::String& name)
{
    // Both wrappers add their own host bypass, also called "Bypass": skip it.
    for (auto* parameter : processor.getParameters())
        if (parameter != processor.getBypassParameter() && parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

} // namespace tz5host

class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tz5host::linkLv2BundleIntoHome();
        formats.addDefaultFormats();
    }

    juce::AudioPluginFormat* format(const juce::String& name) const
    {
        for (auto* f : formats.getFormats())
            if (f->getName() == name)
                return f;
        return nullptr;
    }

    juce::PluginDescription describe(const juce::String& formatName, const juce::String& fileOrIdentifier) const
    {
        auto* f = format(formatName);
        if (f == nullptr)
            return {};
        juce::OwnedArray<juce::PluginDescription> found;
        f->findAllTypesForFile(found, fileOrIdentifier);
        return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
    }

    juce::PluginDescription describeVst3() const { return describe("VST3", tz5host::vst3Bundle()); }
    juce::PluginDescription describeLv2() const { return describe("LV2", TZ5_LV2_URI); }

    std::unique_ptr<juce::AudioPluginInstance> load(const juce::PluginDescription& description,
                                                    double rate = tz5host::sampleRate,
                                                    int maximumBlock = tz5host::blockSize)
    {
        juce::String error;
        auto instance = formats.createPluginInstance(description, rate, maximumBlock, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadVst3() { return load(describeVst3()); }
    std::unique_ptr<juce::AudioPluginInstance> loadLv2() { return load(describeLv2()); }

    /** "VST3" or "LV2", as the formats call themselves. */
    juce::PluginDescription describeFormat(const juce::String& formatName) const
    {
        return formatName == "VST3" ? describeVst3() : describeLv2();
    }

    juce::AudioPluginFormatManager formats;
};

