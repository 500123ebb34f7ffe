/*
 * Sends sines and noise through the processor and checks what comes out. Sines give the gain at
 * single frequencies; noise is compared bit for bit, with the untouched input, with a second
 * processor set up another way, or with ReferenceEqualiser. SideBySide joins the processor and
 * that reference, which reads its parameters from the same processor, so one change steers both.
 * Filter memories last from block to block, so the tests depend on the order in which parameters
 * are set, processors prepared and blocks run.
 */
#include "ReferenceEqualiser.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#if JUCE_INTEL
    #include <xmmintrin.h>
#endif

using namespace TestSignals;
using namespace Parameters;

namespace
{
// Gain in dB of a sine at the given frequency through the processor, once settled, over whole periods.
double measuredGainDb (TarnovaAudioProcessor& processor, double frequency)
{
    // One second of signal is played before measuring, so that the filters' starting transient has
    // faded.
    const auto settle = (int) sampleRate;
    // Rounds half a second up to whole periods, since a partial period would bias the level: 80 Hz
    // gives 40 periods, 20 Hz gives 10.
    const auto periods = std::ceil (0.5 * frequency);
    const auto length = (int) std::round (periods * sampleRate / frequency);

    auto buffer = sine (2, settle + length, frequency);
    // Taken before processing, which overwrites the buffer.
    const auto input = rms (buffer, 0, settle, length);
    process (processor, buffer, 512);

    return juce::Decibels::gainToDecibels (rms (buffer, 0, settle, length) / input, -200.0);
}

void prepared (TarnovaAudioProcessor& processor, int blockSize = 512)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}
} // namespace

TEST (Processing, ReferenceResponsesThroughAudio)
{
    struct Case
    {
        int band;
        BandType type;
        float frequency, q, gain;
        double at, expectedDb;
    };

    // At its corner a pass filter with a Q of 0.707 is at 20 * log10 (0.707) = -3.01 dB, and a
    // shelf has half its gain in dB, so 4 gives 2.0 and -3 gives -1.5. The 80 Hz high pass is
    // measured two octaves down as well, where 12 dB per octave leads to about -24.
    const Case cases[] {
        { 1, BandType::HighPass, 80, 0.707f, 0, 80, -3.01 },
        { 1, BandType::HighPass, 80, 0.707f, 0, 20, -24.1 },
        { 2, BandType::LowShelf, 250, 0.707f, 4, 20, 4.0 },
        { 2, BandType::LowShelf, 250, 0.707f, 4, 250, 2.0 },
        { 3, BandType::Peak, 1000, 1, 6, 1000, 6.0 },
        { 4, BandType::HighShelf, 4000, 0.707f, -3, 4000, -1.5 },
        { 4, BandType::HighShelf, 4000, 0.707f, -3, 20000, -3.0 },
        { 5, BandType::LowPass, 10000, 0.707f, 0, 10000, -3.01 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case keeps settings and filter memories from leaking into the
        // next.
        TarnovaAudioProcessor processor;
        soloBand (processor, c.band, c.type, c.frequency, c.q, c.gain);
        prepared (processor);

        EXPECT_NEAR (measuredGainDb (processor, c.at), c.expectedDb, 0.05) << "band " << c.band << " measured at " << c.at << " Hz";
    }
}

TEST (Processing, DefaultChainIsABandPass)
{
    const std::pair<double, double> expectations[] { { 80.0, -3.0 }, { 1000.0, 0.0 }, { 10000.0, -3.0 } };

    for (const auto& [frequency, expectedDb] : expectations)
    {
        TarnovaAudioProcessor processor;
        prepared (processor);
        EXPECT_NEAR (measuredGainDb (processor, frequency), expectedDb, 0.1) << frequency << " Hz";
    }
}

TEST (Processing, BypassAndAllBandsOffAreBitExact)
{
    TarnovaAudioProcessor bypassed, allOff;

    for (auto* processor : { &bypassed, &allOff })
    {
        // Gains of 12 dB make the chain far from neutral, so a band that still ran would change
        // the samples.
        for (int n = 1; n <= numBands; ++n)
            setPlain (*processor, bandId (Prefix::gain, n), 12.0f);

        prepared (*processor);
    }

    // Switched only after preparing, so the processor has to notice the change when it runs a
    // block.
    setPlain (bypassed, bypass, 1.0f);

    for (int n = 1; n <= numBands; ++n)
        setPlain (allOff, bandId (Prefix::enabled, n), 0.0f);

    for (auto* processor : { &bypassed, &allOff })
    {
        const auto input = noise (2, 4096);
        auto output = input;
        process (*processor, output, 100);
        EXPECT_TRUE (bitIdentical (input, output)) << processor;
    }
}

TEST (Processing, BypassLeavesFilterMemoriesAlone)
{
    // One processor sees a bypassed block between two others; its filters must carry on as if that
    // block never happened.
    TarnovaAudioProcessor withBypass, without;
    setPlain (withBypass, "gain3", 9.0f);
    setPlain (without, "gain3", 9.0f);
    prepared (withBypass);
    prepared (without);

    // Different seeds give three different signals. The copies are needed because processing
    // replaces the samples, and both processors must start from the same ones.
    auto first = noise (2, 256, 1), second = noise (2, 256, 2), third = noise (2, 256, 3);
    auto firstCopy = first, thirdCopy = third;

    process (withBypass, first, 256);
    setPlain (withBypass, bypass, 1.0f);
    process (withBypass, second, 256);
    setPlain (withBypass, bypass, 0.0f);
    process (withBypass, third, 256);

    // This processor never gets the second block. If the bypassed block had touched the other
    // one's memories, the third outputs would differ.
    process (without, firstCopy, 256);
    process (without, thirdCopy, 256);

    EXPECT_TRUE (bitIdentical (third, thirdCopy));
}

namespace
{
/** Runs the processor and the reference side by side on the same blocks and demands identical output. */
struct SideBySide
{
    // Both paths are prepared for the same rate and start with cleared memories. The processor is
    // prepared for 1024 samples, so callers of run() keep their blocks within that.
    explicit SideBySide (int numChannels = 2)
        : channels (numChannels)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, 1024);
        processor.prepareToPlay (sampleRate, 1024);
        reference.prepare (sampleRate);
    }

    // Gives both paths the same noise and compares the results exactly. Parameters may change
    // between calls but not during one, because the reference reads them from the processor each
    // time. Memories carry over, so after one mismatch the later results tell little.
    bool run (int numSamples, juce::int64 seed)
    {
        auto expected = noise (channels, numSamples, seed);
        auto actual = expected;
        reference.process (expected);
        juce::MidiBuffer midi;
        processor.processBlock (actual, midi);
        return bitIdentical (expected, actual);
    }

    int channels;
    TarnovaAudioProcessor processor;
    // Refers to the processor above, so a parameter set there reaches both paths.
    ReferenceEqualiser reference { processor };
};
} // namespace

TEST (Processing, MatchesReferencePathBitForBit)
{
    // Random designs, band switches, bypass and block sizes over a long signal: every output sample
    // must equal the reference's exactly.
    const std::pair<const char*, std::pair<float, float>> moves[] {
        { "type", { 0, 4 } }, { "freq", { 20, 20000 } }, { "q", { 0.1f, 10 } }, { "gain", { -24, 24 } }, { "enabled", { 0, 1 } },
    };

    for (const auto numChannels : { 2, 1 })
    {
        juce::Random random (42 + numChannels);
        SideBySide paths (numChannels);

        for (int block = 0; block < 1500; ++block)
        {
            // Makes 0, 1 or 2 changes: a draw of 2 is counted down to 1 and then 0 and so runs the
            // body twice.
            for (int changes = random.nextInt (3); --changes >= 0;)
            {
                // The draw is continuous, so types and switches are also written as fractions,
                // which the parameter snaps to a legal value.
                const auto& [prefix, range] = moves[random.nextInt (5)];
                setPlain (paths.processor, bandId (prefix, 1 + random.nextInt (numBands)),
                          juce::jmap (random.nextFloat(), range.first, range.second));
            }

            // Flips bypass about once in 40 blocks, so long stretches run both with and without
            // it.
            if (random.nextInt (40) == 0)
                setPlain (paths.processor, bypass, plain (paths.processor, bypass) > 0.5f ? 0.0f : 1.0f);

            // About a quarter of the blocks have 0 to 7 samples, including empty ones; the others
            // have 1 to 1024, the size prepared for.
            const auto numSamples = random.nextInt (4) == 0 ? random.nextInt (8) : 1 + random.nextInt (1024);
            ASSERT_TRUE (paths.run (numSamples, block)) << numChannels << " channels, block " << block << " of " << numSamples;
        }
    }
}

TEST (Processing, MatchesReferenceForEverySwitchPatternAndType)
{
    SideBySide paths;
    juce::Random random (5);

    for (int pattern = 0; pattern < 32; ++pattern)
    {
        for (int type = 0; type < 5; ++type)
        {
            for (int number = 1; number <= numBands; ++number)
            {
                // Bit number - 1 of the pattern switches the band: pattern 5 is binary 00101 and
                // leaves bands 1 and 3 on. The 32 patterns cover each combination of five
                // switches.
                setPlain (paths.processor, bandId (Prefix::enabled, number), (pattern >> (number - 1)) & 1 ? 1.0f : 0.0f);
                // Within one pass the five bands have five different types, and over the five
                // passes each band goes through all of them. With type 0, band 1 gets 1 and band 5
                // gets 5 % 5 = 0.
                setPlain (paths.processor, bandId (Prefix::type, number), (float) ((type + number) % 5));
                setPlain (paths.processor, bandId (Prefix::gain, number), -24.0f + random.nextFloat() * 48.0f);
            }

            ASSERT_TRUE (paths.run (64 + random.nextInt (200), pattern * 5 + type)) << "pattern " << pattern << ", type " << type;
        }
    }
}

TEST (Processing, BandSwitchedBackOnContinuesFromItsMemory)
{
    TarnovaAudioProcessor processor, fresh;
    soloBand (processor, 3, BandType::Peak, 300.0f, 4.0f, 12.0f);
    soloBand (fresh, 3, BandType::Peak, 300.0f, 4.0f, 12.0f);
    prepared (processor);
    prepared (fresh);

    auto warmUp = noise (2, 512, 5), whileOff = noise (2, 512, 6), afterwards = noise (2, 512, 7);
    auto afterwardsCopy = afterwards;

    process (processor, warmUp, 512);
    setPlain (processor, "enabled3", 0.0f);
    process (processor, whileOff, 512);
    setPlain (processor, "enabled3", 1.0f);
    process (processor, afterwards, 512);

    process (fresh, afterwardsCopy, 512);
    // Both processors have the same design at this point, so the difference must come from the
    // memory that the warm-up left in band 3. Had switching it off or on cleared that memory, the
    // outputs would match.
    EXPECT_FALSE (bitIdentical (afterwards, afterwardsCopy));
}

TEST (Processing, SwitchedOnBandUsesTheBlocksValues)
{
    // prepareToPlay designs band 3 while it is off; switched on later, it must use the values of the
    // block it runs in, not those it was prepared with.
    TarnovaAudioProcessor processor, direct;
    soloBand (processor, 3, BandType::Peak, 1000.0f, 1.0f, 6.0f);
    setPlain (processor, "enabled3", 0.0f);
    prepared (processor);
    setPlain (processor, "gain3", -9.0f);
    setPlain (processor, "enabled3", 1.0f);

    soloBand (direct, 3, BandType::Peak, 1000.0f, 1.0f, -9.0f);
    prepared (direct);

    // Both processors get the same samples and neither has run audio yet, so equal outputs mean
    // that band 3 uses a gain of -9 dB in both, not the 6 dB it was prepared with.
    auto a = noise (2, 1000), b = a;
    process (processor, a, 1000);
    process (direct, b, 1000);
    EXPECT_TRUE (bitIdentical (a, b));
}

#if JUCE_INTEL
TEST (Processing, RestoresTheFloatingPointMode)
{
    TarnovaAudioProcessor processor;
    prepared (processor);
    const auto original = _mm_getcsr();

    // Runs once with the bits 0x8040 cleared and once with them set, so a block that forced either
    // state and left it behind would be caught.
    for (const auto mode : { original & ~0x8040u, original | 0x8040u })
    {
        _mm_setcsr (mode);
        auto buffer = noise (2, 64);
        process (processor, buffer, 64);
        EXPECT_EQ (_mm_getcsr(), mode);
    }

    // The register belongs to the thread, so later tests would otherwise inherit the last mode.
    _mm_setcsr (original);
}
#endif

TEST (Processing, MonoInputFeedsBothOutputs)
{
    TarnovaAudioProcessor mono, stereo;
    ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() } }));
    setPlain (mono, "gain3", 6.0f);
    setPlain (stereo, "gain3", 6.0f);
    prepared (mono);
    prepared (stereo);

    // What the wrappers hand over: the input in channel 0, whatever the host left in channel 1.
    auto monoBuffer = noise (2, 2048, 3);
    auto stereoBuffer = monoBuffer;
    // The copy was taken before channel 1 is overwritten below, and gets the same signal in both
    // channels. The 1.0e6 then put into the mono buffer's channel 1 would show in the output if it
    // were read.
    stereoBuffer.copyFrom (1, 0, stereoBuffer, 0, 0, 2048);

    for (int i = 0; i < 2048; ++i)
        monoBuffer.setSample (1, i, 1.0e6f);

    process (mono, monoBuffer, 128);
    process (stereo, stereoBuffer, 128);

    EXPECT_TRUE (bitIdentical (monoBuffer, stereoBuffer));
}

TEST (Processing, ChannelsBeyondTheFilterBankPassThrough)
{
    TarnovaAudioProcessor wide, stereo;
    // Six inputs and two outputs share one buffer as wide as the larger side, hence the six
    // channels of noise.
    ASSERT_TRUE (wide.setBusesLayout ({ { juce::AudioChannelSet::create5point1() }, { juce::AudioChannelSet::stereo() } }));
    setPlain (wide, "gain2", -8.0f);
    setPlain (stereo, "gain2", -8.0f);
    prepared (wide);
    prepared (stereo);

    const auto input = noise (6, 1024);
    auto wideBuffer = input;
    juce::AudioBuffer<float> stereoBuffer (2, 1024);
    stereoBuffer.copyFrom (0, 0, input, 0, 0, 1024);
    stereoBuffer.copyFrom (1, 0, input, 1, 0, 1024);

    process (wide, wideBuffer, 256);
    process (stereo, stereoBuffer, 256);

    for (int channel = 0; channel < 6; ++channel)
    {
        // Channels 0 and 1 must equal the stereo processor's output; channels 2 to 5 must still
        // hold the input, byte for byte.
        const auto& expected = channel < 2 ? stereoBuffer : input;
        EXPECT_EQ (std::memcmp (wideBuffer.getReadPointer (channel), expected.getReadPointer (channel), sizeof (float) * 1024), 0)
            << "channel " << channel;
    }
}

TEST (Processing, RecoversAfterWildInput)
{
    // NaN and infinities, and finite values so large that the memories they leave overflow later;
    // the resonant low pass near Nyquist rings longest.
    const float wildValues[] { std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::max(),
                               -1.0e37f,
                               1.0e30f };

    for (const auto wild : wildValues)
    {
        // The first, an inner and the last sample of the block. At 255 nothing follows the wild
        // value within its own block, so only the memories carry its effect on.
        for (const auto position : { 0, 100, 255 })
        {
            for (const auto blockSize : { 2, 256 })
            {
                TarnovaAudioProcessor processor;
                setPlain (processor, "gain3", 6.0f);
                setPlain (processor, "q5", 10.0f);
                prepared (processor);

                auto poisoned = noise (2, 256);
                // Only the left channel gets the wild value, but both are checked afterwards. The
                // poisoned block's own output is not judged.
                poisoned.setSample (0, position, wild);
                process (processor, poisoned, 256);

                // The first clean block after it is already clean, however short the blocks.
                auto clean = noise (2, 256, 9);
                process (processor, clean, blockSize);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_TRUE (std::isfinite (clean.getSample (channel, i)))
                            << wild << " at " << position << ", blocks of " << blockSize << ", channel " << channel << ", sample " << i;
            }
        }
    }
}
