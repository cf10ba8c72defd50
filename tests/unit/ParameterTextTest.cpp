/*
 * Checks how the reverb's parameters turn a normalised position into text for hosts and popups,
 * read typed text back, start from the table's values and map both ends of their ranges to the
 * real values the engine receives. Each test builds fresh parameters through `make` or
 * `TZ5Parameters::createAll`, so no state carries over between cases or tests. Texts are checked
 * both for the current value and for other values passed to `getText`, at full length and at the
 * short lengths hosts ask for. The base parameter type and its choice mode are checked last.
 */
#include <gtest/gtest.h>

#include "framework/parameters/ParameterKinds.h"
#include "framework/parameters/ValueText.h"
#include "product/ReverbParameters.h"

namespace
{
// Each call returns a fresh parameter at the table's start value, so every case starts from the
// same state. The missing id is reported through `EXPECT_NE`, which does not stop the test.
std::unique_ptr<vantrel::ObloAudioParameter> make(const char* id)
{
    auto* info = TZ5Parameters::find(id);
    EXPECT_NE(info, nullptr) << id;
    return TZ5Parameters::create(*info);
}

// -1 lies outside 0..1, so it never collides with a real position; rows using it skip `setValue`
// and check the value as constructed.
constexpr float atStart = -1.0f; // the parameter's own start position, as constructed

struct TextCase
{
    const char* id;
    float normalised;
    const char* text;
};
} // namespace

// What the host and the popup show; the percent and mix kinds show the position, not the real
// value, and the frequency kinds map logarithmically (damping mirrored).
TEST(ParameterText, ValueTextsOfTheReverbParameters)
{
    // Percent and mix rows show the position: size 0.5555556 reads "55.6%" although its real value
    // is 0.6. Mix shows the dry share first: 0.3 gives 70/30, and 0.125 gives 87.5/12.5, which
    // rounds to 88/12.
    const TextCase cases[] = {
        { "bypass", 0.0f, "Off" },           { "bypass", 1.0f, "On" },
        { "bypass", 0.0001f, "On" },         { "predelay", atStart, "10.0 ms" },
        { "predelay", 1.0f, "300.0 ms" },    { "predelay", 0.0f, "0.0 ms" },
        { "size", 0.5555556f, "55.6%" },     { "size", 0.0f, "0.0%" }, // real value 0.1
        { "size", 0.5f, "50.0%" },           { "earlyLevel", 0.5f, "50.0%" },
        { "mod", 1.0f, "100.0%" },           // real value 2.0
        { "band", 0.0f, "1000.00 hz" },      { "band", 1.0f, "21000.00 hz" },
        { "band", atStart, "12000.00 hz" }, { "damp", 0.0f, "15000.00 hz" },
        { "damp", 1.0f, "1500.00 hz" },      { "damp", atStart, "9500.00 hz" },
        { "mix", 0.0f, "100/0" },            { "mix", 1.0f, "0/100" },
        { "mix", 0.3f, "70/30" },            { "mix", 0.125f, "88/12" }, // 12.5 rounds to even
        { "mix", 0.375f, "62/38" },          // 37.5 rounds to even
    };

    for (const auto& c : cases)
    {
        auto p = make(c.id);
        if (c.normalised != atStart)
            p->setValue(c.normalised);
        EXPECT_EQ(p->getCurrentValueAsText(), juce::String(c.text)) << c.id << " at " << c.normalised;

        // A host asks for texts of values other than the current one (automation points).
        auto other = make(c.id);
        // `other` holds a different value (0.25 for the 0.5 rows), so the check below passes only
        // if `getText` formats its argument rather than the stored value.
        other->setValue(c.normalised == 0.5f ? 0.25f : 0.5f);
        // `p->getValue()` rather than `c.normalised`, so `atStart` rows pass the constructed
        // position instead of -1.
        EXPECT_EQ(other->getText(p->getValue(), 0), juce::String(c.text)) << c.id << " at " << c.normalised;
    }
}

// Hosts with short displays pass a length: the text shrinks without ever showing another number.
TEST(ParameterText, ShortTextsKeepTheirNumber)
{
    // Each row gives the expected text at the maximum lengths 4, 6 and 8 for one position.
    const struct
    {
        const char* id;
        float normalised;
        const char* at4;
        const char* at6;
        const char* at8;
    } cases[] = {
        { "bypass", 1.0f, "On", "On", "On" },
        { "predelay", atStart, "10ms", "10.0ms", "10.0 ms" },
        { "predelay", 1.0f, "300", "300ms", "300.0 ms" },
        { "size", 1.0f, "100%", "100.0%", "100.0%" },
        { "size", 0.5555556f, "56%", "55.6%", "55.6%" },
        { "band", atStart, "12k", "12000", "12000hz" },
        { "band", 0.0f, "1000", "1000hz", "1000.0hz" },
        { "damp", atStart, "9500", "9500hz", "9500.0hz" },
        { "mix", 0.3f, "70", "70/30", "70/30" },
        { "mix", 0.0f, "100", "100/0", "100/0" },
        { "mix", 1.0f, "0", "0/100", "0/100" },
    };
    for (const auto& c : cases)
    {
        auto p = make(c.id);
        // `getText` needs an explicit value, so `atStart` rows read the constructed position
        // first.
        const auto v = c.normalised == atStart ? p->getValue() : c.normalised;
        const std::pair<int, const char*> lengths[] = { { 4, c.at4 }, { 6, c.at6 }, { 8, c.at8 } };
        for (const auto& [length, expected] : lengths)
            EXPECT_EQ(p->getText(v, length), juce::String(expected)) << c.id << " at length " << length;
    }

    // Every kind over its range: the short text fits and reads back as the full text's number,
    // to the precision it shows ("12k" is 12000 to the nearest thousand).
    for (const auto& info : TZ5Parameters::table)
    {
        auto p = make(info.id);
        // Twenty-one positions, 0.0 to 1.0 in steps of 0.05.
        for (int step = 0; step <= 20; ++step)
        {
            const float v = (float) step / 20.0f;
            const auto full = p->getText(v, 0);
            for (const int length : { 4, 6, 8 })
            {
                const auto shortText = p->getText(v, length);
                SCOPED_TRACE(full + " at " + juce::String(length) + ": " + shortText);
                EXPECT_LE(shortText.length(), length);
                // Mix texts and texts without digits (On/Off) are checked as prefixes of the full
                // text, for example "70/30" shortened to "70".
                if (full.containsChar('/') || ! full.containsAnyOf("0123456789"))
                {
                    EXPECT_TRUE(full.startsWith(shortText));
                    continue;
                }
                // A trailing "k" means thousands, so "12k" reads as 12000.
                const bool kilo = shortText.endsWith("k");
                const double shown = shortText.getDoubleValue() * (kilo ? 1000.0 : 1.0);
                const auto digits = shortText.initialSectionContainingOnly("0123456789.");
                // The decimals of the shortened number fix the precision it claims. For "55.6%"
                // the digit run is "55.6", so there is one decimal and the last place is 0.1.
                const int decimals = digits.containsChar('.') ? digits.fromFirstOccurrenceOf(".", false, false).length() : 0;
                const double lastPlace = std::pow(10.0, -decimals) * (kilo ? 1000.0 : 1.0);
                // The shortened number must lie within half its last place of the full number. For
                // example, 55.6 against 55.5556 differs by about 0.044, which is within 0.05; the
                // 1e-9 absorbs floating-point error.
                EXPECT_LE(std::abs(shown - full.getDoubleValue()), 0.5 * lastPlace + 1.0e-9);
            }
        }
    }
}

// Predelay only reaches 300 ms, so the seconds format and other edge values are reached only by
// calling the text functions directly.
TEST(ParameterText, FreeFunctionsCoverWhatTheTableNeverReaches)
{
    // From 1000 ms upwards the text switches to seconds with two decimals.
    EXPECT_EQ(vantrel::milliSecondsText(1500.0f), "1.50 sec");
    EXPECT_EQ(vantrel::milliSecondsText(999.0f), "999.0 ms");
    EXPECT_EQ(vantrel::milliSecondsText(1000.0f), "1.00 sec");
    // A wet share of 0.5 rounds to the even 0, which keeps the dry side at 100.
    EXPECT_EQ(vantrel::mixText(0.005f), "100/0"); // 0.5 rounds to even 0
    EXPECT_EQ(vantrel::mixText(0.015f), "98/2");  // 1.5 rounds to even 2
    EXPECT_EQ(vantrel::percentText(0.5555556f), "55.6%");
    EXPECT_EQ(vantrel::frequencyText(440.0f), "440.00 hz");
    // A hostile value must still give a defined text.
    EXPECT_FALSE(vantrel::mixText(std::numeric_limits<float>::quiet_NaN()).isEmpty());
}

// The table gives the start column: the normalised value right after construction, and the real
// value the engine receives from it.
TEST(ParameterText, StartValuesOfTheTable)
{
    struct Start
    {
        const char* id;
        float normalised;
        float real;
        const char* text;
    };
    // Predelay maps as 300 × position², so 0.182574² × 300 ≈ 10 ms. Size runs from 0.1 to 1, so
    // 0.1 + 0.555556 × 0.9 = 0.6. Early level runs from 0 to 1.5, so 0.066667 × 1.5 = 0.1, yet its
    // text shows the position, 6.7%.
    const Start starts[] = {
        { "bypass", 0.0f, 0.0f, "Off" },         { "predelay", 0.182574f, 10.0f, "10.0 ms" },
        { "size", 0.555556f, 0.6f, "55.6%" },     { "earlySize", 0.25f, 0.2f, "25.0%" },
        { "earlyLevel", 0.066667f, 0.1f, "6.7%" }, { "band", 0.816189f, 12000.0f, "12000.00 hz" },
        { "damp", 0.669007f, 9500.0f, "9500.00 hz" }, { "width", 1.0f, 1.0f, "100.0%" },
        { "mix", 0.3f, 0.3f, "70/30" },          { "mod", 0.0f, 0.0f, "0.0%" },
    };

    // The rows of `starts` line up with the host order that `createAll` returns.
    auto parameters = TZ5Parameters::createAll();
    ASSERT_EQ((int) parameters.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        auto& p = *parameters[(size_t) i];
        const auto& s = starts[i];
        EXPECT_EQ(p.parameterID, juce::String(s.id)) << "host order";
        EXPECT_EQ(p.getParameterID(), juce::String(s.id));
        EXPECT_NEAR(p.getValue(), s.normalised, 1.0e-6f) << s.id;
        // The default equals the constructed value, so a host reset goes back to the start column.
        EXPECT_EQ(p.getDefaultValue(), p.getValue()) << s.id;
        // The tolerance is relative; the extra 1e-6 covers the rows whose real value is 0.
        EXPECT_NEAR(p.getRealValue(), s.real, s.real * 1.0e-5f + 1.0e-6f) << s.id;
        EXPECT_EQ(p.getCurrentValueAsText(), juce::String(s.text)) << s.id;
    }
    // Index 6 is damp; asking for at most 2 characters still returns the full name.
    EXPECT_EQ(parameters[6]->getName(2), "Damping");
}

// The real values the engine receives at both ends of every knob (the texts show positions for
// some kinds, so they cannot tell a wrong range).
TEST(ParameterText, RealValuesAtBothEndsOfEveryRange)
{
    const struct
    {
        const char* id;
        float atZero, atOne;
    } ends[] = {
        { "bypass", 0.0f, 1.0f },         { "predelay", 0.0f, 300.0f },   { "size", 0.1f, 1.0f },
        { "earlySize", 0.1f, 0.5f },      { "earlyLevel", 0.0f, 1.5f },   { "band", 1000.0f, 21000.0f },
        { "damp", 15000.0f, 1500.0f },    { "width", 0.0f, 1.0f },        { "mix", 0.0f, 1.0f },
        { "mod", 0.0f, 2.0f },
    };
    for (const auto& e : ends)
    {
        auto p = make(e.id);
        p->setValue(0.0f);
        // The tolerance scales with the expected value, so an end at 0 must come out exactly 0.
        EXPECT_NEAR(p->getRealValue(), e.atZero, std::abs(e.atZero) * 1.0e-5f) << e.id;
        p->setValue(1.0f);
        EXPECT_NEAR(p->getRealValue(), e.atOne, std::abs(e.atOne) * 1.0e-5f) << e.id;
    }
}

TEST(ParameterText, FrequencyMappingIsLogarithmicAndNotClamped)
{
    vantrel::FrequencyParameter band("band", "Bandwidth", 12000.0f, 1000.0f, 21000.0f, 0.0f);
    band.setValue(0.5f);
    // With the logarithmic mapping, 0.5 lands on the geometric middle, √(1000 × 21000) ≈ 4582.6
    // Hz.
    EXPECT_NEAR(band.getRealValue(), std::sqrt(1000.0 * 21000.0), 0.05); // geometric middle
    // A position above 1 is not clamped and gives more than the maximum of 21000.
    band.setValue(1.1f);
    EXPECT_GT(band.getRealValue(), 21000.0f);

    band.inverted = true;
    band.setValue(0.25f);
    const auto mirrored = band.getRealValue();
    band.inverted = false;
    // Inverted, the real value mirrors within the range: at 0.25 it equals 1000 + 21000 minus the
    // plain value at 0.25.
    EXPECT_NEAR(mirrored, 21000.0f - band.getRealValue() + 1000.0f, 0.01f);
    // The base range of a frequency kind is normalised: a bound slider moves 0..1.
    EXPECT_EQ(band.getRange().start, 0.0f);
    EXPECT_EQ(band.getRange().end, 1.0f);
}

// What a user types into a host's field, and what getText writes, in each kind's units.
TEST(ParameterText, TypedTextReadsInTheKindsUnits)
{
    // A `textAfter` of nullptr marks typed text the parameter must reject.
    struct TypedCase
    {
        const char* id;
        const char* typed;
        const char* textAfter; // nullptr: unreadable, the value stays
    };
    // Readable values outside the range are clamped ("400" gives 300 ms, "500 hz" gives 1000 Hz).
    // Seconds convert to milliseconds. A unit of the wrong kind, exponent notation, a mix pair
    // that does not sum to 100 and a malformed number are all rejected. A lone mix number is read
    // as the dry share.
    const TypedCase cases[] = {
        { "predelay", "150", "150.0 ms" },     { "predelay", "150 ms", "150.0 ms" },
        { "predelay", "150ms", "150.0 ms" },   { "predelay", " 150 MS ", "150.0 ms" },
        { "predelay", "0.25 sec", "250.0 ms" }, { "predelay", "25.0 ms", "25.0 ms" },
        { "predelay", "400", "300.0 ms" },     { "predelay", "-3", "0.0 ms" },
        { "predelay", "25hz", nullptr },       { "predelay", "1e2", nullptr },
        { "band", "8000", "8000.00 hz" },      { "band", "8000 hz", "8000.00 hz" },
        { "band", "8 khz", "8000.00 hz" },     { "band", "8KHz", "8000.00 hz" },
        { "band", "12000.00 hz", "12000.00 hz" }, { "band", "500 hz", "1000.00 hz" },
        { "damp", "8000hz", "8000.00 hz" },    { "damp", "1500", "1500.00 hz" },
        { "damp", "8000 ms", nullptr },
        { "mix", "70/30", "70/30" },           { "mix", "70", "70/30" },
        { "mix", " 20 / 80 ", "20/80" },       { "mix", "0/100", "0/100" },
        { "mix", "70/20", nullptr },           { "mix", "70-30", nullptr },
        { "size", "55.6%", "55.6%" },          { "size", "55.6", "55.6%" },
        { "size", "60 %", "60.0%" },           { "size", "0.5.5", nullptr },
        { "mod", "100%", "100.0%" },           { "mod", "150%", "100.0%" },
        { "bypass", "on", "On" },              { "bypass", "OFF", "Off" },
        { "bypass", "1", "On" },               { "bypass", "0", "Off" },
        { "bypass", "-1", "Off" },             { "bypass", "maybe", nullptr },
        { "width", "", nullptr },              { "width", "abc", nullptr },
    };

    for (const auto& c : cases)
    {
        auto p = make(c.id);
        // A known value, so that rejected text can be checked to return exactly it.
        p->setValue(0.4f);
        const auto typed = p->getValueForText(c.typed);
        if (c.textAfter == nullptr)
        {
            EXPECT_EQ(typed, 0.4f) << c.id << " '" << c.typed << "': unreadable text gives the current value";
            // `readValueText` gives an empty optional for unreadable text, while `getValueForText`
            // falls back to the current value.
            EXPECT_FALSE(p->readValueText(c.typed).has_value()) << c.id << " '" << c.typed << "'";
            continue;
        }
        // Accepted text always yields a position in 0..1, even when the typed number lies outside
        // the range.
        EXPECT_GE(typed, 0.0f);
        EXPECT_LE(typed, 1.0f);
        p->setValue(typed);
        EXPECT_EQ(p->getCurrentValueAsText(), juce::String(c.textAfter)) << c.id << " '" << c.typed << "'";
    }
}

// getValueForText(getText(v)) gives back v as closely as the text shows it, and the same text.
TEST(ParameterText, TextsRoundTripAcrossTheRange)
{
    // 401 positions per parameter, in steps of 0.0025.
    for (auto& p : TZ5Parameters::createAll())
        for (int step = 0; step <= 400; ++step)
        {
            const float v = (float) step / 400.0f;
            const auto text = p->getText(v, 0);
            const auto back = p->getValueForText(text);
            // The text of the value read back must equal the original text exactly.
            ASSERT_EQ(p->getText(back, 0), text) << p->parameterID << " at " << v;
            if (p->parameterID != "bypass") // on/off keeps only whether it is 0
            {
                // 0.015 allows for the rounding the shown text applies to the position.
                ASSERT_NEAR(back, v, 0.015f) << p->parameterID << " '" << text << "'";
            }
            // Text written by `getText` must read back inside the range.
            ASSERT_FALSE(p->readValueText(text)->outsideRange) << p->parameterID << " '" << text << "'";
        }
}

TEST(ParameterText, HostFacingAnswers)
{
    auto p = make("predelay");
    EXPECT_EQ(p->getName(3), "PreDelay"); // never shortened
    EXPECT_EQ(p->getLabel(), "");
    // The parameter reports the host's default step count and presents itself as continuous.
    EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_FALSE(p->isDiscrete());
    // Bypass does not report itself as boolean, although its texts are On and Off.
    EXPECT_FALSE(make("bypass")->isBoolean());
    EXPECT_TRUE(p->isAutomatable());
    EXPECT_FALSE(p->isMetaParameter());
    EXPECT_FALSE(p->isOrientationInverted());
    EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
}

// The base text, used only by parameters that are of no kind.
TEST(ParameterText, BaseTextAndChoices)
{
    // With no kind, text is the real value with two decimals, mapped linearly over 0..300.
    vantrel::ObloAudioParameter plain("x", "X", 150.0f, 0.0f, 300.0f, 0.0f, 1.0f);
    EXPECT_EQ(plain.getCurrentValueAsText(), "150.00");
    // 0.1 × 300 = 30.
    EXPECT_EQ(plain.getText(0.1f, 0), "30.00");
    EXPECT_FLOAT_EQ(plain.getValueForText("75"), 0.25f) << "a number in the range's units";
    // A number above the range is still read, but is flagged `outsideRange`.
    EXPECT_TRUE(plain.readValueText("301")->outsideRange);

    // A range of 0..3 with step 1 gives indices 0 to 3, and a start of 1 picks "b".
    vantrel::ObloAudioParameter choice("c", "C", 1.0f, 0.0f, 3.0f, 1.0f, 1.0f);
    choice.isChoice = true;
    choice.choices = { "a", "b", "c" };
    EXPECT_EQ(choice.getCurrentValueAsText(), "b");
    EXPECT_EQ(choice.getText(0.0f, 0), "a");
    // "C" matches "c" regardless of case; index 2 over the range of 3 gives 2/3.
    EXPECT_FLOAT_EQ(choice.getValueForText("C"), 2.0f / 3.0f);
    // Position 1.0 is index 3, one past the three choices, so the text is empty.
    choice.setValue(1.0f); // index 3: outside the list
    EXPECT_EQ(choice.getCurrentValueAsText(), "");
    EXPECT_EQ(choice.getIndex(), 3);
}
