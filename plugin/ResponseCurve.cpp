/*
 * Freezes the enabled bands' designs when the curve is made, so evaluating a frequency later
 * touches no parameter.
 */
#include "ResponseCurve.h"

#include "BandDesign.h"

ResponseCurve::ResponseCurve (juce::AudioProcessorValueTreeState& parameters, double rate)
    : sampleRate (rate)
{
    using namespace Parameters;

    const auto value = [&parameters] (const char* prefix, int number)
    { return parameters.getRawParameterValue (bandId (prefix, number))->load(); };

    for (int number = 1; number <= numBands; ++number)
    {
        if (value (Prefix::enabled, number) <= 0.5f)
            continue;

        // Enabled bands are packed from the front: with only bands 2 and 4 on, they fill slots 0
        // and 1.
        enabledBands[(size_t) numEnabled++] = normalise (designBand ((int) value (Prefix::type, number), value (Prefix::freq, number),
                                                                     value (Prefix::q, number), value (Prefix::gain, number), sampleRate));
    }
}

float ResponseCurve::levelDbAt (float frequency) const noexcept
{
    // Bands in series multiply their gains, so decibels add: +6 and -2 give +4.
    auto total = 0.0f;

    for (int band = 0; band < numEnabled; ++band)
        total += bandLevelDb (enabledBands[(size_t) band], frequency, sampleRate);

    return total;
}
