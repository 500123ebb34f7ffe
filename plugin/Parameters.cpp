#include "Parameters.h"

#include <charconv>

namespace Parameters
{
juce::String bandId (const char* prefix, int bandNumber)
{
    return juce::String (prefix) + juce::String (bandNumber);
}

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

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int index = 0; index < numBands; ++index)
    {
        const auto number = index + 1;
        const auto& band = bandDefaults (index);
        const auto name = "Band " + juce::String (number) + " ";

        layout.add (
            std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { bandId (Prefix::type, number), 0 }, name + "Type",
                                                          typeChoices(), band.type),
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { bandId (Prefix::freq, number), 0 }, name + "Freq",
                                                         frequencyRange (index), band.frequency),
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { bandId (Prefix::q, number), 0 }, name + "Q", qRange(), band.q),
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { bandId (Prefix::gain, number), 0 }, name + "Gain", gainRange(),
                                                         0.0f),
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bandId (Prefix::enabled, number), 0 }, name + "Enabled", true));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypass, 0 }, "Bypass", false));

    return layout;
}
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    const auto* end = trimmed.data() + trimmed.size();
    double value = 0.0;
    const auto [ptr, error] = std::from_chars (trimmed.data(), end, value);

    if (trimmed.empty() || error != std::errc() || ptr != end || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace Parameters
