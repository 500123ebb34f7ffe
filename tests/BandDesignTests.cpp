/*
 * Checks the band filter designs against JUCE's own designs, against levels known from filter
 * theory and against double-precision variants of the same designs. Where a response is tested, a
 * design function gives six raw coefficients, normalise scales them, and the result is measured at
 * a chosen frequency. The random tests use fixed seeds, so a failure comes back with the same
 * values on the next run.
 */
#include <BandDesign.h>

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

// JUCE's own biquad designs, which the band designs must match bit for bit.
BandCoefficients juceDesign (BandType type, float frequency, float q, float gainDb, double sampleRate)
{
    const auto gain = juce::Decibels::decibelsToGain (gainDb);

    switch (type)
    {
        case BandType::HighPass:
            return ArrayCoefficients::makeHighPass (sampleRate, frequency, q);
        case BandType::LowShelf:
            return ArrayCoefficients::makeLowShelf (sampleRate, frequency, q, gain);
        case BandType::Peak:
            return ArrayCoefficients::makePeakFilter (sampleRate, frequency, q, gain);
        case BandType::HighShelf:
            return ArrayCoefficients::makeHighShelf (sampleRate, frequency, q, gain);
        case BandType::LowPass:
            return ArrayCoefficients::makeLowPass (sampleRate, frequency, q);
    }

    return {};
}

float levelDb (BandType type, float frequency, float q, float gainDb, float at, double sampleRate = 48000.0)
{
    return bandLevelDb (normalise (designBand ((int) type, frequency, q, gainDb, sampleRate)), at, sampleRate);
}

constexpr std::array allTypes { BandType::HighPass, BandType::LowShelf, BandType::Peak, BandType::HighShelf, BandType::LowPass };
} // namespace

TEST (BandDesign, MatchesJuceDesignsBitForBit)
{
    juce::Random random (7);

    for (const auto sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto type : allTypes)
        {
            for (int trial = 0; trial < 200; ++trial)
            {
                // JUCE's designs need a frequency no higher than half the sample rate. The cap
                // bites only at 22050 Hz, where it is 10804.5 Hz; at 44100 Hz it is already 21609
                // Hz, above the 20 kHz the draw can reach.
                const auto frequency = juce::jmin (20.0f + random.nextFloat() * 19980.0f, (float) sampleRate * 0.49f);
                const auto q = 0.1f + random.nextFloat() * 9.9f;
                const auto gain = -24.0f + random.nextFloat() * 48.0f;

                // Whole arrays are compared without a tolerance, so a formula evaluated in another
                // order fails if it moves one coefficient by its last bit.
                EXPECT_EQ (designBand ((int) type, frequency, q, gain, sampleRate), juceDesign (type, frequency, q, gain, sampleRate))
                    << "type " << (int) type << " at " << frequency << " Hz, Q " << q << ", " << gain << " dB, " << sampleRate << " Hz";
            }
        }
    }
}

TEST (BandDesign, NormalisesExactlyAsJuceCoefficients)
{
    for (const auto type : allTypes)
    {
        const auto raw = designBand ((int) type, 1234.0f, 0.9f, 5.5f, 44100.0);
        // This constructor divides the six raw values by the fourth (a0) and stores the other
        // five, which is the layout normalise has to reproduce.
        const juce::dsp::IIR::Coefficients<float> reference (raw);
        const auto normalised = normalise (raw);

        for (size_t i = 0; i < normalised.size(); ++i)
            EXPECT_EQ (normalised[i], reference.getRawCoefficients()[i]);
    }
}

TEST (BandDesign, GainlessAndFlatCases)
{
    for (const auto type : { BandType::LowShelf, BandType::Peak, BandType::HighShelf })
    {
        const auto flat = designBand ((int) type, 1000.0f, 0.707f, 0.0f, 48000.0);
        // The raw order is b0, b1, b2, a0, a1, a2, so entry i + 3 is the denominator's partner of
        // entry i. A numerator equal to the denominator means a gain of 1 at every frequency.
        EXPECT_FLOAT_EQ (flat[0], flat[3]);
        EXPECT_FLOAT_EQ (flat[1], flat[4]);
        EXPECT_FLOAT_EQ (flat[2], flat[5]);

        // Below 2 Hz the shelves and the peak design as at 2 Hz.
        EXPECT_EQ (designBand ((int) type, 1.0f, 1.0f, 6.0f, 48000.0), designBand ((int) type, 2.0f, 1.0f, 6.0f, 48000.0));
    }

    for (const auto type : { BandType::HighPass, BandType::LowPass })
    {
        // Pass filters ignore the gain: -24 and 24 dB must give the very coefficients of 0 dB.
        // They have no 2 Hz floor either, so 1 Hz and 2 Hz must differ.
        const auto reference = designBand ((int) type, 1000.0f, 0.707f, 0.0f, 48000.0);
        EXPECT_EQ (designBand ((int) type, 1000.0f, 0.707f, -24.0f, 48000.0), reference);
        EXPECT_EQ (designBand ((int) type, 1000.0f, 0.707f, 24.0f, 48000.0), reference);
        EXPECT_NE (designBand ((int) type, 1.0f, 1.0f, 0.0f, 48000.0), designBand ((int) type, 2.0f, 1.0f, 0.0f, 48000.0));
    }
}

TEST (BandDesign, VeryLowGainKeepsAFiniteSection)
{
    // At -100 dB and below the linear gain is 0 and A is held at sqrt (1e-15).
    const auto raw = designBand ((int) BandType::Peak, 1000.0f, 1.0f, -120.0f, 48000.0);
    // -300 dB is a gain of 1e-15, whose root is about 3.16e-8. The second argument is the level at
    // and below which the function returns 0, so it has to lie under -300; the default of -100
    // would make A zero.
    const auto A = std::sqrt (juce::Decibels::decibelsToGain (-300.0f, -301.0f));

    for (const auto value : raw)
        EXPECT_TRUE (std::isfinite (value));

    EXPECT_NEAR (A, 3.16e-8f, 0.01e-8f);
    EXPECT_LT (levelDb (BandType::Peak, 1000.0f, 1.0f, -120.0f, 1000.0f), -99.0f);
}

TEST (BandDesign, ReferenceResponsesAt48kHz)
{
    struct Case
    {
        BandType type;
        float frequency, q, gain, at, expectedDb;
    };

    // The expected levels follow from theory. A second-order pass filter has a gain of Q at its
    // corner, and 0.707 is -3.01 dB; two octaves below an 80 Hz high pass, at 20 Hz, it has lost
    // 40 * log10 (4), about 24.1 dB. A shelf reaches half its dB gain at its own frequency (2 of
    // 4, -1.5 of -3) and all of it well inside the shelf.
    const Case cases[] {
        { BandType::HighPass, 80.0f, 0.707f, 0.0f, 80.0f, -3.01f },       { BandType::HighPass, 80.0f, 0.707f, 0.0f, 20.0f, -24.1f },
        { BandType::LowShelf, 250.0f, 0.707f, 4.0f, 20.0f, 4.0f },        { BandType::LowShelf, 250.0f, 0.707f, 4.0f, 250.0f, 2.0f },
        { BandType::Peak, 1000.0f, 1.0f, 6.0f, 1000.0f, 6.0f },           { BandType::HighShelf, 4000.0f, 0.707f, -3.0f, 4000.0f, -1.5f },
        { BandType::HighShelf, 4000.0f, 0.707f, -3.0f, 20000.0f, -3.0f }, { BandType::LowPass, 10000.0f, 0.707f, 0.0f, 10000.0f, -3.01f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (levelDb (c.type, c.frequency, c.q, c.gain, c.at), c.expectedDb, 0.05)
            << "type " << (int) c.type << " " << c.frequency << " Hz, measured at " << c.at << " Hz";
}

TEST (BandDesign, LevelAgreesWithJuceEvaluation)
{
    juce::Random random (3);

    for (const auto type : allTypes)
    {
        for (int trial = 0; trial < 50; ++trial)
        {
            const auto raw = designBand ((int) type, 20.0f + random.nextFloat() * 15000.0f, 0.1f + random.nextFloat() * 9.9f,
                                         -24.0f + random.nextFloat() * 48.0f, 44100.0);
            const juce::dsp::IIR::Coefficients<float> reference (raw);
            const auto at = 20.0f + random.nextFloat() * 22000.0f;
            // The reference is floored at -100 dB, so bandLevelDb has to stop at the same floor
            // where a section is quieter than that.
            const auto expected = juce::Decibels::gainToDecibels ((float) reference.getMagnitudeForFrequency (at, 44100.0), -100.0f);

            EXPECT_NEAR (bandLevelDb (normalise (raw), at, 44100.0), expected, 1.0e-3f) << "type " << (int) type << " at " << at << " Hz";
        }
    }
}

TEST (BandDesign, UnknownTypeIsFlat)
{
    // 7 is none of the five types. The expected section has b0 = a0 = 1 and zeros elsewhere, which
    // passes the signal unchanged even though 6 dB is asked for.
    EXPECT_EQ (designBand (7, 1000.0f, 1.0f, 6.0f, 48000.0), (BandCoefficients { 1, 0, 0, 1, 0, 0 }));
}

TEST (BandDesign, PreciseDesignsFollowTheSectionsPlayed)
{
    // Above a few hundred hertz the single-precision sections are accurate to far below 0.01 dB, so
    // any larger difference is a formula that went astray between the two precisions.
    juce::Random random (5);

    for (const auto type : allTypes)
    {
        for (int trial = 0; trial < 50; ++trial)
        {
            const auto frequency = 300.0f + random.nextFloat() * 15000.0f, q = 0.1f + random.nextFloat() * 9.9f;
            const auto gain = -24.0f + random.nextFloat() * 48.0f;
            const auto played = normalise (designBand ((int) type, frequency, q, gain, 48000.0));
            const auto precise = normalise (designBandPrecisely ((int) type, frequency, q, gain, 48000.0));

            // The band's own frequency is added because a narrow peak can fall between the fixed
            // points.
            for (const auto at : { 20.0f, 200.0f, 1000.0f, 5000.0f, 15000.0f, frequency })
            {
                const FrequencyTerms terms (at, 48000.0);
                // bandPower is a squared magnitude, hence 10 and not 20 in front of the logarithm.
                EXPECT_NEAR (10.0 * std::log10 (bandPower (precise, terms)), bandLevelDb (played, terms), 0.01)
                    << "type " << (int) type << ", " << frequency << " Hz, Q " << q << ", " << gain << " dB, at " << at << " Hz";
            }
        }
    }
}

TEST (BandDesign, OppositeShelvesDifferOnlyByTheirGain)
{
    // The fit searches with one shelf type standing for both: that holds only while a low shelf of
    // -g and a high shelf of +g at the same frequency and Q differ by exactly g dB everywhere.
    juce::Random random (7);

    for (int trial = 0; trial < 50; ++trial)
    {
        const auto frequency = 20.0 + random.nextDouble() * 19980.0, q = 0.1 + random.nextDouble() * 9.9;
        const auto gain = -24.0 + random.nextDouble() * 48.0;
        const auto low = normalise (designBandPrecisely ((int) BandType::LowShelf, frequency, q, -gain, 48000.0));
        const auto high = normalise (designBandPrecisely ((int) BandType::HighShelf, frequency, q, gain, 48000.0));

        for (const auto at : { 20.0f, 200.0f, 1000.0f, 5000.0f, 20000.0f, (float) frequency })
        {
            const FrequencyTerms terms (at, 48000.0);
            // Dividing the powers subtracts the levels. For 6 dB, far below the shelf frequency
            // the low shelf is at -6 and the high one at 0; far above, they are at 0 and 6, so the
            // difference is 6 both times. A tolerance this tight needs designs in double
            // precision.
            EXPECT_NEAR (10.0 * std::log10 (bandPower (high, terms) / bandPower (low, terms)), gain, 1.0e-9)
                << frequency << " Hz, Q " << q << ", " << gain << " dB, at " << at << " Hz";
        }
    }
}
