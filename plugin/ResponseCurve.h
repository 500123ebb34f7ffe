#pragma once

#include "Parameters.h"

/** The equaliser's combined magnitude response as its parameters stand: the sum, in dB, of the level
    of every enabled band, each band floored at -100 dB. Bypass is not read: the curve shows what the
    bands do. The bands are read and designed once, when the curve is made, with the same design the
    audio path uses.
*/
class ResponseCurve
{
public:
    ResponseCurve (juce::AudioProcessorValueTreeState& parameters, double sampleRate);

    /** Level in dB at a frequency in Hz; any frequency is evaluated, also above half the sample rate. */
    float levelDbAt (float frequency) const noexcept;

    int getNumEnabledBands() const noexcept { return numEnabled; }

private:
    std::array<std::array<float, 5>, Parameters::numBands> enabledBands {};
    int numEnabled = 0;
    double sampleRate;
};
