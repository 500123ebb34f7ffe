/*
 * Checks that a decimal comma in the C locale changes neither the texts the plug-in shows, nor the
 * values it reads, nor the state it saves. observe() opens an editor, sets values with awkward
 * decimals and gathers the results in an Observed. The first test calls it before and during the
 * life of a CommaDecimalLocale, compares the two, and restores each state under the other locale.
 * The remaining tests exercise the NumberText functions directly, with tables and random floats.
 */
#include "CommaDecimalLocale.h"
#include "EditorChildren.h"
#include "TestSignals.h"

#include <NumberText.h>

#include <gtest/gtest.h>

using namespace TestSignals;
using namespace Parameters;

namespace
{
/** What a host and a user see of the plug-in: every parameter's text, values typed into the editor
    and read from a host's text, and the state it saves.
*/
struct Observed
{
    juce::StringArray texts;
    std::vector<float> typed;
    juce::MemoryBlock state;
};

// The program is chosen first because it writes the bands' parameters and would overwrite the
// values below. Band 3 gets 1000 + 1945 * 2 / 2 = 2945 Hz, large enough for a thousands separator
// to show; band 1 gets a Q of 1.47 and band 5 the lowest gain, -24 dB.
void setUnusualValues (TarnovaAudioProcessor& processor)
{
    processor.setCurrentProgram (2);

    for (int number = 1; number <= numBands; ++number)
    {
        setPlain (processor, bandId (Prefix::freq, number), number == 1 ? 333.0f : 1000.0f + 1945.0f * (float) (number - 1) / 2.0f);
        setPlain (processor, bandId (Prefix::q, number), 1.46f + 0.01f * (float) number);
        setPlain (processor, bandId (Prefix::gain, number), number == 5 ? -24.0f : -11.3f + 3.7f * (float) number);
    }
}

// The order matters: the texts are read before anything is typed, so band 3 still shows 2945,
// whereas the state is saved last and holds the typed 2.5 kHz and -3.5 dB.
Observed observe()
{
    OpenEditor open;
    auto& processor = open.processor;
    setUnusualValues (processor);

    Observed observed;

    for (auto* parameter : processor.getParameters())
        observed.texts.add (parameter->getName (64) + ": " + parameter->getCurrentValueAsText());

    auto& strip = open.children.strip (3);
    strip.freqSlider.createAccessibilityHandler()->getValueInterface()->setValueAsString ("2.5 kHz");
    observed.typed.push_back (plain (processor, "freq3"));
    strip.gainSlider.createAccessibilityHandler()->getValueInterface()->setValueAsString ("-3.5 dB");
    observed.typed.push_back (plain (processor, "gain3"));

    // A host's own text entry.
    observed.typed.push_back (processor.parameters.getParameter ("q2")->getValueForText ("2.75"));

    processor.getStateInformation (observed.state);
    return observed;
}

juce::String stateText (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return xml != nullptr ? xml->toString() : "(no state)";
}

// Restores into a new processor and returns the plain parameter values in host order, with the
// program number appended, so that one vector comparison covers both.
std::vector<float> valuesRestoredFrom (const juce::MemoryBlock& state)
{
    TarnovaAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValue()));

    values.push_back ((float) processor.getCurrentProgram());
    return values;
}
} // namespace

TEST (Locale, TextsTypedValuesAndStatesAreTheSameUnderACommaDecimalLocale)
{
    const auto underC = observe();
    const auto valuesSaved = valuesRestoredFrom (underC.state);

    // The plain texts a host shows, with the point and without thousands separators.
    for (const auto* text : { "Band 3 Freq: 2945", "Band 1 Q: 1.47", "Band 5 Gain: -24.0" })
        EXPECT_TRUE (underC.texts.contains (text)) << text << " in " << underC.texts.joinIntoString ("; ");

    Observed underComma;

    {
        CommaDecimalLocale comma;
        // Without this stop, a missing locale would leave both observations under the same one,
        // and the comparisons would prove nothing.
        ASSERT_TRUE (comma.isInEffect()) << "the locale " << CommaDecimalLocale::name << " is missing; scripts/setup.sh installs it";

        underComma = observe();
        EXPECT_EQ (valuesRestoredFrom (underC.state), valuesSaved) << "saved under C, restored under the comma locale";
    }

    EXPECT_EQ (underComma.texts.joinIntoString ("; "), underC.texts.joinIntoString ("; "));
    EXPECT_EQ (underComma.typed, underC.typed);
    EXPECT_EQ (underComma.typed[0], 2500.0f);
    EXPECT_EQ (stateText (underComma.state), stateText (underC.state));
    EXPECT_EQ (valuesRestoredFrom (underComma.state), valuesSaved) << "saved under the comma locale, restored under C";
}

TEST (Locale, NumbersReadOnlyAsWrittenWithAPoint)
{
    struct Case
    {
        const char* text;
        std::optional<double> value;
    };

    const Case cases[] {
        { "1.5", 1.5 },
        { "-0.25", -0.25 },
        { " 42 ", 42.0 },
        { "1e3", 1000.0 },
        { "2.5E-2", 0.025 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "0.1000000000000000055511151231257827", 0.1 },
        // Not one finite number written with a point.
        { "", {} },
        { "1,5", {} },
        { "+1", {} },
        { "1.2.3", {} },
        { "1e", {} },
        { "-", {} },
        { ".", {} },
        { "0x10", {} },
        { "1 2", {} },
        { "nan", {} },
        { "-inf", {} },
        { "1e999", {} },
        { "1e-400", {} },
        { "2.5k", {} },
    };

    // A refused text is an empty optional, so "1,5" must not come back as 1, read from the part
    // before the comma.
    for (const auto& c : cases)
        EXPECT_EQ (NumberText::parse (c.text), c.value) << "\"" << c.text << "\"";

    // This check is wider than parse: "nan" and "1e999" look like numbers here although parse
    // refuses them, while "1,5" fails both.
    for (const auto* text : { "nan", "-inf", "Infinity", "1e999", "-3" })
        EXPECT_TRUE (NumberText::looksLikeNumber (text)) << text;

    for (const auto* text : { "Hz", "frequency", "1,5", "-" })
        EXPECT_FALSE (NumberText::looksLikeNumber (text)) << text;
}

TEST (Locale, ShortestTextsReadBackExactly)
{
    const std::pair<double, const char*> doubles[] { { 2945.0, "2945" },           { 0.1, "0.1" },      { -0.5, "-0.5" },
                                                     { 24000.0, "24000" },         { 1.0e-7, "1e-07" }, { 1.0e21, "1e+21" },
                                                     { 123456.789, "123456.789" }, { 0.0, "0" } };

    for (const auto& [value, text] : doubles)
        EXPECT_EQ (NumberText::shortest (value), text);

    // The text must come from the float's own precision: widened to double, 1.46f is
    // 1.46000003..., which would need a much longer text.
    EXPECT_EQ (NumberText::shortest (1.46f), "1.46");
    EXPECT_EQ (NumberText::shortest (0.707f), "0.707");
    EXPECT_EQ (NumberText::fixed (2945.0, 0), "2945");
    EXPECT_EQ (NumberText::fixed (-24.0, 1), "-24.0");

    juce::Random random (7);

    for (int i = 0; i < 10000; ++i)
    {
        // The exponent runs from -8 to 8, so the values go from tiny fractions up to about 5e7,
        // with either sign.
        const auto value = (float) ((random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt ({ -8, 9 })));
        const auto text = NumberText::shortest (value);
        // A refused text becomes -1 and is reported as a mismatch, without touching an empty
        // optional.
        EXPECT_EQ ((float) NumberText::parse (text).value_or (-1.0), value) << text;
    }
}
