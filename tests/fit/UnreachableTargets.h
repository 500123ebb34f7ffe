#pragma once

// Targets five bands cannot follow exactly, shared by the fit's tests and its benchmark.

#include <EqualiserFit.h>

#include <juce_core/juce_core.h>

namespace UnreachableTargets
{
inline float logUniform (juce::Random& random, float low, float high)
{
    return low * std::pow (high / low, random.nextFloat());
}

/** 8 to 12 bells and shelves of 2 to 8 dB either way, anywhere, with the mean taken out. */
inline EqualiserFit::Target next (juce::Random& random)
{
    const EqualiserFit::Target flat { { 20.0, 20000.0 }, { 0.0, 0.0 } };
    EqualiserFit::Target target;
    const auto count = 8 + random.nextInt (5);

    for (int i = 0; i < count; ++i)
    {
        // Any band's design serves; band 5's range is used only to pick the frequency anywhere.
        EqualiserFit::Settings one {};
        const auto type = std::array { BandType::LowShelf, BandType::Peak, BandType::Peak, BandType::Peak,
                                       BandType::HighShelf }[(size_t) random.nextInt (5)];
        const auto gain = (2.0f + 6.0f * random.nextFloat()) * (random.nextBool() ? 1.0f : -1.0f);
        one[0] = { type, logUniform (random, 20.0f, 20000.0f), logUniform (random, 0.5f, 4.0f), gain, true };
        const auto reached = EqualiserFit::evaluate (one, flat, {});

        if (target.frequencies.empty())
        {
            target.frequencies = reached.gridFrequencies;
            target.levelsDb.assign (reached.gridFrequencies.size(), 0.0);
        }

        for (size_t p = 0; p < reached.fittedDb.size(); ++p)
            target.levelsDb[p] += reached.fittedDb[p] - reached.levelDb;
    }

    return target;
}

/** The seed of the benchmark's set. */
inline constexpr int benchmarkSeed = 11;
} // namespace UnreachableTargets
