#include <FilterCascade.h>
#include <StereoLanes.h>

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

// The filter kernel on its own, without the processor around it, so that these tests also build for
// other CPUs with nothing but JUCE's core, audio and DSP modules.

namespace
{
/** Equal bits, or NaN on both sides: which NaN comes out (its sign and payload) is up to the CPU's
    rules for propagating NaN through a packed or a scalar operation, and is no fault of the kernel. */
bool sameSample (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
}

/** One block of test signal per channel: noise, a loud sine, near-silence that drives the memories
    towards the subnormal range, or plain silence. */
std::vector<float> signal (int kind, int numSamples, juce::Random& random)
{
    std::vector<float> samples ((size_t) numSamples);

    for (size_t i = 0; i < samples.size(); ++i)
    {
        switch (kind)
        {
            case 0:
                samples[i] = random.nextFloat() * 2.0f - 1.0f;
                break;
            case 1:
                samples[i] = 0.9f * std::sin (0.05f * (float) i);
                break;
            case 2:
                samples[i] = (random.nextFloat() - 0.5f) * 1.0e-30f;
                break;
            default:
                samples[i] = 0.0f;
                break;
        }
    }

    return samples;
}

/** A random band of any type at a frequency anywhere up to 20 kHz, at the given rate. */
BandCoefficients randomBand (juce::Random& random, double sampleRate)
{
    return designBand (random.nextInt (5), 20.0f * std::pow (1000.0f, random.nextFloat()), 0.1f + 9.9f * random.nextFloat(),
                       -24.0f + 48.0f * random.nextFloat(), sampleRate);
}

/** The kernel's sections beside the JUCE filters it must match: one per section and channel. */
struct KernelAndReference
{
    explicit KernelAndReference (const std::vector<BandCoefficients>& designs)
        : sections (designs.size())
    {
        for (size_t k = 0; k < designs.size(); ++k)
        {
            sections[k].setCoefficients (designs[k]);
            const auto& raw = designs[k];
            juce::dsp::IIR::Coefficients<float>::Ptr coefficients =
                new juce::dsp::IIR::Coefficients<float> (raw[0], raw[1], raw[2], raw[3], raw[4], raw[5]);

            for (auto& channel : reference)
                channel.emplace_back (coefficients);
        }

        for (auto& section : sections)
            pointers.push_back (&section);
    }

    /** Runs one block through both; false at the first sample that differs. */
    bool run (std::vector<float>& left, std::vector<float>& right, int numChannels, size_t& compared)
    {
        std::vector<float> expected[2] { left, right };

        for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
        {
            float* channelData[] { expected[channel].data() };
            juce::dsp::AudioBlock<float> block (channelData, 1, expected[channel].size());
            const juce::dsp::ProcessContextReplacing<float> context (block);

            for (auto& filter : reference[channel])
                filter.process (context);
        }

        processCascade (pointers.data(), (int) pointers.size(), left.data(), right.data(), numChannels, (int) left.size());

        for (size_t i = 0; i < left.size(); ++i)
        {
            if (! sameSample (expected[0][i], left[i]) || (numChannels == 2 && ! sameSample (expected[1][i], right[i])))
                return false;
        }

        compared += left.size() * (size_t) numChannels;
        return true;
    }

    std::vector<StereoBiquad> sections;
    std::vector<StereoBiquad*> pointers;
    std::vector<juce::dsp::IIR::Filter<float>> reference[2];
};
} // namespace

TEST (FilterKernel, UsesTheVectorUnitOfTheMachine)
{
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_STREQ (StereoLanes::instructionSet, "SSE2");
#elif defined(__aarch64__) || defined(_M_ARM64)
    EXPECT_STREQ (StereoLanes::instructionSet, "NEON");
#else
    GTEST_SKIP() << "kernel built as " << StereoLanes::instructionSet;
#endif
}

TEST (FilterKernel, MatchesJuceFiltersBitForBit)
{
    // Random cascades of 1 to 7 sections (more than five run in groups) at every common rate, over
    // blocks of many sizes and kinds of signal, stereo and mono: every sample must equal what a
    // chain of JUCE filters gives, each channel on its own. Subnormal memories are flushed as in the
    // audio path.
    const juce::ScopedNoDenormals noDenormals;
    size_t compared = 0;
    juce::Random random (2024);

    for (const auto sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        for (int numSections = 1; numSections <= 7; ++numSections)
        {
            for (const auto numChannels : { 2, 1 })
            {
                std::vector<BandCoefficients> designs;

                for (int k = 0; k < numSections; ++k)
                    designs.push_back (randomBand (random, sampleRate));

                KernelAndReference paths (designs);

                for (int block = 0; block < 24; ++block)
                {
                    const auto numSamples = random.nextInt (4) == 0 ? 1 + random.nextInt (8) : 1 + random.nextInt (700);
                    const auto kind = random.nextInt (4);
                    auto left = signal (kind, numSamples, random), right = signal (kind, numSamples, random);

                    ASSERT_TRUE (paths.run (left, right, numChannels, compared))
                        << sampleRate << " Hz, " << numSections << " sections, " << numChannels << " channels, block " << block;
                }
            }
        }
    }

    std::cout << "[ kernel   ] " << StereoLanes::instructionSet << ": " << compared << " samples compared with JUCE's filters" << std::endl;
}

TEST (FilterKernel, MonoPathEqualsTheLeftLane)
{
    const juce::ScopedNoDenormals noDenormals;
    juce::Random random (7);
    std::vector<BandCoefficients> designs;

    for (int k = 0; k < 5; ++k)
        designs.push_back (randomBand (random, 48000.0));

    KernelAndReference stereo (designs), mono (designs);
    size_t compared = 0;

    for (int block = 0; block < 64; ++block)
    {
        const auto kind = random.nextInt (4);
        auto left = signal (kind, 1 + random.nextInt (600), random), right = signal (kind, (int) left.size(), random);
        auto monoLeft = left, unused = right;

        ASSERT_TRUE (stereo.run (left, right, 2, compared));
        ASSERT_TRUE (mono.run (monoLeft, unused, 1, compared));
        ASSERT_EQ (0, std::memcmp (left.data(), monoLeft.data(), left.size() * sizeof (float))) << "block " << block;
    }
}

TEST (FilterKernel, WildInputGivesTheSameSamplesThenClears)
{
    // NaN, infinities and values near the float limit: within the block they reach the output just
    // as through JUCE's filters (NaN compared as NaN, whatever its sign), and afterwards the kernel
    // has cleared its memories where JUCE's filters would stay stuck.
    const juce::ScopedNoDenormals noDenormals;
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    constexpr auto largest = std::numeric_limits<float>::max();

    for (const auto wild : { nan, -nan, infinity, -infinity, largest, -largest })
    {
        juce::Random random (3);
        std::vector<BandCoefficients> designs;

        for (int k = 0; k < 5; ++k)
            designs.push_back (randomBand (random, 48000.0));

        KernelAndReference paths (designs);
        size_t compared = 0;
        auto left = signal (0, 256, random), right = signal (0, 256, random);
        left[100] = right[37] = wild;

        ASSERT_TRUE (paths.run (left, right, 2, compared)) << wild;

        auto quietLeft = signal (0, 256, random), quietRight = quietLeft;
        processCascade (paths.pointers.data(), 5, quietLeft.data(), quietRight.data(), 2, 256);

        for (size_t i = 0; i < quietLeft.size(); ++i)
            ASSERT_TRUE (std::isfinite (quietLeft[i]) && std::isfinite (quietRight[i])) << wild << " at " << i;
    }
}
