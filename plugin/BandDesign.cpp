/*
 * Turns a band's type, frequency, Q and gain into a second-order section, and works out how loud
 * such a section is at a given frequency. The public functions are thin: they pick the float or
 * double instantiation of shared templates, so both precisions follow the same formulas. A raw
 * section has to pass through normalise before its level or power is asked for. FrequencyTerms
 * holds the trigonometry for one frequency at one sample rate, and nothing here keeps state
 * between calls.
 */
#include "BandDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
// The lower bound on the linear gain of the shelves and the peak (-300 dB), which keeps A above zero.
template <typename Value>
const Value minimumGain = juce::Decibels::decibelsToGain (Value (-300), Value (-301));

// The square root of the linear gain: +12 dB is a gain of 3.98 and gives about 2.0. decibelsToGain
// returns zero from -100 dB down, so the floor takes over there; without it the peak would divide
// by zero.
template <typename Value>
Value shelfAmplitude (Value gainDb) noexcept
{
    return std::sqrt (juce::jmax (juce::Decibels::decibelsToGain (gainDb), minimumGain<Value>));
}

// Radians per sample, for the peak as well as the shelves. Holding the frequency at 2 Hz or more
// keeps the sine of the result, and with it the bandwidth term, above zero.
template <typename Value>
Value shelfOmega (Value frequency, Value sampleRate) noexcept
{
    return (2 * juce::MathConstants<Value>::pi * juce::jmax (frequency, Value (2))) / sampleRate;
}

// Past Nyquist every design turns unstable (a 12 kHz shelf at 22.05 kHz, say); up to here each is
// still well-behaved.
constexpr auto highestDesignRatio = 0.49;

// The terms both shelves are built from; they differ only in signs.
template <typename Value>
struct ShelfTerms
{
    ShelfTerms (Value frequency, Value q, Value gainDb, Value sampleRate) noexcept
        : A (shelfAmplitude (gainDb))
        , aminus1 (A - 1)
        , aplus1 (A + 1)
    {
        const auto omega = shelfOmega (frequency, sampleRate);
        coso = std::cos (omega);
        beta = std::sin (omega) * std::sqrt (A) / q;
        aminus1TimesCoso = aminus1 * coso;
    }

    // The order matters twice: A is initialised before the two members computed from it, and the
    // shelf designs unpack all six by position.
    Value A, aminus1, aplus1, coso = 0, beta = 0, aminus1TimesCoso = 0;
};

template <typename Value>
std::array<Value, 6> design (int type, Value requestedFrequency, Value q, Value gainDb, double sampleRate) noexcept
{
    const auto fs = static_cast<Value> (sampleRate);
    // At 22.05 kHz a request for 12 kHz is designed at 10804.5 Hz. Only the top is limited here,
    // and q must not be zero, as every design divides by it.
    const auto frequency = juce::jmin (requestedFrequency, static_cast<Value> (highestDesignRatio) * fs);
    constexpr auto pi = juce::MathConstants<Value>::pi;

    switch (static_cast<BandType> (type))
    {
        case BandType::HighPass:
        {
            // At a quarter of the sample rate n is 1, so a Q of 0.707 gives c1 = 0.293 and the
            // section 0.293, -0.586, 0.293, 1, 0, 0.172. The b terms sum to zero, which blocks a
            // constant input.
            const auto n = std::tan (pi * frequency / fs);
            const auto nSquared = n * n;
            const auto invQ = 1 / q;
            const auto c1 = 1 / (1 + invQ * n + nSquared);

            return { c1, c1 * -2, c1, 1, c1 * 2 * (nSquared - 1), c1 * (1 - invQ * n + nSquared) };
        }

        case BandType::LowShelf:
        {
            // At 0 dB, A is 1 and aminus1 is 0, so the b row equals the a row and the shelf is
            // flat.
            const auto [A, aminus1, aplus1, coso, beta, aminus1TimesCoso] = ShelfTerms<Value> (frequency, q, gainDb, fs);

            return { A * (aplus1 - aminus1TimesCoso + beta), A * 2 * (aminus1 - aplus1 * coso), A * (aplus1 - aminus1TimesCoso - beta),
                     aplus1 + aminus1TimesCoso + beta,       -2 * (aminus1 + aplus1 * coso),    aplus1 + aminus1TimesCoso - beta };
        }

        case BandType::Peak:
        {
            const auto A = shelfAmplitude (gainDb);
            const auto omega = shelfOmega (frequency, fs);
            const auto alpha = std::sin (omega) / (q * 2);
            const auto c2 = -2 * std::cos (omega);
            // A scales alpha up in the numerator and down in the denominator, so at the centre
            // frequency the ratio is A squared, the requested linear gain.
            const auto alphaTimesA = alpha * A;
            const auto alphaOverA = alpha / A;

            return { 1 + alphaTimesA, c2, 1 - alphaTimesA, 1 + alphaOverA, c2, 1 - alphaOverA };
        }

        case BandType::HighShelf:
        {
            // The low shelf with the signs of the cosine and of both middle coefficients flipped,
            // which mirrors it to the top of the spectrum.
            const auto [A, aminus1, aplus1, coso, beta, aminus1TimesCoso] = ShelfTerms<Value> (frequency, q, gainDb, fs);

            return { A * (aplus1 + aminus1TimesCoso + beta), A * -2 * (aminus1 + aplus1 * coso), A * (aplus1 + aminus1TimesCoso - beta),
                     aplus1 - aminus1TimesCoso + beta,       2 * (aminus1 - aplus1 * coso),      aplus1 - aminus1TimesCoso - beta };
        }

        case BandType::LowPass:
        {
            // The reciprocal of the high pass's n, hence the swapped signs in a1. With b1
            // positive, the b terms cancel at Nyquist instead of at zero frequency.
            const auto n = 1 / std::tan (pi * frequency / fs);
            const auto nSquared = n * n;
            const auto invQ = 1 / q;
            const auto c1 = 1 / (1 + invQ * n + nSquared);

            return { c1, c1 * 2, c1, 1, c1 * 2 * (1 - nSquared), c1 * (1 - invQ * n + nSquared) };
        }
    }

    return { 1, 0, 0, 1, 0, 0 };
}

template <typename Value>
std::array<Value, 5> normaliseSection (const std::array<Value, 6>& raw) noexcept
{
    const auto a0 = raw[3];
    // An a0 of zero gives five zeros, a silent section, rather than infinities.
    const auto a0Inv = ! juce::approximatelyEqual (a0, Value (0)) ? 1 / a0 : Value (0);

    return { raw[0] * a0Inv, raw[1] * a0Inv, raw[2] * a0Inv, raw[4] * a0Inv, raw[5] * a0Inv };
}

// The lowest level a band reports, as a level and as a squared magnitude.
constexpr auto floorDb = -100.0;
// Divided by 10, not 20, because this is a squared magnitude: -100 dB is 1e-10.
const auto floorPower = std::pow (10.0, floorDb / 10);

// |H|^2 at z = e^(-jw), with the real and imaginary parts written out: much cheaper than complex
// arithmetic for the thousands of points a response curve needs.
template <typename Value>
double powerRatio (const std::array<Value, 5>& normalised, const FrequencyTerms& terms) noexcept
{
    const auto [cos1, sin1, cos2, sin2] = terms;
    const auto [b0, b1, b2, a1, a2] = normalised;
    const auto numeratorReal = b0 + b1 * cos1 + b2 * cos2;
    const auto numeratorImaginary = b1 * sin1 + b2 * sin2;
    // The leading 1.0 is a0 after normalisation, which is why raw sections cannot be evaluated
    // here.
    const auto denominatorReal = 1.0 + a1 * cos1 + a2 * cos2;
    const auto denominatorImaginary = a1 * sin1 + a2 * sin2;

    const auto numeratorPower = numeratorReal * numeratorReal + numeratorImaginary * numeratorImaginary;
    const auto denominatorPower = denominatorReal * denominatorReal + denominatorImaginary * denominatorImaginary;
    return numeratorPower / denominatorPower;
}

} // namespace

BandCoefficients designBand (int type, float frequency, float q, float gainDb, double sampleRate) noexcept
{
    return design (type, frequency, q, gainDb, sampleRate);
}

PreciseBandCoefficients designBandPrecisely (int type, double frequency, double q, double gainDb, double sampleRate) noexcept
{
    return design (type, frequency, q, gainDb, sampleRate);
}

std::array<float, 5> normalise (const BandCoefficients& raw) noexcept
{
    return normaliseSection (raw);
}

std::array<double, 5> normalise (const PreciseBandCoefficients& raw) noexcept
{
    return normaliseSection (raw);
}

FrequencyTerms::FrequencyTerms (float frequency, double sampleRate) noexcept
{
    const auto w = juce::MathConstants<double>::twoPi * static_cast<double> (frequency) / sampleRate;
    cos1 = std::cos (w);
    sin1 = std::sin (w);
    cos2 = std::cos (2.0 * w);
    sin2 = std::sin (2.0 * w);
}

float bandLevelDb (const std::array<float, 5>& normalised, float frequency, double sampleRate) noexcept
{
    return bandLevelDb (normalised, FrequencyTerms (frequency, sampleRate));
}

float bandLevelDb (const std::array<float, 5>& normalised, const FrequencyTerms& terms) noexcept
{
    const auto magnitude = static_cast<float> (std::sqrt (powerRatio (normalised, terms)));

    // Negated so that NaN, which fails every comparison, also lands on the floor.
    if (! (magnitude > 0.0f))
        return (float) floorDb;

    return juce::jmax ((float) floorDb, 20.0f * std::log10 (magnitude));
}

namespace
{
template <typename Value>
double flooredPower (const std::array<Value, 5>& normalised, const FrequencyTerms& terms) noexcept
{
    const auto power = powerRatio (normalised, terms);
    // NaN compares false and so becomes the floor. A result above zero keeps the logarithm of a
    // product of bands finite.
    return power > floorPower ? power : floorPower;
}

// Multiplies into what powers already holds, so the caller starts it at 1 and calls once per band.
// Two bands at +6 dB give 3.98 * 3.98 = 15.8, which is 12 dB.
template <typename Value>
void multiplyPowers (const std::array<Value, 5>& normalised, std::span<const FrequencyTerms> terms, std::span<double> powers) noexcept
{
    jassert (terms.size() == powers.size());

    for (size_t i = 0; i < terms.size(); ++i)
        powers[i] *= flooredPower (normalised, terms[i]);
}
} // namespace

double bandPower (const std::array<double, 5>& normalised, const FrequencyTerms& terms) noexcept
{
    return flooredPower (normalised, terms);
}

void multiplyBandPowers (const std::array<double, 5>& normalised, std::span<const FrequencyTerms> terms, std::span<double> powers) noexcept
{
    multiplyPowers (normalised, terms, powers);
}

void multiplyBandPowers (const std::array<float, 5>& normalised, std::span<const FrequencyTerms> terms, std::span<double> powers) noexcept
{
    multiplyPowers (normalised, terms, powers);
}
