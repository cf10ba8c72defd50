// tz5-render's --set values and --preset: read exactly as the parameters' texts write them.

#include "framework/state/StateFiles.h"
#include "product/VantrelAlgorithmicReverbAudioProcessor.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/RenderCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>
#include <vector>

namespace
{
// Records one --set attempt: whether it was accepted, plus the parameter's text and normalised
// value read back afterwards.
struct SettingResult
{
    bool ok = false;
    juce::String text;  // the parameter's text afterwards
    float value = 0.0f; // its normalised value afterwards
    juce::String error;
};

// Applies a single ID=VALUE pair through the same call the renderer uses, then reads the parameter
// back. When findParameterById finds no parameter, text and value keep their defaults.
SettingResult applyOne(VantrelAlgorithmicReverbAudioProcessor& processor, const juce::String& id,
                       const juce::String& value)
{
    SettingResult result;
    result.ok = applyParameterSettings(processor, { { id, value } }, result.error);
    if (auto* parameter = findParameterById(processor, id))
    {
        result.text = parameter->getCurrentValueAsText();
        result.value = parameter->getValue();
    }
    return result;
}
} // namespace

// Each row gives the parameter ID, the typed value and the text the parameter must show
// afterwards. A bare number with no unit is read as a knob position between 0 and 1, so predelay
// 0.5 shows 75.0 ms and not 0.5 ms.
TEST(RenderSettings, ReadsEachKindAsItsTextIsWritten)
{
    const char* cases[][3] = {
        // id, value typed, text afterwards
        { "bypass", "on", "On" },
        { "bypass", "OFF", "Off" },
        { "bypass", "1", "On" },
        { "predelay", "25ms", "25.0 ms" },
        { "predelay", "25 ms", "25.0 ms" },
        { "predelay", "25.0 ms", "25.0 ms" },
        { "predelay", "0ms", "0.0 ms" },
        { "predelay", "300ms", "300.0 ms" },
        { "predelay", "0.5", "75.0 ms" },
        { "size", "60%", "60.0%" },
        { "size", "0.6", "60.0%" },
        { "earlyLevel", "12.5%", "12.5%" },
        { "mod", "1", "100.0%" },
        { "band", "8000hz", "8000.00 hz" },
        { "band", "1000Hz", "1000.00 hz" },
        { "band", "21000 hz", "21000.00 hz" },
        { "damp", "8000hz", "8000.00 hz" },
        { "damp", "15000hz", "15000.00 hz" },
        { "damp", "1500hz", "1500.00 hz" },
        { "damp", "0", "15000.00 hz" },
        { "mix", "70/30", "70/30" },
        { "mix", "0/100", "0/100" },
        { "mix", "100/0", "100/0" },
        { "mix", "0.5", "50/50" },
        // IDs as people type them: case does not matter, the value is still read by its kind.
        { "MIX", "70/30", "70/30" },
        { "EarlySize", "60%", "60.0%" },
        { "DAMP", "8000hz", "8000.00 hz" },
        { "PreDelay", "25ms", "25.0 ms" },
    };
    for (const auto& c : cases)
    {
        // A fresh processor for each row, so no row sees a value set by an earlier one.
        VantrelAlgorithmicReverbAudioProcessor processor;
        const auto result = applyOne(processor, c[0], c[1]);
        EXPECT_TRUE(result.ok) << c[0] << "=" << c[1] << ": " << result.error;
        EXPECT_EQ(result.text, c[2]) << c[0] << "=" << c[1];
    }

    VantrelAlgorithmicReverbAudioProcessor processor;
    // A percentage sets the normalised knob value directly: 60% gives exactly 0.6.
    EXPECT_EQ(applyOne(processor, "size", "60%").value, 0.6f) << "a percent is the knob position, not the real value";
}

// Float rounding must not show 7999.99 hz for 8000hz: every whole value reads back as typed.
TEST(RenderSettings, EveryWholeValueReadsBackExactly)
{
    // One processor is reused here, because each setting overwrites the previous one and only the
    // read-back text is compared.
    VantrelAlgorithmicReverbAudioProcessor processor;
    // Walks each range in fixed strides, for example band at 1000, 1037, 1074 and so on. ASSERT_EQ
    // stops at the first value whose text differs from what was typed.
    for (int hz = 1000; hz <= 21000; hz += 37)
        ASSERT_EQ(applyOne(processor, "band", juce::String(hz) + "hz").text, juce::String(hz) + ".00 hz");
    for (int hz = 1500; hz <= 15000; hz += 29)
        ASSERT_EQ(applyOne(processor, "damp", juce::String(hz) + "hz").text, juce::String(hz) + ".00 hz");
    for (int ms = 0; ms <= 300; ++ms)
        ASSERT_EQ(applyOne(processor, "predelay", juce::String(ms) + "ms").text, juce::String(ms) + ".0 ms");
    for (int wet = 0; wet <= 100; ++wet)
    {
        const auto text = juce::String(100 - wet) + "/" + juce::String(wet);
        ASSERT_EQ(applyOne(processor, "mix", text).text, text);
    }
    // Steps through tenths of a percent: tenths = 7 gives "0.7%" and tenths = 1000 gives "100.0%".
    for (int tenths = 0; tenths <= 1000; tenths += 7)
    {
        const auto text = juce::String(tenths / 10.0, 1) + "%";
        ASSERT_EQ(applyOne(processor, "width", text).text, text);
    }
}

// Each row gives the parameter ID, the refused value and a phrase the error must contain: either
// the range it breaks or an example of the form expected.
TEST(RenderSettings, RefusesValuesItCannotReadWithOneLine)
{
    const char* cases[][3] = {
        { "predelay", "400ms", "goes from 0 to 300 ms" },
        { "predelay", "25", "from 0 to 1" },
        { "predelay", "-0.1", "from 0 to 1" },
        { "predelay", "25hz", "milliseconds like 25ms" },
        { "size", "120%", "goes from 0% to 100%" },
        { "size", "0.5.5", "knob position like 60%" },
        { "mix", "70/20", "add up to 100" },
        { "mix", "70-30", "dry/wet shares like 70/30" },
        { "bypass", "maybe", "on, off" },
        { "band", "500hz", "goes from 1000 to 21000 hz" },
        { "damp", "20000hz", "goes from 1500 to 15000 hz" },
        { "damp", "abc", "hertz like 8000hz" },
    };
    for (const auto& c : cases)
    {
        VantrelAlgorithmicReverbAudioProcessor processor;
        // The value before the attempt is captured so the test can show that a refused --set
        // leaves the parameter as it was.
        const auto before = findParameterById(processor, c[0])->getValue();
        const auto result = applyOne(processor, c[0], c[1]);
        EXPECT_FALSE(result.ok) << c[0] << "=" << c[1];
        // The error repeats the whole --set ID=VALUE before the explanation.
        EXPECT_TRUE(result.error.startsWith("--set " + juce::String(c[0]) + "=" + c[1] + ": ")) << result.error;
        EXPECT_TRUE(result.error.contains(c[2])) << result.error;
        EXPECT_FALSE(result.error.containsChar('\n'));
        EXPECT_EQ(result.value, before) << "a refused value changes nothing";
    }

    VantrelAlgorithmicReverbAudioProcessor processor;
    juce::String error;
    // An unknown ID refuses the whole call, and the error lists the known IDs, earlyLevel among
    // them.
    EXPECT_FALSE(applyParameterSettings(processor, { { "roomSize", "0.5" } }, error));
    EXPECT_TRUE(error.contains("unknown parameter ID")) << error;
    EXPECT_TRUE(error.contains("earlyLevel")) << "the known IDs are listed";
}

TEST(RenderSettings, PresetFileAppliesBeforeSingleValues)
{
    // The preset is written to a file in the user's home folder by a separate processor, inside
    // its own scope so that it is gone before the test processor loads the file.
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto presetFile = folder.getChildFile("Big Hall.tz5");
    {
        VantrelAlgorithmicReverbAudioProcessor author;
        findParameterById(author, "size")->setValue(0.9f);
        findParameterById(author, "mix")->setValue(0.5f);
        ASSERT_TRUE(author.state.createStateXml()->writeTo(presetFile));
    }

    VantrelAlgorithmicReverbAudioProcessor processor;
    juce::String error;
    ASSERT_TRUE(applyPresetFile(processor, presetFile, error)) << error;
    // The preset is applied first and the --set value afterwards, so mix ends at 80/20 while size
    // keeps the preset's 90.0%.
    ASSERT_TRUE(applyParameterSettings(processor, { { "mix", "80/20" } }, error)) << error;
    EXPECT_EQ(findParameterById(processor, "size")->getCurrentValueAsText(), "90.0%");
    EXPECT_EQ(findParameterById(processor, "mix")->getCurrentValueAsText(), "80/20");

    // broken.tz5 leaves elements unclosed and other.tz5 has a different root element; together
    // with a file that does not exist, each must be refused.
    folder.getChildFile("broken.tz5").replaceWithText("<PluginState size=\"0.2\"><SeqPreset>");
    folder.getChildFile("other.tz5").replaceWithText("<Settings SkinName=\"x\"/>");
    // Each refusal must begin "--preset " and must leave size at the 90.0% loaded earlier.
    for (const auto* name : { "missing.tz5", "broken.tz5", "other.tz5" })
    {
        error.clear();
        EXPECT_FALSE(applyPresetFile(processor, folder.getChildFile(name), error)) << name;
        EXPECT_TRUE(error.startsWith("--preset ")) << error;
        EXPECT_EQ(findParameterById(processor, "size")->getCurrentValueAsText(), "90.0%") << name;
    }
}

TEST(RenderSettings, PrintsTheTenTextsInHostOrder)
{
    VantrelAlgorithmicReverbAudioProcessor processor;
    // The trailing newline is trimmed so the line count is exactly the ten parameters. Each line
    // pairs a padded name with its text.
    const auto lines = juce::StringArray::fromLines(describeParameterTexts(processor).trimEnd());
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0].trim(), "Bypass       Off");
    EXPECT_EQ(lines[6].trim(), "Damping      9500.00 hz");
    EXPECT_EQ(lines[8].trim(), "Dry/Wet      70/30");
}

// Values of a preset that are no number take the parameter's default, as in the plug-in; the
// renderer names each on stderr and renders.
TEST(RenderSettings, PresetValuesThatAreNoNumberAreNamedOnStderr)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto presetFile = folder.getChildFile("Odd.tz5");
    // nan, inf and 1e400, which is too large for a double, are not finite numbers; mix="0.5" is a
    // valid one.
    presetFile.replaceWithText("<PluginState PresetVersion=\"1\" size=\"nan\" damp=\"inf\" predelay=\"1e400\" mix=\"0.5\"/>");

    std::ostringstream out, err;
    // --tail 0.1 keeps the render short. A return of 0 means the odd values are reported but do
    // not stop the render.
    ASSERT_EQ(runRenderCommand({ "-o", "odd.wav", "--tail", "0.1", "--preset", "Odd.tz5" }, folder, out, err), 0) << err.str();
    const auto lines = juce::StringArray::fromLines(juce::String(err.str()).trimEnd());
    // Exactly three stderr lines, one for each value that is not a number, and none for mix.
    ASSERT_EQ(lines.size(), 3) << err.str();
    for (const auto* attribute : { "size=\"nan\"", "damp=\"inf\"", "predelay=\"1e400\"" })
        EXPECT_TRUE(lines.joinIntoString("\n").contains(juce::String("--preset ") + presetFile.getFullPathName() + ": " + attribute
                                                        + " is not a number"))
            << attribute << "\n" << err.str();
    EXPECT_TRUE(lines[0].startsWith("tz5-render: warning: ")) << lines[0];
    EXPECT_FALSE(err.str().find("mix") != std::string::npos) << "a number is not named";
    folder.getChildFile("odd.wav").deleteFile();
}

// Mutated presets, and presets nested deeper than any tree or larger than any state file: each
// applies or is refused in one line, and a refused one changes no parameter.
TEST(RenderPresetFuzz, MutatedNestedAndOversizedPresetsApplyOrAreRefusedNeverCrash)
{
    // Works in a "fuzz" folder under the user's home, which is deleted again after the loop.
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("fuzz");
    folder.createDirectory();
    const auto file = folder.getChildFile("preset.tz5");
    VantrelAlgorithmicReverbAudioProcessor author;
    findParameterById(author, "size")->setValue(0.8f);
    // The seed is a valid state written with size 0.8; every mutation starts from this text.
    const auto seed = author.state.createStateXml()->toString();

    std::vector<std::function<void()>> makers;
    // 300 mutations seeded with 0 to 299, so every run replays the same files.
    for (int i = 0; i < 300; ++i)
        makers.push_back([&, i]
        {
            auto text = seed;
            juce::Random mutation(i);
            // Makes 1 to 6 edits. Each edit puts one printable ASCII character (32 to 126) at a
            // random point and removes 0, 1 or 2 characters there, so a character is inserted,
            // replaced, or two are replaced by one.
            for (int n = 1 + mutation.nextInt(6); --n >= 0;)
            {
                const int at = mutation.nextInt(text.length());
                text = text.substring(0, at) + juce::String::charToString((juce::juce_wchar) (32 + mutation.nextInt(95)))
                       + text.substring(at + mutation.nextInt(3));
            }
            file.replaceWithText(text);
        });
    // The PluginState root plus depth - 1 nested <a> elements gives a total nesting of 255, 257
    // and 25000.
    for (const int depth : { 255, 257, 25000 })
        makers.push_back([&, depth]
        {
            file.replaceWithText("<PluginState size=\"0.3\">" + juce::String::repeatedString("<a>", depth - 1)
                                 + juce::String::repeatedString("</a>", depth - 1) + "</PluginState>");
        });
    makers.push_back([&]
    {
        file.replaceWithText(seed);
        // truncate here grows the valid seed with zero bytes to one byte past
        // StateFiles::maximumBytes.
        ASSERT_EQ(truncate(file.getFullPathName().toRawUTF8(), vantrel::StateFiles::maximumBytes + 1), 0);
    });

    // Both counts must pass 10, so the cases exercise both the accepted path and the refused path.
    int applied = 0, refused = 0;
    for (const auto& make : makers)
    {
        make();
        // Each file is tried on a fresh processor, and `before` is its default state.
        VantrelAlgorithmicReverbAudioProcessor processor;
        const auto before = processor.state.createStateXml()->toString();
        juce::String error;
        if (applyPresetFile(processor, file, error))
            ++applied;
        else
        {
            ++refused;
            ASSERT_TRUE(error.startsWith("--preset ") && ! error.containsChar('\n')) << error;
            // A refused preset must leave the state XML exactly as it was, with no partly applied
            // values.
            ASSERT_EQ(processor.state.createStateXml()->toString(), before) << error;
        }
    }
    folder.deleteRecursively();
    EXPECT_GT(applied, 10);
    EXPECT_GT(refused, 10);
}
