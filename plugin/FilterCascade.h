#pragma once

#include "BandDesign.h"

#include <array>

/** One band's second-order section for a left and a right channel, which always share coefficients.

    It computes exactly what juce::dsp::IIR::Filter<float> computes for each channel: the transposed
    direct form II in the same order of operations, and the same snap of both memories to zero at the
    end of every block; so its output is bit-identical to a pair of those filters.
*/
struct StereoBiquad
{
    void setCoefficients (const BandCoefficients& raw) noexcept { coefficients = normalise (raw); }
    void reset() noexcept;

    /** b0, b1, b2, a1, a2, normalised by a0. A new section passes its input through. */
    std::array<float, 5> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    /** The two memories of the section, per channel. */
    std::array<float, 2> memory1 {}, memory2 {};
};

/** Filters one block in place through the sections, in series and sample by sample, with both
    channels in one SIMD register (numChannels 2) or the left channel alone (numChannels 1).

    At the end it snaps each section's memories to zero as a JUCE filter does, and clears a channel's
    memories that are no longer finite or have grown far beyond any real signal: a NaN or infinity at
    the input would otherwise silence the channel for good, and a huge finite value would overflow
    into one a few samples later.
*/
void processCascade (StereoBiquad* const* sections, int numSections, float* left, float* right, int numChannels, int numSamples) noexcept;
