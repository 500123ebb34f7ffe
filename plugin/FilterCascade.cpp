#include "FilterCascade.h"

#include "StereoLanes.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
/** No signal a host can mean leaves a memory this large: only wild input (NaN, infinities, values near
    the float limit) does, and a memory that size overflows in later blocks once a resonant section
    rings it up. Far enough below the float limit that, from here, the next blocks stay finite. */
constexpr float largestSaneMemory = 1.0e15f;

template <size_t numSections, typename Lanes>
void runSections (StereoBiquad* const* sections, float* left, float* right, int numSamples) noexcept
{
    // Coefficients and memories live in registers for the whole block.
    Lanes b0[numSections], b1[numSections], b2[numSections], a1[numSections], a2[numSections];
    Lanes memory1[numSections], memory2[numSections];

    for (size_t k = 0; k < numSections; ++k)
    {
        const auto& section = *sections[k];
        b0[k] = Lanes::broadcast (section.coefficients[0]);
        b1[k] = Lanes::broadcast (section.coefficients[1]);
        b2[k] = Lanes::broadcast (section.coefficients[2]);
        a1[k] = Lanes::broadcast (section.coefficients[3]);
        a2[k] = Lanes::broadcast (section.coefficients[4]);
        memory1[k] = Lanes::of (section.memory1[0], section.memory1[1]);
        memory2[k] = Lanes::of (section.memory2[0], section.memory2[1]);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto sample = Lanes::load (left, right, i);

        for (size_t k = 0; k < numSections; ++k)
        {
            // The same operations, in the same order, as juce::dsp::IIR::Filter's second-order case.
            const auto input = sample;
            const auto output = (input * b0[k]) + memory1[k];
            memory1[k] = (input * b1[k]) - (output * a1[k]) + memory2[k];
            memory2[k] = (input * b2[k]) - (output * a2[k]);
            sample = output;
        }

        sample.store (left, right, i);
    }

    for (size_t k = 0; k < numSections; ++k)
    {
        for (int channel = 0; channel < Lanes::numChannels; ++channel)
        {
            sections[k]->memory1[(size_t) channel] = memory1[k].lane (channel);
            sections[k]->memory2[(size_t) channel] = memory2[k].lane (channel);
        }
    }
}

template <typename Lanes>
void runSections (StereoBiquad* const* sections, int numSections, float* left, float* right, int numSamples) noexcept
{
    switch (numSections)
    {
        case 1:
            runSections<1, Lanes> (sections, left, right, numSamples);
            break;
        case 2:
            runSections<2, Lanes> (sections, left, right, numSamples);
            break;
        case 3:
            runSections<3, Lanes> (sections, left, right, numSamples);
            break;
        case 4:
            runSections<4, Lanes> (sections, left, right, numSamples);
            break;
        case 5:
            runSections<5, Lanes> (sections, left, right, numSamples);
            break;
        default:
            for (int first = 0; first < numSections; first += 5)
                runSections<Lanes> (sections + first, juce::jmin (5, numSections - first), left, right, numSamples);
            break;
    }
}
} // namespace

void StereoBiquad::reset() noexcept
{
    memory1 = {};
    memory2 = {};
}

void processCascade (StereoBiquad* const* sections, int numSections, float* left, float* right, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSections <= 0)
        return;

    if (numChannels == 1)
        runSections<MonoLane> (sections, numSections, left, left, numSamples);
    else
        runSections<StereoLanes> (sections, numSections, left, right, numSamples);

    for (int k = 0; k < numSections; ++k)
    {
        auto& section = *sections[k];

        for (size_t channel = 0; channel < (size_t) juce::jmin (numChannels, 2); ++channel)
        {
            juce::dsp::util::snapToZero (section.memory1[channel]);
            juce::dsp::util::snapToZero (section.memory2[channel]);

            // Written so that NaN fails the test too.
            if (! (std::abs (section.memory1[channel]) <= largestSaneMemory && std::abs (section.memory2[channel]) <= largestSaneMemory))
                section.memory1[channel] = section.memory2[channel] = 0.0f;
        }
    }
}
