/*
 * Checks how parametric filter text turns into a plugin state and how a state is written back as
 * such text. Text goes through Presets into a state block, and valuesOf loads that block into a
 * fresh processor to read its parameter values. The reading tests add up the bands' decibels at
 * those values and compare the sum with the same text parsed directly, which leaves the rounding
 * to parameter steps as the expected difference. The writing tests start from changed parameters,
 * write presets into a temporary folder and read the results. Tests that touch the disk take their
 * folder from newFolder and delete it at their end.
 */
#include <BandDesign.h>
#include <ParametricFilters.h>
#include <PluginProcessor.h>
#include <Presets.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
// Both sides of a comparison are designed at this one rate, so a difference between them cannot
// come from the rate. Half of it, 24000 Hz, lies above the 20 kHz end of the grid.
constexpr double gridRate = 48000.0;

// Steps up from 20 Hz in 24ths of an octave, so step 24 gives 40 Hz. The last step that stays
// within 20 kHz is 239, at about 19897 Hz, which makes 240 points.
std::vector<float> gridFrequencies()
{
    std::vector<float> grid;

    // The frequency is worked out from the whole step number instead of multiplying a running
    // value, so rounding errors do not build up along the grid.
    for (int step = 0; 20.0 * std::exp2 (step / 24.0) <= 20000.0; ++step)
        grid.push_back ((float) (20.0 * std::exp2 (step / 24.0)));

    return grid;
}

// Hands over the text as raw UTF-8 bytes without a terminating zero, the way a file's content
// would arrive. No file called eq.txt has to exist.
Presets::ReadResult readText (const juce::String& text)
{
    return Presets::readStateFromData (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), "eq.txt");
}

// The 26 values a state restores to.
std::map<juce::String, float> valuesOf (const juce::MemoryBlock& state)
{
    // A new processor for each call keeps values from an earlier state out of the result.
    TarnovaAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    std::map<juce::String, float> values;

    // Only ranged parameters have an ID to use as a key. The raw value is in the parameter's own
    // units (Hz, dB, a type number), not the 0 to 1 position a host sees, so it can be compared
    // with the numbers in the text.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();

    return values;
}

// What the state's bands play: with the audio path's design, or in double precision.
double stateLevelDb (const std::map<juce::String, float>& values, float frequency, bool precisely = false)
{
    // The bands follow one another, so their gains multiply and their decibels add. Bypass is not
    // looked at here: a caller that cares has to check it apart.
    auto total = 0.0;

    for (int number = 1; number <= Parameters::numBands; ++number)
    {
        // at() throws on an ID that is not in the map, so a renamed parameter fails the test
        // instead of counting as zero.
        const auto value = [&] (const char* prefix) { return values.at (Parameters::bandId (prefix, number)); };

        // Switches are held as floats, 0 or 1, and the middle divides them.
        if (value (Parameters::Prefix::enabled) <= 0.5f)
            continue;

        // The precise branch is for comparing with fileLevelDb, which uses the same design, so
        // that only the values differ. The other branch shows what the plugin itself would play,
        // which is what the preamp has to make up for. bandPower gives a power, hence 10 and not
        // 20 times the logarithm.
        if (precisely)
            total += 10
                     * std::log10 (bandPower (
                         normalise (designBandPrecisely ((int) value (Parameters::Prefix::type), value (Parameters::Prefix::freq),
                                                         value (Parameters::Prefix::q), value (Parameters::Prefix::gain), gridRate)),
                         FrequencyTerms (frequency, gridRate)));
        else
            total += bandLevelDb (normalise (designBand ((int) value (Parameters::Prefix::type), value (Parameters::Prefix::freq),
                                                         value (Parameters::Prefix::q), value (Parameters::Prefix::gain), gridRate)),
                                  frequency, gridRate);
    }

    return total;
}

// What the file's ON filters play, at its exact values.
double fileLevelDb (const ParametricFilters::FilterSet& set, float frequency)
{
    // Stays 0 dB when nothing is ON. The preamp is left out on purpose of the comparison: the
    // state has no place for it, and the reader passes it on in its note.
    auto total = 0.0;

    for (const auto& filter : set.filters)
    {
        if (! filter.on)
            continue;

        // The cast relies on BandType having the same numbers as the type parameter, which
        // stateLevelDb passes to the same design function.
        const auto& s = filter.section;
        total += 10
                 * std::log10 (bandPower (normalise (designBandPrecisely ((int) s.type, s.frequency, s.q, s.gainDb, gridRate)),
                                          FrequencyTerms (frequency, gridRate)));
    }

    return total;
}

// Builds a state from the defaults with some parameters changed. The map gives values in the
// parameters' own units by ID, and an empty map gives the default state. The IDs must exist,
// because the parameter found is used without a check.
juce::MemoryBlock stateWith (const std::map<juce::String, float>& changes)
{
    TarnovaAudioProcessor processor;

    for (const auto& [id, value] : changes)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // The host's side of a parameter takes a position from 0 to 1, so the value is converted
        // first. The conversion also fits the value to the parameter's range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Made at once and named at random: ctest runs these tests side by side, in processes of their own.
juce::File newFolder()
{
    // The random name keeps tests that run at the same time apart, and getNonexistentChildFile
    // picks another name if this one is taken.
    const auto name = "tarnova-apo-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "");
    folder.createDirectory();
    return folder;
}
} // namespace

// Proves the reading by sound and not by numbers: which band plays which filter is left open, as
// long as the sum of the bands matches the sum of the file's filters.
TEST (FilterTextState, SetsTheBandsCanPlayReadAsTheirOwnResponse)
{
    // The rows cover the choices the reader makes. Filters may come in an order other than the
    // bands', and BW Oct 1.5 has to become a Q of about 0.92. An OFF filter takes no band and need
    // not fit one: the row with six lines passes because five are ON, although its OFF filter has
    // an Fc of 4 Hz.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "a correction of five peaks", "Preamp: -6.3 dB\n"
                                        "Filter 1: ON PK Fc 32.2 Hz Gain 4.11 dB Q 0.871\n"
                                        "Filter 2: ON PK Fc 187 Hz Gain -5.62 dB Q 2.114\n"
                                        "Filter 3: ON PK Fc 1234.5 Hz Gain 2.38 dB Q 1.414\n"
                                        "Filter 4: ON PK Fc 4410 Hz Gain -3.44 dB Q 3.3\n"
                                        "Filter 5: ON PK Fc 11800 Hz Gain 5.01 dB Q 0.6\n" },
        { "every type, out of band order", "Filter: ON LPQ Fc 16500 Hz Q 0.62\n"
                                           "Filter: ON HSC Fc 7000 Hz Gain -4 dB Q 0.71\n"
                                           "Filter: ON HP Fc 25 Hz\n"
                                           "Filter: ON LSC Fc 120 Hz Gain 6 dB Q 0.7\n"
                                           "Filter: ON PEQ Fc 900 Hz Gain -2 dB BW Oct 1.5\n" },
        { "fewer filters than bands, with OFF ones and comments",
          "# a room\nFilter 1: OFF PK Fc 100 Hz Gain 20 dB Q 5\nFilter 2: ON PK Fc 60 Hz Gain -8.2 dB Q 4.1\n"
          "Filter 3: ON LP Fc 19000 Hz\n" },
        { "edges of the ranges", "Filter: ON PK Fc 20 Hz Gain 24 dB Q 10\nFilter: ON PK Fc 20000 Hz Gain -24 dB Q 0.1\n" },
        { "nothing ON", "Filter 1: OFF PK Fc 1000 Hz Gain 3 dB Q 1\n" },
        { "six lines, five ON",
          "Filter: ON PK Fc 40 Hz Gain 1 dB Q 1\nFilter: ON PK Fc 400 Hz Gain 1 dB Q 1\nFilter: OFF PK Fc 4 Hz Gain 1 dB Q 1\n"
          "Filter: ON PK Fc 1000 Hz Gain 1 dB Q 1\nFilter: ON PK Fc 3000 Hz Gain 1 dB Q 1\nFilter: ON PK Fc 9000 Hz Gain 1 dB Q 1\n" },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        const auto read = readText (text);
        ASSERT_TRUE (read.ok()) << read.error;
        EXPECT_TRUE (read.note.startsWith ("rounding to the parameters' steps changes the response by at most ")) << read.note;

        // Parsed a second time from the same text to get the filters at their exact values, before
        // they are rounded to parameter steps.
        const auto set = ParametricFilters::parse (text).set;
        const auto values = valuesOf (read.state);
        // A bypassed state would play flat whatever its bands say, and stateLevelDb would not
        // notice.
        EXPECT_EQ (values.at (Parameters::bypass), 0.0f);

        // The 0.05 dB leaves room for the rounding to parameter steps. ASSERT ends the test at the
        // first frequency that is out, so one wrong band does not print hundreds of failures.
        for (const auto frequency : gridFrequencies())
            ASSERT_NEAR (stateLevelDb (values, frequency, true), fileLevelDb (set, frequency), 0.05) << frequency << " Hz";
    }
}

// The note has its parts in a fixed order, joined by semicolons: the change through rounding, the
// preamp, then the parser's warnings with their line numbers. Neither a preamp nor an Include:
// line makes the reading fail.
TEST (FilterTextState, TheNoteTellsThePreampAndWhatWasNotFollowed)
{
    const auto read = readText ("Include: more.txt\nPreamp: -6.3 dB\nFilter: ON PK Fc 1000 Hz Gain 3 dB Q 1.414\n");
    ASSERT_TRUE (read.ok()) << read.error;
    EXPECT_EQ (read.note, "rounding to the parameters' steps changes the response by at most 0.00 dB; preamp -6.3 dB: set it on the fader; "
                          "line 1: Include: is not followed; only this file's filters are read");
}

TEST (FilterTextState, SetsTheBandsCannotPlayAreRefusedWithTheReasonAndTheFit)
{
    const auto peak = [] (double fc) { return "Filter: ON PK Fc " + juce::String (fc) + " Hz Gain 1 dB Q 1\n"; };

    // Some of these pass the parser and are refused only against the bands: a gain of 27 dB is
    // within the parser's 30 but beyond the parameter's 24. Peaks at 30 and 35 Hz would each find
    // a band alone, but not two different bands together. In the last row the line named is 3, the
    // first filter after Channel:, and not the Channel: line itself.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { peak (40) + peak (400) + peak (1000) + peak (3000) + peak (9000) + peak (12000),
          "6 filters are ON, more than Tarnova's 5 bands" },
        { "Filter: ON PK Fc 100 Hz Gain 1 dB Q 12\n", "line 1: Q 12 is outside Tarnova's 0.1 to 10" },
        { "Filter: ON PK Fc 100 Hz Gain 1 dB Q 0.05\n", "line 1: Q 0.05 is outside Tarnova's 0.1 to 10" },
        { "# x\nFilter: ON LSC Fc 100 Hz Gain 27 dB Q 1\n", "line 2: Gain 27 dB is outside Tarnova's -24 to 24 dB" },
        { "Filter: ON PK Fc 21000 Hz Gain 1 dB Q 1\n", "line 1: no band's range holds Fc 21000 Hz" },
        { "Filter: ON HP Fc 15 Hz\n", "line 1: no band's range holds Fc 15 Hz" },
        { peak (30) + peak (35), "the bands' frequency ranges cannot hold all of these Fc at once" },
        { peak (100) + "Channel: R\n" + peak (200), "line 3: the filters differ per channel (Channel:)" },
    };

    for (const auto& [text, reason] : cases)
    {
        SCOPED_TRACE (text);
        const auto read = readText (text);
        // The reason comes first and the advice last, so both ends are checked and the wording
        // between them stays free.
        EXPECT_TRUE (read.error.startsWith (reason)) << read.error;
        EXPECT_TRUE (read.error.endsWith ("Tarnova's five bands cannot play this exactly (tarnova-fit fits them to its curve)"))
            << read.error;
        // A refused text must leave no partly filled state that a caller could load.
        EXPECT_TRUE (read.state.isEmpty());
    }
}

// Uses an unusual extension for the good text and the usual one for the bad, so the content has to
// decide how the file is read. Unlike an error from readText, one from a file starts with its full
// path.
TEST (FilterTextState, IsReadFromAnyFileNameByItsContentAndNamesTheFileWhenBad)
{
    const auto folder = newFolder();
    const auto good = folder.getChildFile ("correction.cfg"), bad = folder.getChildFile ("eq.txt");
    // The folder was made by newFolder already, and creating it again succeeds when it exists. The
    // check stops the test if it could not be made.
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (good.replaceWithText ("Filter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1\n"));
    ASSERT_TRUE (bad.replaceWithText ("Preamp: -1 dB\nFilter 1: ON BP Fc 1000 Hz Q 1\n"));

    const auto read = Presets::readStateFromFileOrPreset (good);
    ASSERT_TRUE (read.ok()) << read.error;
    EXPECT_EQ (valuesOf (read.state).at ("enabled1"), 0.0f); // 1 kHz lies outside band 1, so band 2 plays it
    EXPECT_EQ (valuesOf (read.state).at ("gain2"), 3.0f);

    EXPECT_EQ (Presets::readStateFromFileOrPreset (bad).error,
               bad.getFullPathName() + ": line 2: filter type 'BP' is not read (PK, PEQ, LSC, HSC, LPQ, HPQ, LP and HP are)");
    folder.deleteRecursively();
}

// Writes one state in three formats and expects each to give back equal values for all parameters,
// also those of disabled bands. The floats are compared exactly, so a number written with too few
// digits fails.
TEST (FilterTextState, WrittenAlongsideTheHostPresetsAndReadBackAsTheSameValues)
{
    // Bypass is the hard part for the text format, since its filter lines are then all OFF and
    // cannot tell which bands were on. The bypassed rows pass only if that is kept elsewhere in
    // the text and read back, also when no band was on.
    const std::vector<std::pair<const char*, std::map<juce::String, float>>> states {
        { "defaults", {} },
        { "every type, band 4 disabled",
          { { "type1", 2.0f },
            { "freq1", 37.0f },
            { "q1", 2.5f },
            { "gain1", -7.3f },
            { "type2", 0.0f },
            { "freq2", 60.0f },
            { "q2", 1.3f },
            { "type3", 4.0f },
            { "freq3", 7999.0f },
            { "q3", 0.4f },
            { "type4", 1.0f },
            { "freq4", 700.0f },
            { "gain4", 12.5f },
            { "enabled4", 0.0f },
            { "type5", 3.0f },
            { "freq5", 12345.0f },
            { "gain5", -24.0f },
            { "q5", 10.0f } } },
        { "bypassed, bands 2 and 5 disabled", { { "bypass", 1.0f }, { "enabled2", 0.0f }, { "enabled5", 0.0f }, { "gain3", 9.0f } } },
        { "every band disabled",
          { { "enabled1", 0.0f }, { "enabled2", 0.0f }, { "enabled3", 0.0f }, { "enabled4", 0.0f }, { "enabled5", 0.0f } } },
        { "bypassed, every band disabled",
          { { "bypass", 1.0f },
            { "enabled1", 0.0f },
            { "enabled2", 0.0f },
            { "enabled3", 0.0f },
            { "enabled4", 0.0f },
            { "enabled5", 0.0f } } },
    };

    for (const auto& [what, changes] : states)
    {
        SCOPED_TRACE (what);
        const auto folder = newFolder();
        const auto state = stateWith (changes);
        const auto written =
            Presets::writePresets (state, "Mine", { Presets::Format::lv2, Presets::Format::apo, Presets::Format::vst3 }, folder, false);

        ASSERT_TRUE (written.ok()) << written.error;
        ASSERT_EQ (written.written.size(), 3);
        // The files are listed in the order the formats were asked for, so the text preset, named
        // second, is at index 1.
        EXPECT_EQ (written.written[1], folder.getChildFile ("Mine.txt"));

        for (const auto& file : written.written)
        {
            const auto read = Presets::readStateFromFileOrPreset (file);
            ASSERT_TRUE (read.ok()) << read.error;
            EXPECT_EQ (valuesOf (read.state), valuesOf (state)) << file.getFileName();
        }

        folder.deleteRecursively();
    }
}

TEST (FilterTextState, WritesOneLinePerBandAndAPreampThatTakesBackTheLargestBoost)
{
    // With the other bands off, the largest boost is known without calculation: it is band 3's own
    // gain.
    const auto onlyBand3 =
        std::map<juce::String, float> { { "enabled1", 0.0f }, { "enabled2", 0.0f }, { "enabled4", 0.0f }, { "enabled5", 0.0f } };
    auto boosted = onlyBand3, cut = onlyBand3;
    boosted["gain3"] = 6.0f;
    cut["gain3"] = -6.0f;
    auto bypassed = boosted;
    bypassed["bypass"] = 1.0f;

    // The preamp undoes the largest boost, rounded up to a tenth. Even the defaults get -0.1 dB,
    // because a pass with Q 0.71, just above 0.7071, rises a hair over 0 dB. A cut gets 0.0 dB and
    // is not made up for. When bypassed, nothing boosts, so the preamp is 0.0 dB although band 3
    // keeps its 6.0 dB, and the last line records which bands were on.
    const std::vector<std::tuple<const char*, std::map<juce::String, float>, juce::StringArray>> cases {
        { "defaults",
          {},
          { "# Tarnova: Mine", "Preamp: -0.1 dB", "Filter 1: ON HPQ Fc 80 Hz Q 0.71", "Filter 2: ON LSC Fc 250 Hz Gain 0.0 dB Q 0.71",
            "Filter 3: ON PK Fc 1500 Hz Gain 0.0 dB Q 1.00", "Filter 4: ON HSC Fc 4000 Hz Gain 0.0 dB Q 0.71",
            "Filter 5: ON LPQ Fc 10000 Hz Q 0.71" } },
        { "a boost",
          boosted,
          { "# Tarnova: Mine", "Preamp: -6.0 dB", "Filter 1: OFF HPQ Fc 80 Hz Q 0.71", "Filter 2: OFF LSC Fc 250 Hz Gain 0.0 dB Q 0.71",
            "Filter 3: ON PK Fc 1500 Hz Gain 6.0 dB Q 1.00", "Filter 4: OFF HSC Fc 4000 Hz Gain 0.0 dB Q 0.71",
            "Filter 5: OFF LPQ Fc 10000 Hz Q 0.71" } },
        { "a cut",
          cut,
          { "# Tarnova: Mine", "Preamp: 0.0 dB", "Filter 1: OFF HPQ Fc 80 Hz Q 0.71", "Filter 2: OFF LSC Fc 250 Hz Gain 0.0 dB Q 0.71",
            "Filter 3: ON PK Fc 1500 Hz Gain -6.0 dB Q 1.00", "Filter 4: OFF HSC Fc 4000 Hz Gain 0.0 dB Q 0.71",
            "Filter 5: OFF LPQ Fc 10000 Hz Q 0.71" } },
        { "bypassed",
          bypassed,
          { "# Tarnova: Mine", "Preamp: 0.0 dB", "Filter 1: OFF HPQ Fc 80 Hz Q 0.71", "Filter 2: OFF LSC Fc 250 Hz Gain 0.0 dB Q 0.71",
            "Filter 3: OFF PK Fc 1500 Hz Gain 6.0 dB Q 1.00", "Filter 4: OFF HSC Fc 4000 Hz Gain 0.0 dB Q 0.71",
            "Filter 5: OFF LPQ Fc 10000 Hz Q 0.71", "# Tarnova bypassed; bands on: 3" } },
    };

    for (const auto& [what, changes, lines] : cases)
    {
        SCOPED_TRACE (what);
        const auto folder = newFolder();
        ASSERT_TRUE (Presets::writePresets (stateWith (changes), "Mine", { Presets::Format::apo }, folder, false).ok());

        const auto text = folder.getChildFile ("Mine.txt").loadFileAsString();
        // Trimmed first, because the line break at the end would otherwise add an empty line to
        // the list. Splitting accepts either kind of line break, so CRLF is checked on its own
        // below.
        EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()), lines);
        EXPECT_TRUE (text.contains ("\r\n"));
        folder.deleteRecursively();
    }
}

// Boosts two bands at once, so that the largest level comes from their sum and not simply from one
// gain value.
TEST (FilterTextState, ThePreampIsNeverTooLittle)
{
    for (const auto gain : { 0.1f, 2.3f, 5.5f, 11.9f, 24.0f })
    {
        SCOPED_TRACE (gain);
        const auto values = valuesOf (stateWith ({ { "gain2", gain }, { "gain4", gain / 2 } }));
        // Starts far below any level the bands can reach, so the first grid point replaces it.
        auto largest = -1000.0;

        for (const auto frequency : gridFrequencies())
            largest = std::max (largest, stateLevelDb (values, frequency));

        const auto folder = newFolder();
        ASSERT_TRUE (Presets::writePresets (stateWith ({ { "gain2", gain }, { "gain4", gain / 2 } }), "Mine", { Presets::Format::apo },
                                            folder, false)
                         .ok());
        // Index 1 is the preamp, after the title line.
        const auto line = juce::StringArray::fromLines (folder.getChildFile ("Mine.txt").loadFileAsString())[1];
        const auto preamp =
            line.fromFirstOccurrenceOf ("Preamp: ", false, false).upToFirstOccurrenceOf (" dB", false, false).getDoubleValue();

        // Rounding may go one way only. A largest boost of 5.53 dB needs -5.6 dB, since -5.5 would
        // leave 0.03 dB above zero.
        EXPECT_LE (preamp + largest, 0.0) << line;
        // The preamp may not take away more than one step of 0.1 dB too much either. The 1e-6 is
        // for floating-point error.
        EXPECT_GT (preamp + largest, -0.1 - 1e-6) << line;
        folder.deleteRecursively();
    }
}

TEST (FilterTextState, ApoIsAPresetFormatByName)
{
    EXPECT_EQ (Presets::formatName (Presets::Format::apo), "apo");

    // Spaces and capitals do not matter and the order is kept. That is why apo and APO below count
    // as the same format given twice.
    const auto list = Presets::parseFormats ("LV2, apo,vst3");
    EXPECT_TRUE (list.error.isEmpty());
    EXPECT_EQ (list.formats, (Presets::Formats { Presets::Format::lv2, Presets::Format::apo, Presets::Format::vst3 }));

    EXPECT_EQ (Presets::parseFormats ("apo,mp3").error, "unknown preset format 'mp3' (lv2, vst3, au or apo)");
    EXPECT_EQ (Presets::parseFormats ("apo,APO").error, "preset format 'apo' given twice");
    // The slash in the name must not make a folder: the file still goes directly into the default
    // folder.
    EXPECT_EQ (Presets::presetLocation (Presets::Format::apo, "a/b", {}).getParentDirectory(),
               Presets::defaultFolder (Presets::Format::apo));
    EXPECT_EQ (Presets::defaultFolder (Presets::Format::apo).getFileName(), "apo");
    EXPECT_NE (Presets::defaultFolder (Presets::Format::apo), juce::File::getCurrentWorkingDirectory());
}

namespace
{
// REW's export as REW writes it: the header, five filters the bands can play, fifteen empty slots.
juce::String rewExport (const juce::String& equaliser = "Generic", bool decimalCommas = false, bool secondChannel = false)
{
    const juce::StringArray header {
        "Filter Settings file", "", "Room EQ V5.31.3", "Dated: Jan 8, 2025 11:32:39 AM", "", "Notes:92.7", "", "Equaliser: " + equaliser,
        "RMS Average bassMax"
    };
    juce::StringArray lines { "Filter  1: ON  PK       Fc   45.80 Hz  Gain   3.00 dB  Q  1.000",
                              "Filter  2: ON  PK       Fc   120.0 Hz  Gain  -5.50 dB  Q  4.000",
                              "Filter  3: ON  PK       Fc   312.0 Hz  Gain  -3.20 dB  Q  2.500",
                              "Filter  4: ON  PK       Fc    1250 Hz  Gain  -2.10 dB  Q  1.800",
                              "Filter  5: ON  PK       Fc    3150 Hz  Gain   1.50 dB  Q  0.900" };

    for (int number = 6; number <= 20; ++number)
        lines.add ("Filter " + juce::String (number).paddedLeft (' ', 2) + ": ON  None");

    // A second channel's section, numbered from 1 again.
    if (secondChannel)
        lines.add ("Filter  1: ON  PK       Fc   45.80 Hz  Gain   3.00 dB  Q  1.000");

    const auto filters = lines.joinIntoString ("\r\n");
    // Commas replace points in the filter lines only. The header keeps its version number with
    // points, which must not count as a decimal mark.
    return header.joinIntoString ("\r\n") + "\r\n" + (decimalCommas ? filters.replaceCharacter ('.', ',') : filters) + "\r\n";
}
} // namespace

TEST (FilterTextState, RewsExportIsPlayedAsItsFiltersAreWithPointsOrCommas)
{
    for (const auto& text : { rewExport(), rewExport ("Generic", true) })
    {
        SCOPED_TRACE (text);
        const auto read = readText (text);
        ASSERT_TRUE (read.ok()) << read.error;
        EXPECT_TRUE (read.note.startsWith ("rounding to the parameters' steps changes the response by at most ")) << read.note;
        EXPECT_FALSE (read.note.contains ("equaliser")) << read.note;

        const auto set = ParametricFilters::parse (text).set;
        // The fifteen None slots are dropped and do not count as filters that need a band.
        ASSERT_EQ (set.filters.size(), 5u);
        const auto values = valuesOf (read.state);

        for (const auto frequency : gridFrequencies())
            ASSERT_NEAR (stateLevelDb (values, frequency, true), fileLevelDb (set, frequency), 0.05) << frequency << " Hz";
    }

    // Another equaliser's export is read the same, with a note that its filters may differ.
    const auto other = readText (rewExport ("DSP 8x8"));
    ASSERT_TRUE (other.ok()) << other.error;
    // The equaliser's name changes the note but none of the values.
    EXPECT_EQ (valuesOf (other.state), valuesOf (readText (rewExport()).state));
    EXPECT_TRUE (other.note.endsWith ("; the export is for REW's equaliser 'DSP 8x8', whose filters may be defined otherwise than the "
                                      "cookbook's sections Tarnova plays"))
        << other.note;

    // A section per channel cannot be one setting.
    const auto twoChannels = readText (rewExport ("Generic", false, true));
    EXPECT_EQ (twoChannels.error, "line 30: the filters differ per channel (Filter 1 again: a section per channel), and Tarnova plays one "
                                  "setting on every channel; Tarnova's five bands cannot play this exactly (tarnova-fit fits them to its "
                                  "curve)");
}
