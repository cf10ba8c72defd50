/*
 * Tests how the render and snapshot command lines are parsed into options or a single error line.
 * Each test feeds tokens through the local parse helper, which resolves relative paths against one
 * fixed folder. The tests then check several things: the fields of the parsed options, the
 * defaults, which errors are refused and what their message prefixes are, how the two help texts
 * are laid out, and that every numeric option accepts the same number forms. Values attached with
 * '=' must read the same as values given after a space.
 */
#include "tools/render/RenderOptions.h"
#include "tools/render/Snapshot.h"

#include <gtest/gtest.h>

namespace
{
const juce::File here("/tmp/render-here");

// Splits on spaces, keeps double-quoted text together as one token, and parses relative to `here`,
// so every relative path in the results should equal a child of `here`.
RenderOptionsOrError parse(const juce::String& commandLine)
{
    return parseRenderArguments(juce::StringArray::fromTokens(commandLine, " ", "\""), here);
}
} // namespace

TEST(RenderOptions, ReadsEveryOptionWithRelativePathsFromTheWorkingFolder)
{
    // The value for size is given twice, so the test can check that settings are kept as a list in
    // command-line order and not merged by ID.
    const auto parsed = parse("in.wav -o out/wet.wav --set size=0.8 --set mix=70/30 --set size=60% "
                              "--preset p.tz5 --block 256 --tail 1.5 --plot pic.png");
    ASSERT_EQ(parsed.error, "");
    const auto& o = parsed.options;
    ASSERT_TRUE(o.input.has_value());
    EXPECT_EQ(*o.input, here.getChildFile("in.wav"));
    EXPECT_EQ(o.output, here.getChildFile("out/wet.wav"));
    // There are three entries because the duplicate size setting is kept: index 0 is size=0.8,
    // index 1 is mix and index 2 is size=60%.
    ASSERT_EQ(o.settings.size(), 3u);
    EXPECT_EQ(o.settings[1].parameterId, "mix");
    EXPECT_EQ(o.settings[1].value, "70/30");
    EXPECT_EQ(o.settings[2].value, "60%") << "later settings are kept in order, so they win";
    EXPECT_EQ(*o.preset, here.getChildFile("p.tz5"));
    EXPECT_EQ(o.blockSize, 256);
    EXPECT_DOUBLE_EQ(*o.tailSeconds, 1.5);
    EXPECT_EQ(*o.plot, here.getChildFile("pic.png"));
}

TEST(RenderOptions, DefaultsAreTheDemoBlocksOf512AndAnAutomaticTail)
{
    // Uses the attached '=' form, and an absolute output path that must stay as written rather
    // than being joined onto `here`.
    const auto parsed = parse("--output=/abs/demo.wav --block=64");
    ASSERT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.input.has_value());
    EXPECT_EQ(parsed.options.output, juce::File("/abs/demo.wav"));
    EXPECT_EQ(parsed.options.blockSize, 64);
    EXPECT_FALSE(parsed.options.tailSeconds.has_value());
    // With no --block the block size is 512, and with no --tail the tail stays empty, which means
    // automatic; --tail 0 is instead an explicit zero.
    EXPECT_EQ(parse("-o x.wav").options.blockSize, 512);
    EXPECT_DOUBLE_EQ(*parse("-o x.wav --tail 0").options.tailSeconds, 0.0);
    // An upper-case .PNG extension is accepted for --plot.
    EXPECT_EQ(parse("-o x.wav --plot LOUD.PNG").error, "");
}

TEST(RenderOptions, HelpNeedsNoOutput)
{
    // --help alone is not an error, even though every other run needs -o.
    const auto parsed = parse("--help");
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.showHelp);
    EXPECT_TRUE(renderUsage().contains("--set ID=VALUE"));
}

TEST(RenderOptions, HelpListsEveryOptionWithItsTextInOneColumn)
{
    juce::StringArray listed;
    for (const auto& usage : { renderUsage(), snapshotUsage() })
    {
        // The column stays -1 until the first option line fixes it; after that every option and
        // continuation line must match it.
        int column = -1;
        bool inOptions = false;
        for (const auto& line : juce::StringArray::fromLines(usage))
        {
            // Option lines are the ones indented two spaces and starting with a dash; being in one
            // marks the start of an option block.
            if (line.startsWith("  -"))
            {
                inOptions = true;
                // The flags are the text before the first double space, for example "-o, --output
                // FILE" becomes the tokens -o, --output and FILE once the commas are removed.
                const auto flags = line.substring(2).upToFirstOccurrenceOf("  ", false, false);
                listed.addTokens(flags.removeCharacters(","), " ", "");
                // The description starts at the first lower-case letter, '(' or '0' after the
                // flags, which skips upper-case value names such as FILE or ID=VALUE.
                const int start = line.indexOfAnyOf("abcdefghijklmnopqrstuvwxyz(0", 2 + flags.length());
                if (column < 0)
                    column = start;
                EXPECT_EQ(start, column) << "not aligned: " << line;
            }
            else if (inOptions && line.isNotEmpty())
            {
                // A continuation line inside an option block must be indented exactly to the
                // description column.
                EXPECT_EQ(line.length() - line.trimStart().length(), column) << "not aligned: " << line;
            }
            else
            {
                // An empty line, or any line outside an option block, ends the block, so later
                // prose is not checked for alignment.
                inOptions = false;
            }
        }
        // A column above 0 proves that each usage text has at least one option line.
        EXPECT_GT(column, 0);
    }
    // `listed` collects the flags of both usages, so a flag counts as listed if either help text
    // shows it.
    for (const auto* option : { "-o", "--output", "--set", "--preset", "--automate", "--block", "--tail", "--plot",
                                "--analyse", "--rate", "--list-presets", "--snapshot", "--scale", "-h", "--help" })
        EXPECT_TRUE(listed.contains(option)) << option << " is missing in:\n" << renderUsage();
}

TEST(RenderOptions, RefusesBadArgumentsWithOneLine)
{
    // Each row is an argument line and the prefix its error must start with. A value that starts
    // with a dash is not taken as a value. When both the PNG rule and the overwrite rule apply,
    // the PNG message is the one expected.
    const char* cases[][2] = {
        { "in.wav", "no output file" },
        { "-o", "-o needs a value" },
        { "-o x.wav --block", "--block needs a value" },
        { "-o --plot x.png", "-o needs a value" },
        { "-o x.wav --preset --help", "--preset needs a value" },
        { "-o x.wav --frobnicate", "unknown option '--frobnicate'" },
        { "-o x.wav --block 0", "--block needs a whole number" },
        { "-o x.wav --block 12.5", "--block needs a whole number" },
        { "-o x.wav --block 70000", "--block needs a whole number" },
        { "-o x.wav --block 99999999999", "--block needs a whole number" },
        { "-o x.wav --tail -1", "--tail needs seconds" },
        { "-o x.wav --tail soon", "--tail needs seconds" },
        { "-o x.wav --tail 100000", "--tail needs seconds" },
        { "-o x.wav --set size", "--set needs ID=VALUE" },
        { "-o x.wav --set =0.5", "--set needs ID=VALUE" },
        { "-o x.wav --set size=", "--set needs ID=VALUE" },
        { "a.wav b.wav -o x.wav", "only one input file" },
        { "x.wav -o x.wav", "the output would overwrite the input" },
        { "in.png -o x.wav --plot in.png", "the plot would overwrite" },
        { "in.wav -o x.png --plot x.png", "the plot would overwrite" },
        { "in.wav -o x.wav --plot in.wav", "--plot writes a PNG picture" },
        { "-o x.wav --plot x.jpg", "--plot writes a PNG picture" },
        { "-o x.wav --plot picture", "--plot writes a PNG picture" },
        { "-o a.wav -o b.wav", "only one output file, got 'a.wav' and 'b.wav'" },
        { "-o a.wav --output=b.wav", "only one output file" },
        { "-o renders/", "-o needs a file name" },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parse(c[0]);
        EXPECT_TRUE(parsed.error.startsWith(c[1])) << c[0] << " gave: " << parsed.error;
        // Each error must fit on one line.
        EXPECT_FALSE(parsed.error.containsChar('\n')) << c[0];
    }
}

// --tail, --rate, --automate and --scale read their numbers alike: a form one of them takes,
// every one takes.
TEST(RenderOptions, EveryDecimalOptionTakesTheSameForms)
{
    struct Option
    {
        juce::StringArray before;
        juce::String number, after;
    };
    const Option options[] = {
        { { "-o", "x.wav", "--tail" }, "2", "" },
        { { "--analyse", "--rate" }, "48000", "" },
        { { "-o", "x.wav", "--automate" }, "2", ":mix=0.5" },
        { { "--snapshot", "x.png", "--scale" }, "1", "" },
    };
    // Builds the arguments by putting the option's number where the form has N, then adding the
    // suffix. For example, --automate with the form "N." gives "2.:mix=0.5". It sends the
    // arguments to the snapshot parser when they start with --snapshot.
    auto error = [](const Option& option, const juce::String& form)
    {
        auto arguments = option.before;
        arguments.add(form.replace("N", option.number) + option.after);
        return arguments[0] == "--snapshot" ? parseSnapshotArguments(arguments, here).error
                                            : parseRenderArguments(arguments, here).error;
    };
    for (const auto& option : options)
    {
        // Accepted: a plain whole number, a trailing dot, one decimal part, and a leading zero.
        for (const auto* form : { "N", "N.", "N.0", "0N" })
            EXPECT_EQ(error(option, form), "") << option.before.joinIntoString(" ") << " " << form;
        // Refused: a bare dot, two dots, an exponent, any sign, a comma decimal and hex.
        for (const auto* form : { ".", "N.0.0", "Ne0", "+N", "-N", "N,0", "0xN" })
            EXPECT_NE(error(option, form), "") << option.before.joinIntoString(" ") << " " << form;
    }
}

// An option's value may hold '=' itself: attached after the first '=' it reads as it does after
// a space, for every option that takes a value.
TEST(RenderOptions, AttachedValueHoldingEqualsReadsAsTheSpacedOne)
{
    const char* cases[][2] = {
        { "--set", "mix=50/50" },
        { "--automate", "1.5:mix=50/50" },
        { "--preset", "a=b.tz5" },
        { "--output", "wet=1.wav" },
        { "--plot", "x=y.png" },
    };
    for (const auto& [option, value] : cases)
    {
        SCOPED_TRACE(option);
        // --output already supplies the output, so only the other options need -o appended.
        const juce::String rest = juce::String(option) == "--output" ? "" : " -o out.wav";
        const auto attached = parse(juce::String(option) + "=" + value + rest);
        const auto spaced = parse(juce::String(option) + " " + value + rest);
        ASSERT_EQ(attached.error, "");
        ASSERT_EQ(spaced.error, "");
        const auto& a = attached.options;
        const auto& s = spaced.options;
        ASSERT_EQ(a.settings.size(), s.settings.size());
        for (size_t i = 0; i < a.settings.size(); ++i)
        {
            EXPECT_EQ(a.settings[i].parameterId, s.settings[i].parameterId);
            EXPECT_EQ(a.settings[i].value, s.settings[i].value);
        }
        ASSERT_EQ(a.automation.size(), s.automation.size());
        for (size_t i = 0; i < a.automation.size(); ++i)
        {
            EXPECT_EQ(a.automation[i].seconds, s.automation[i].seconds);
            EXPECT_EQ(a.automation[i].setting.parameterId, s.automation[i].setting.parameterId);
            EXPECT_EQ(a.automation[i].setting.value, s.automation[i].setting.value);
        }
        EXPECT_EQ(a.presetArgument, s.presetArgument);
        EXPECT_EQ(a.output, s.output);
        EXPECT_EQ(a.plot, s.plot);
    }
    // Only the first '=' splits the option from its value, so the rest of "mix=50/50" is still an
    // ID=VALUE pair.
    EXPECT_EQ(parse("--set=mix=50/50 -o x.wav").options.settings.at(0).value, "50/50");
}
