/*
 * Builds the parameter layout from one table of per-band values and a few shared ranges.
 * createLayout walks the bands, takes each band's limits and defaults from bandDefaults, and gives
 * every float parameter a text function whose decimals follow from its range's step. Band indices
 * count from 0 here, while the numbers in IDs and names count from 1.
 */
#include "Parameters.h"

#include "NumberText.h"

namespace Parameters
{
juce::String bandId (const char* prefix, int bandNumber)
{
    return juce::String (prefix) + juce::String (bandNumber);
}

// The index must be 0 to 4, as nothing checks it. The third value in a row is an index into
// typeChoices, so the two must keep the same order.
const BandDefaults& bandDefaults (int bandIndex)
{
    static constexpr std::array<BandDefaults, numBands> bands { {
        { 20.0f, 500.0f, 0, 80.0f, 0.707f },
        { 50.0f, 2000.0f, 1, 250.0f, 0.707f },
        { 200.0f, 8000.0f, 2, 1500.0f, 1.0f },
        { 500.0f, 16000.0f, 3, 4000.0f, 0.707f },
        { 1000.0f, 20000.0f, 4, 10000.0f, 0.707f },
    } };

    return bands[(size_t) bandIndex];
}

juce::StringArray typeChoices()
{
    return { "High Pass", "Low Shelf", "Peak", "High Shelf", "Low Pass" };
}

juce::NormalisableRange<float> frequencyRange (int bandIndex)
{
    const auto& band = bandDefaults (bandIndex);
    // Steps of 1 Hz. The skew of 0.3 gives low frequencies more of the travel: on band 1, 80 Hz
    // lies at ((80 - 20) / 480) ^ 0.3, about 0.54 of the way.
    return { band.minFrequency, band.maxFrequency, 1.0f, 0.3f };
}

juce::NormalisableRange<float> qRange()
{
    return { 0.1f, 10.0f, 0.01f, 1.0f };
}

juce::NormalisableRange<float> gainRange()
{
    return { -24.0f, 24.0f, 0.1f, 1.0f };
}

namespace
{
    /** The texts a host shows for a value: as many decimals as the step has ("2945", "1.46", "-24.0"),
        as JUCE writes them in the C locale. JUCE's own text follows the process's C++ locale, which a
        host may set to one with a decimal comma and thousands separators.
    */
    juce::AudioParameterFloatAttributes textOfSteps (const juce::NormalisableRange<float>& range)
    {
        // The step must be above zero. Steps of 1, 0.1 and 0.01 give 0, 1 and 2 decimals; rounding
        // absorbs the float error in 0.1f, and a step above 1 still gives 0.
        const auto decimals = juce::jmax (0, juce::roundToInt (-std::log10 (range.interval)));

        return juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [decimals] (float value, int maximumLength)
            {
                // A maximum length of zero or less means no limit.
                const auto text = NumberText::fixed (value, decimals);
                return maximumLength > 0 ? text.substring (0, maximumLength) : text;
            });
    }

    std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id, const juce::String& name,
                                                               const juce::NormalisableRange<float>& range, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name, range, defaultValue, textOfSteps (range));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int index = 0; index < numBands; ++index)
    {
        const auto number = index + 1;
        const auto& band = bandDefaults (index);
        const auto name = "Band " + juce::String (number) + " ";

        // The choices, ranges and defaults are fixed here; processor and editor later find each
        // parameter by the same bandId.
        layout.add (
            std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { bandId (Prefix::type, number), 0 }, name + "Type",
                                                          typeChoices(), band.type),
            floatParameter (bandId (Prefix::freq, number), name + "Freq", frequencyRange (index), band.frequency),
            floatParameter (bandId (Prefix::q, number), name + "Q", qRange(), band.q),
            floatParameter (bandId (Prefix::gain, number), name + "Gain", gainRange(), 0.0f),
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bandId (Prefix::enabled, number), 0 }, name + "Enabled", true));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypass, 0 }, "Bypass", false));

    return layout;
}
} // namespace Parameters
