/*
 * Checks the factory programs: their names, the values they write, the order of the writes and
 * what happens to indices out of range. Values are read back through the parameters, while
 * ParameterLog, registered as a listener, records the index of each notification so that whole
 * sequences can be compared. Tests that look for overwriting change parameters or choose another
 * program first, since otherwise defaults could pass for program values.
 */
#include "TestSignals.h"

#include <FactoryPrograms.h>
#include <gtest/gtest.h>

using namespace TestSignals;
using namespace Parameters;

namespace
{
/** Records the index of every parameter the host is told about, in order. */
struct ParameterLog final : juce::AudioProcessorListener
{
    // Only the index is kept, so a log shows which parameters were written and in what order, but
    // not their values.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<int> changes;
};

// The ID must exist, since an unknown one gives a null pointer that is used here at once.
int indexOf (TarnovaAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter (id)->getParameterIndex();
}
} // namespace

TEST (Programs, Names)
{
    TarnovaAudioProcessor processor;
    // Indices outside 0 to 4 are answered with the name "Init" and not with an empty text.
    const std::pair<int, const char*> names[] {
        { -1, "Init" },         { 0, "Init" },         { 1, "Bright Air" }, { 2, "Warm Body" },
        { 3, "Vocal Clarity" }, { 4, "Bass Tighten" }, { 5, "Init" },
    };

    for (const auto& [index, name] : names)
        EXPECT_EQ (processor.getProgramName (index), name) << index;
}

TEST (Programs, EachProgramHoldsItsValuesAndSwitchesBypassOff)
{
    for (int index = 0; index < FactoryPrograms::numPrograms; ++index)
    {
        TarnovaAudioProcessor processor;
        setPlain (processor, bypass, 1.0f);
        setPlain (processor, "enabled4", 0.0f);
        // Goes through a neighbouring program, the last one wrapping round to 0, so that the
        // values checked below must come from the second call.
        processor.setCurrentProgram ((index + 1) % FactoryPrograms::numPrograms);
        processor.setCurrentProgram (index);

        EXPECT_EQ (processor.getCurrentProgram(), index);
        EXPECT_EQ (plain (processor, bypass), 0.0f);

        for (int number = 1; number <= numBands; ++number)
        {
            const auto& band = FactoryPrograms::get (index).bands[(size_t) number - 1];
            SCOPED_TRACE (processor.getProgramName (index) + ", band " + juce::String (number));

            EXPECT_EQ (plain (processor, bandId (Prefix::type, number)), (float) band.type);
            EXPECT_EQ (plain (processor, bandId (Prefix::freq, number)), band.frequency);
            // Programs may store a finer Q than the parameter holds: 0.707 * 100 rounds to 71,
            // giving 0.71.
            EXPECT_FLOAT_EQ (plain (processor, bandId (Prefix::q, number)), std::round (band.q * 100.0f) / 100.0f);
            EXPECT_FLOAT_EQ (plain (processor, bandId (Prefix::gain, number)), band.gain);
            EXPECT_EQ (plain (processor, bandId (Prefix::enabled, number)), 1.0f);
        }
    }
}

TEST (Programs, VocalClarityValues)
{
    TarnovaAudioProcessor processor;
    setPlain (processor, bypass, 1.0f);
    processor.setCurrentProgram (3);

    EXPECT_EQ (plain (processor, "type2"), (float) BandType::Peak);
    EXPECT_EQ (plain (processor, "freq2"), 250.0f);
    EXPECT_FLOAT_EQ (plain (processor, "q2"), 1.5f);
    EXPECT_FLOAT_EQ (plain (processor, "gain2"), -3.0f);
    EXPECT_FLOAT_EQ (plain (processor, "q1"), 0.71f);
    EXPECT_EQ (plain (processor, bypass), 0.0f);
}

TEST (Programs, OutOfRangeIndicesAreIgnored)
{
    TarnovaAudioProcessor processor;
    processor.setCurrentProgram (2);
    // Moves one value away from program 2, so that applying that program again would be noticed as
    // well.
    setPlain (processor, "gain3", -7.0f);

    // Registered only after the set-up, so the log covers nothing but the three calls below.
    ParameterLog log;
    processor.addListener (&log);

    for (const auto index : { -1, 5, 1000 })
        processor.setCurrentProgram (index);

    processor.removeListener (&log);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (plain (processor, "gain3"), -7.0f);
    EXPECT_TRUE (log.changes.empty());
}

TEST (Programs, WriteOrderAndRepeats)
{
    TarnovaAudioProcessor processor;
    ParameterLog log;
    processor.addListener (&log);

    // Programs 1 to 4: band by band type, freq, q, gain, enabled; then bypass. Choosing it again writes all 26 again.
    processor.setCurrentProgram (3);
    processor.setCurrentProgram (3);

    // Built from parameter IDs, not from the table's positions. Two rounds of 5 * 5 + 1 make 52
    // entries, so skipping a value that is already right would fail the comparison.
    std::vector<int> expected;

    for (int repeat = 0; repeat < 2; ++repeat)
    {
        for (int number = 1; number <= numBands; ++number)
            for (const auto* prefix : { Prefix::type, Prefix::freq, Prefix::q, Prefix::gain, Prefix::enabled })
                expected.push_back (indexOf (processor, bandId (prefix, number)));

        expected.push_back (indexOf (processor, bypass));
    }

    EXPECT_EQ (log.changes, expected);

    // "Init": gains and switches of every band first, then the shapes.
    log.changes.clear();
    expected.clear();
    processor.setCurrentProgram (0);

    // Here the bands are walked twice, giving 5 * 2 + 5 * 3 + 1 = 26 entries: the same parameters
    // as above, in another order.
    for (int number = 1; number <= numBands; ++number)
        for (const auto* prefix : { Prefix::gain, Prefix::enabled })
            expected.push_back (indexOf (processor, bandId (prefix, number)));

    for (int number = 1; number <= numBands; ++number)
        for (const auto* prefix : { Prefix::type, Prefix::freq, Prefix::q })
            expected.push_back (indexOf (processor, bandId (prefix, number)));

    expected.push_back (indexOf (processor, bypass));
    EXPECT_EQ (log.changes, expected);

    // The log is destroyed before the processor, so it must be taken off the listener list first.
    processor.removeListener (&log);
}

TEST (Programs, InitEqualsTheDefaults)
{
    TarnovaAudioProcessor fresh, initialised;
    // Another program comes first, so program 0 has to write the defaults back and cannot merely
    // leave them in place.
    initialised.setCurrentProgram (4);
    initialised.setCurrentProgram (0);

    for (auto* parameter : fresh.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        EXPECT_EQ (plain (initialised, id), plain (fresh, id)) << id;
    }
}
