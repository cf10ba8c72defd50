#include <gtest/gtest.h>

#include "framework/parameters/ParameterKinds.h"
#include "framework/parameters/ValueText.h"
#include "product/ReverbParameters.h"

namespace
{
std::unique_ptr<vantrel::ObloAudioParameter> make(const char* id)
{
    auto* info = TZ5Parameters::find(id);
    EXPECT_NE(info, nullptr) << id;
    return TZ5Parameters::create(*info);
}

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
        EXPECT_EQ(p->getText(0.77f, 3), juce::String(c.text)) << c.id << " at " << c.normalised;
    }
}

TEST(ParameterText, FreeFunctionsCoverWhatTheTableNeverReaches)
{
    EXPECT_EQ(vantrel::milliSecondsText(1500.0f), "1.50 sec");
    EXPECT_EQ(vantrel::milliSecondsText(999.0f), "999.0 ms");
    EXPECT_EQ(vantrel::milliSecondsText(1000.0f), "1.00 sec");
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
    const Start starts[] = {
        { "bypass", 0.0f, 0.0f, "Off" },         { "predelay", 0.182574f, 10.0f, "10.0 ms" },
        { "size", 0.555556f, 0.6f, "55.6%" },     { "earlySize", 0.25f, 0.2f, "25.0%" },
        { "earlyLevel", 0.066667f, 0.1f, "6.7%" }, { "band", 0.816189f, 12000.0f, "12000.00 hz" },
        { "damp", 0.669007f, 9500.0f, "9500.00 hz" }, { "width", 1.0f, 1.0f, "100.0%" },
        { "mix", 0.3f, 0.3f, "70/30" },          { "mod", 0.0f, 0.0f, "0.0%" },
    };

    auto parameters = TZ5Parameters::createAll();
    ASSERT_EQ((int) parameters.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        auto& p = *parameters[(size_t) i];
        const auto& s = starts[i];
        EXPECT_EQ(p.parameterID, juce::String(s.id)) << "host order";
        EXPECT_EQ(p.getParameterID(), juce::String(s.id));
        EXPECT_NEAR(p.getValue(), s.normalised, 1.0e-6f) << s.id;
        EXPECT_EQ(p.getDefaultValue(), p.getValue()) << s.id;
        EXPECT_NEAR(p.getRealValue(), s.real, s.real * 1.0e-5f + 1.0e-6f) << s.id;
        EXPECT_EQ(p.getText(0.0f, 0), juce::String(s.text)) << s.id;
    }
    EXPECT_EQ(parameters[6]->getName(2), "Damping");
}

TEST(ParameterText, FrequencyMappingIsLogarithmicAndNotClamped)
{
    vantrel::FrequencyParameter band("band", "Bandwidth", 12000.0f, 1000.0f, 21000.0f, 0.0f);
    band.setValue(0.5f);
    EXPECT_NEAR(band.getRealValue(), std::sqrt(1000.0 * 21000.0), 0.05); // geometric middle
    band.setValue(1.1f);
    EXPECT_GT(band.getRealValue(), 21000.0f);

    band.inverted = true;
    band.setValue(0.25f);
    const auto mirrored = band.getRealValue();
    band.inverted = false;
    EXPECT_NEAR(mirrored, 21000.0f - band.getRealValue() + 1000.0f, 0.01f);
    // The base range of a frequency kind is normalised: a bound slider moves 0..1.
    EXPECT_EQ(band.getRange().start, 0.0f);
    EXPECT_EQ(band.getRange().end, 1.0f);
}

// Typed text is taken as a normalised number whatever the kind's units.
TEST(ParameterText, TypedTextIsANormalisedNumber)
{
    for (auto& p : TZ5Parameters::createAll())
    {
        EXPECT_FLOAT_EQ(p->getValueForText("0.25"), 0.25f) << p->parameterID;
        EXPECT_FLOAT_EQ(p->getValueForText("abc"), 0.0f) << p->parameterID;
        EXPECT_FLOAT_EQ(p->getValueForText("150 ms"), 150.0f) << p->parameterID;
    }
}

TEST(ParameterText, HostFacingAnswers)
{
    auto p = make("predelay");
    EXPECT_EQ(p->getName(3), "PreDelay"); // never shortened
    EXPECT_EQ(p->getLabel(), "");
    EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_FALSE(p->isDiscrete());
    EXPECT_FALSE(make("bypass")->isBoolean());
    EXPECT_TRUE(p->isAutomatable());
    EXPECT_FALSE(p->isMetaParameter());
    EXPECT_FALSE(p->isOrientationInverted());
    EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
}

// The base text, used only by parameters that are of no kind.
TEST(ParameterText, BaseTextAndChoices)
{
    vantrel::ObloAudioParameter plain("x", "X", 150.0f, 0.0f, 300.0f, 0.0f, 1.0f);
    EXPECT_EQ(plain.getText(0.0f, 0), "150.00");

    vantrel::ObloAudioParameter choice("c", "C", 1.0f, 0.0f, 3.0f, 1.0f, 1.0f);
    choice.isChoice = true;
    choice.choices = { "a", "b", "c" };
    EXPECT_EQ(choice.getText(0.0f, 0), "b");
    choice.setValue(1.0f); // index 3: outside the list
    EXPECT_EQ(choice.getText(0.0f, 0), "");
    EXPECT_EQ(choice.getIndex(), 3);
}
