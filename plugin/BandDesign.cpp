#include "BandDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>

namespace
{
// Shared by the shelves and the peak: the lower bound on the linear gain keeps A above zero.
float shelfAmplitude (float gainDb) noexcept
{
    const auto gain = juce::Decibels::decibelsToGain (gainDb);
    return std::sqrt (juce::jmax (gain, juce::Decibels::decibelsToGain (-300.0f, -301.0f)));
}

float shelfOmega (float frequency, float sampleRate) noexcept
{
    return (2 * juce::MathConstants<float>::pi * juce::jmax (frequency, 2.0f)) / sampleRate;
}

// Past Nyquist every design turns unstable (a 12 kHz shelf at 22.05 kHz, say); up to here each is
// still well-behaved.
constexpr auto highestDesignRatio = 0.49f;
} // namespace

BandCoefficients designBand (int type, float requestedFrequency, float q, float gainDb, double sampleRate) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const auto frequency = juce::jmin (requestedFrequency, highestDesignRatio * fs);
    constexpr auto pi = juce::MathConstants<float>::pi;

    switch (static_cast<BandType> (type))
    {
        case BandType::HighPass:
        {
            const auto n = std::tan (pi * frequency / fs);
            const auto nSquared = n * n;
            const auto invQ = 1 / q;
            const auto c1 = 1 / (1 + invQ * n + nSquared);

            return { c1, c1 * -2, c1, 1, c1 * 2 * (nSquared - 1), c1 * (1 - invQ * n + nSquared) };
        }

        case BandType::LowShelf:
        {
            const auto A = shelfAmplitude (gainDb);
            const auto aminus1 = A - 1;
            const auto aplus1 = A + 1;
            const auto omega = shelfOmega (frequency, fs);
            const auto coso = std::cos (omega);
            const auto beta = std::sin (omega) * std::sqrt (A) / q;
            const auto aminus1TimesCoso = aminus1 * coso;

            return { A * (aplus1 - aminus1TimesCoso + beta), A * 2 * (aminus1 - aplus1 * coso), A * (aplus1 - aminus1TimesCoso - beta),
                     aplus1 + aminus1TimesCoso + beta,       -2 * (aminus1 + aplus1 * coso),    aplus1 + aminus1TimesCoso - beta };
        }

        case BandType::Peak:
        {
            const auto A = shelfAmplitude (gainDb);
            const auto omega = shelfOmega (frequency, fs);
            const auto alpha = std::sin (omega) / (q * 2);
            const auto c2 = -2 * std::cos (omega);
            const auto alphaTimesA = alpha * A;
            const auto alphaOverA = alpha / A;

            return { 1 + alphaTimesA, c2, 1 - alphaTimesA, 1 + alphaOverA, c2, 1 - alphaOverA };
        }

        case BandType::HighShelf:
        {
            const auto A = shelfAmplitude (gainDb);
            const auto aminus1 = A - 1;
            const auto aplus1 = A + 1;
            const auto omega = shelfOmega (frequency, fs);
            const auto coso = std::cos (omega);
            const auto beta = std::sin (omega) * std::sqrt (A) / q;
            const auto aminus1TimesCoso = aminus1 * coso;

            return { A * (aplus1 + aminus1TimesCoso + beta), A * -2 * (aminus1 + aplus1 * coso), A * (aplus1 + aminus1TimesCoso - beta),
                     aplus1 - aminus1TimesCoso + beta,       2 * (aminus1 - aplus1 * coso),      aplus1 - aminus1TimesCoso - beta };
        }

        case BandType::LowPass:
        {
            const auto n = 1 / std::tan (pi * frequency / fs);
            const auto nSquared = n * n;
            const auto invQ = 1 / q;
            const auto c1 = 1 / (1 + invQ * n + nSquared);

            return { c1, c1 * 2, c1, 1, c1 * 2 * (1 - nSquared), c1 * (1 - invQ * n + nSquared) };
        }
    }

    return { 1, 0, 0, 1, 0, 0 };
}

std::array<float, 5> normalise (const BandCoefficients& raw) noexcept
{
    const auto a0 = raw[3];
    const auto a0Inv = ! juce::approximatelyEqual (a0, 0.0f) ? 1 / a0 : 0.0f;

    return { raw[0] * a0Inv, raw[1] * a0Inv, raw[2] * a0Inv, raw[4] * a0Inv, raw[5] * a0Inv };
}

float bandLevelDb (const std::array<float, 5>& normalised, float frequency, double sampleRate) noexcept
{
    constexpr auto floorDb = -100.0f;
    using Complex = std::complex<double>;

    const auto z = std::exp (Complex (0.0, -juce::MathConstants<double>::twoPi * static_cast<double> (frequency) / sampleRate));

    Complex numerator = 0.0, factor = 1.0;

    for (size_t i = 0; i < 3; ++i)
    {
        numerator += static_cast<double> (normalised[i]) * factor;
        factor *= z;
    }

    Complex denominator = 1.0;
    factor = z;

    for (size_t i = 3; i < 5; ++i)
    {
        denominator += static_cast<double> (normalised[i]) * factor;
        factor *= z;
    }

    const auto ratio = numerator / denominator;
    const auto magnitude = static_cast<float> (std::hypot (ratio.real(), ratio.imag()));

    if (! (magnitude > 0.0f))
        return floorDb;

    return juce::jmax (floorDb, 20.0f * std::log10 (magnitude));
}
