/*
 * Compares a new processor's parameters with parameterTable, position by position, then checks the
 * concrete parameter classes and how written values are held. Hosts address parameters by index,
 * so the order is tested along with IDs, names, ranges and defaults.
 */
#include "ExpectedParameters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace TestSignals;

TEST (Parameters, TableInHostOrder)
{
    TarnovaAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Five bands of five parameters plus bypass make 26. A different count ends the test here,
    // before the loop can index past the table.
    ASSERT_EQ (parameters.size(), 26);

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = parameterTable[(size_t) index];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getVersionHint(), 0);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, expected.start);
        EXPECT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, expected.skew);

        // A new instance holds the defaults exactly on the parameter's grid (a Q of 0.707 is held as 0.71),
        // and the host is told the same default.
        const auto held = range.snapToLegalValue (expected.defaultValue);
        EXPECT_EQ (plain (processor, expected.id), held);
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), held);
    }
}

TEST (Parameters, TypeChoicesAndKinds)
{
    TarnovaAudioProcessor processor;
    auto* type = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("type3"));
    ASSERT_NE (type, nullptr);
    // The position in this list is the parameter's plain value, 0 for High Pass up to 4 for Low
    // Pass, so reordering the names would change what stored values mean.
    EXPECT_EQ (type->choices, juce::StringArray ({ "High Pass", "Low Shelf", "Peak", "High Shelf", "Low Pass" }));

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter ("enabled2")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter ("bypass")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter ("gain5")), nullptr);
}

TEST (Parameters, SnapAndClamp)
{
    struct Case
    {
        const char* id;
        float written, held;
    };

    // Values outside the range go to its nearest end, such as a type of 9 to 4; values inside go
    // to the nearest step: 80.4 Hz to 80, a gain of 3.04 to 3.0, a Q of 0.707 to 0.71.
    const Case cases[] {
        { "freq1", 10.0f, 20.0f },   { "freq5", 25000.0f, 20000.0f }, { "freq1", 80.4f, 80.0f },     { "gain2", 30.0f, 24.0f },
        { "gain2", -30.0f, -24.0f }, { "gain3", 3.04f, 3.0f },        { "q4", 0.707f, 0.71f },       { "q4", 0.0f, 0.1f },
        { "q4", 50.0f, 10.0f },      { "type2", 9.0f, 4.0f },         { "freq3", 1499.6f, 1500.0f },
    };

    TarnovaAudioProcessor processor;

    for (const auto& c : cases)
    {
        setPlain (processor, c.id, c.written);
        EXPECT_NEAR (plain (processor, c.id), c.held, 1.0e-6f) << c.id << " written as " << c.written;
    }
}
