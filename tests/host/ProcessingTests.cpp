#include "HostedPlugin.h"

#include <limits>

using namespace Host;

class HostProcessing : public ::testing::TestWithParam<FormatName>
{
protected:
    /** Two instances with the same settings, to be fed the same input. */
    struct Pair
    {
        std::unique_ptr<juce::AudioPluginInstance> a, b;

        void prepare (double sampleRate, int blockSize) const
        {
            Host::prepare (*a, sampleRate, blockSize);
            Host::prepare (*b, sampleRate, blockSize);
        }

        /** Processes the input through both and returns a's output; fails when they differ. */
        juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input) const
        {
            juce::AudioBuffer<float> outA (input), outB (input);
            processOnce (*a, outA);
            processOnce (*b, outB);
            EXPECT_TRUE (bitIdentical (outA, outB)) << "two instances differ on a block of " << input.getNumSamples();
            return outA;
        }
    };

    Pair makePair (const char* program) const
    {
        Pair pair { load (GetParam()), load (GetParam()) };

        if (pair.a != nullptr && pair.b != nullptr)
        {
            selectProgram (*pair.a, program);
            selectProgram (*pair.b, program);
        }

        return pair;
    }
};

TEST_P (HostProcessing, NoiseAtEveryRateAndBlockSizeStaysFiniteDeterministicAndNeverSubnormal)
{
    const double sampleRates[] { 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    const int blockSizes[] { 1, 7, 32, 64, 500, 512, 1024, 4096, 8192 };

    // Blocks up to 16 times the announced size.
    constexpr int preparedBlockSize = 512;

    // "Vocal Clarity": boosts with narrow peaks, whose slow decay is where subnormals would appear.
    const auto pair = makePair ("Vocal Clarity");
    ASSERT_NE (pair.a, nullptr);
    ASSERT_NE (pair.b, nullptr);

    juce::Random random (44);

    // One pair of instances through every rate: each rate change comes without releaseResources.
    for (const auto sampleRate : sampleRates)
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
        pair.prepare (sampleRate, preparedBlockSize);

        // Every size, several blocks each, many of them larger than the prepared size.
        for (const auto blockSize : blockSizes)
        {
            for (int block = 0; block < juce::jmax (2, 2048 / blockSize); ++block)
            {
                juce::AudioBuffer<float> input (2, blockSize);
                fillWithNoise (input, random);
                const auto output = pair.process (input);
                ASSERT_EQ (firstNonFinite (output), -1) << "block size " << blockSize;
            }
        }

        // Sizes varying from one block to the next, up to twice 512.
        for (int block = 0; block < 64; ++block)
        {
            juce::AudioBuffer<float> input (2, random.nextInt ({ 1, 1025 }));
            fillWithNoise (input, random);
            ASSERT_EQ (firstNonFinite (pair.process (input)), -1);
        }

        // Then silence, long enough for the filters to ring all the way down.
        const auto silentBlocks = (int) (sampleRate * 0.5) / 512;

        for (int block = 0; block < silentBlocks; ++block)
        {
            juce::AudioBuffer<float> input (2, 512);
            input.clear();
            const auto output = pair.process (input);
            ASSERT_EQ (firstSubnormal (output), -1) << "silent block " << block;
            ASSERT_EQ (firstNonFinite (output), -1) << "silent block " << block;
        }
    }
}

TEST_P (HostProcessing, BlocksLongerThanAnnouncedSoundLikeAnnouncedOnes)
{
    // Every sample of a long block must be processed, and just as announced-size blocks would be.
    const auto pair = makePair ("Bright Air");
    ASSERT_NE (pair.a, nullptr);
    ASSERT_NE (pair.b, nullptr);
    pair.prepare (48000.0, 512);

    juce::Random random (3);
    juce::AudioBuffer<float> input (2, 4096 + 100);
    fillWithNoise (input, random);

    juce::AudioBuffer<float> whole (input), inAnnouncedBlocks (input);
    processOnce (*pair.a, whole);

    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        const auto length = juce::jmin (512, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (inAnnouncedBlocks.getArrayOfWritePointers(), 2, start, length);
        processOnce (*pair.b, block);
    }

    EXPECT_TRUE (bitIdentical (whole, inAnnouncedBlocks));
}

TEST_P (HostProcessing, RecoversFromBadInput)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        float value;
        bool wholeBlock;
    };

    const Case cases[] {
        { "one NaN", nan, false },
        { "one +inf", inf, false },
        { "one -inf", -inf, false },
        { "a block of NaN", nan, true },
        { "a block of +inf", inf, true },
        { "a block at the float limit", std::numeric_limits<float>::max(), true },
        { "a block of subnormals", std::numeric_limits<float>::denorm_min() * 7, true },
    };

    constexpr int blockSize = 256;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto instance = load (GetParam());
        ASSERT_NE (instance, nullptr);
        selectProgram (*instance, "Bright Air");
        prepare (*instance, 48000.0, blockSize);

        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int block = 0; block < 4; ++block)
        {
            fillWithNoise (buffer, random);

            if (block == 1)
            {
                if (c.wholeBlock)
                    for (int channel = 0; channel < 2; ++channel)
                        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), c.value, blockSize);
                else
                    buffer.setSample (0, 100, c.value);
            }

            processOnce (*instance, buffer);

            // Whatever a bad block gives out, the blocks after it must be clean.
            if (block > 1)
            {
                ASSERT_EQ (firstNonFinite (buffer), -1) << "block " << block;
                ASSERT_EQ (firstSubnormal (buffer), -1) << "block " << block;
            }
        }
    }
}

TEST_P (HostProcessing, HostBypassSwitchPlaysOurBypass)
{
    const auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    selectProgram (*instance, "Vocal Clarity");
    prepare (*instance, 48000.0, 512);
    const Parameters parameters (*instance, GetParam());
    const auto bypass = parameters.indexOf ("bypass");

    auto* hostBypass = instance->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);

    juce::Random random (3);
    juce::AudioBuffer<float> input (2, 512);

    for (const auto on : { true, false, true })
    {
        SCOPED_TRACE (on ? "switched on" : "switched off");
        hostBypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
        settle (*instance);
        EXPECT_EQ (parameters.plain (bypass), on ? 1.0f : 0.0f) << "the host's switch did not move our Bypass";

        fillWithNoise (input, random);
        auto output = input;
        processOnce (*instance, output);
        EXPECT_EQ (bitIdentical (output, input), on);
    }

    // Our Bypass switched from elsewhere (the editor, automation) stays as set: the host's switch,
    // left where it is, does not put it back.
    parameters.setPlain ("bypass", 0.0f);
    settle (*instance);
    settle (*instance);
    EXPECT_EQ (parameters.plain (bypass), 0.0f);
}

TEST_P (HostProcessing, LayoutsAcceptedAndRefused)
{
    using Set = juce::AudioChannelSet;
    const auto isLv2 = juce::String (GetParam()) == "LV2";

    struct Case
    {
        Set input, output;
        bool acceptedByVst3, acceptedByLv2;
    };

    // LV2 has fixed ports (two in, two out) and no way to negotiate a layout, so only VST3 can hand
    // over a mono track.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), true, false },
        { Set::stereo(), Set::mono(), false, false },
        { Set::mono(), Set::mono(), false, false },
    };

    for (const auto& c : cases)
    {
        const auto instance = load (GetParam());
        ASSERT_NE (instance, nullptr);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);

        EXPECT_EQ (instance->setBusesLayout (layout), isLv2 ? c.acceptedByLv2 : c.acceptedByVst3)
            << c.input.getDescription() << " in, " << c.output.getDescription() << " out";
    }
}

TEST_P (HostProcessing, MonoInputFeedsBothOutputsEqualised)
{
    if (juce::String (GetParam()) == "LV2")
        GTEST_SKIP() << "LV2 ports are fixed at two in and two out";

    constexpr int blockSize = 512;
    const auto mono = load (GetParam());
    const auto stereo = load (GetParam());
    ASSERT_NE (mono, nullptr);
    ASSERT_NE (stereo, nullptr);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (mono->setBusesLayout (layout));
    ASSERT_EQ (mono->getTotalNumInputChannels(), 1);

    for (auto* instance : { mono.get(), stereo.get() })
    {
        selectProgram (*instance, "Warm Body");
        prepare (*instance, 48000.0, blockSize);
    }

    juce::Random random (5);

    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> input (1, blockSize);
        fillWithNoise (input, random);

        // The host's second channel is output only; what it held before must not leak out.
        juce::AudioBuffer<float> monoBuffer (2, blockSize), stereoBuffer (2, blockSize);
        monoBuffer.copyFrom (0, 0, input, 0, 0, blockSize);
        juce::FloatVectorOperations::fill (monoBuffer.getWritePointer (1), 0.75f, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            stereoBuffer.copyFrom (channel, 0, input, 0, 0, blockSize);

        processOnce (*mono, monoBuffer);
        processOnce (*stereo, stereoBuffer);

        EXPECT_TRUE (bitIdentical (monoBuffer, stereoBuffer)) << "block " << block;
        EXPECT_GT (std::abs (monoBuffer.getSample (1, blockSize / 2) - input.getSample (0, blockSize / 2)), 0.0f)
            << "the right output is the equalised signal, not the raw input";
    }
}

TARNOVA_FOR_EACH_FORMAT (HostProcessing);
