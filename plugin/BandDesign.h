#pragma once

#include <array>
#include <span>

/** The type of one equaliser band; the "type" parameters hold these as choice indices. */
enum class BandType
{
    HighPass,
    LowShelf,
    Peak,
    HighShelf,
    LowPass
};

/** Whether a band of this type heeds its gain: the passes do not. */
constexpr bool usesGain (BandType type) noexcept
{
    return type == BandType::LowShelf || type == BandType::Peak || type == BandType::HighShelf;
}

/** b0, b1, b2, a0, a1, a2 of one second-order section, before normalisation by a0. */
using BandCoefficients = std::array<float, 6>;

/** Designs one band's section. This is the only place the band formulas live: the audio path loads
    the result into its filters and the response display evaluates it.

    All arithmetic is single precision, in exactly the order JUCE's own biquad designs use, so the
    sections are bit-identical to theirs. A frequency above 0.49 times the sample rate is designed
    at that limit, since past Nyquist every design would be unstable (at 22.05 kHz the top bands
    reach beyond it). A type outside the band types designs a flat section.
*/
BandCoefficients designBand (int type, float frequency, float q, float gainDb, double sampleRate) noexcept;

/** The same designs in double precision, for fitting: the single-precision sections change in steps
    of one rounding as the parameters move, which a fit at low frequencies cannot follow. The audio
    path and the display use the single-precision designs above.
*/
using PreciseBandCoefficients = std::array<double, 6>;
PreciseBandCoefficients designBandPrecisely (int type, double frequency, double q, double gainDb, double sampleRate) noexcept;

/** The five values b0/a0, b1/a0, b2/a0, a1/a0, a2/a0, rounded exactly as
    juce::dsp::IIR::Coefficients stores them.
*/
std::array<float, 5> normalise (const BandCoefficients& raw) noexcept;
std::array<double, 5> normalise (const PreciseBandCoefficients& raw) noexcept;

/** Level in dB of a normalised section at a frequency, evaluated in double precision. Never below
    -100 dB; a magnitude that is zero or not a number also counts as -100 dB.
*/
float bandLevelDb (const std::array<float, 5>& normalised, float frequency, double sampleRate) noexcept;

/** The cosines and sines of one frequency that a level evaluation needs: worth keeping when many
    sections are evaluated at the same frequencies, as a curve fit does.
*/
struct FrequencyTerms
{
    FrequencyTerms (float frequency, double sampleRate) noexcept;

    double cos1, sin1, cos2, sin2;
};

/** The same level as above, from terms computed once. */
float bandLevelDb (const std::array<float, 5>& normalised, const FrequencyTerms&) noexcept;
/** The squared magnitude of a precise section, never below that of -100 dB: the level is ten times
    its logarithm, and the levels of several bands are one logarithm of their product, which is
    what makes a fit fast.
*/
double bandPower (const std::array<double, 5>& normalised, const FrequencyTerms&) noexcept;
/** Multiplies each power by the section's power at the matching terms, in one loop the compiler
    can vectorise: of a precise section, or of one as played, evaluated in double precision.
*/
void multiplyBandPowers (const std::array<double, 5>& normalised, std::span<const FrequencyTerms>, std::span<double> powers) noexcept;
void multiplyBandPowers (const std::array<float, 5>& normalised, std::span<const FrequencyTerms>, std::span<double> powers) noexcept;
