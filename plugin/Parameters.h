#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's 26 parameters: five per band and the global bypass. IDs are a prefix followed by
    the band number 1 to 5 ("freq3"); the layout adds them band by band, then "bypass".
*/
namespace Parameters
{
constexpr int numBands = 5;

namespace Prefix
{
    constexpr auto type = "type";
    constexpr auto freq = "freq";
    constexpr auto q = "q";
    constexpr auto gain = "gain";
    constexpr auto enabled = "enabled";
} // namespace Prefix

constexpr auto bypass = "bypass";

/** The ID of one band's parameter, e.g. bandId (Prefix::gain, 3) is "gain3". */
juce::String bandId (const char* prefix, int bandNumber);

/** What differs from band to band: the frequency range and the defaults. */
struct BandDefaults
{
    float minFrequency, maxFrequency;
    int type;
    float frequency, q;
};

const BandDefaults& bandDefaults (int bandIndex);

/** The texts of the type choices, in BandType order. */
juce::StringArray typeChoices();

juce::NormalisableRange<float> frequencyRange (int bandIndex);
juce::NormalisableRange<float> qRange();
juce::NormalisableRange<float> gainRange();

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace Parameters
