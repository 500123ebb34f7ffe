// The fitting core, its curve reader and the built tarnova-fit, as a user runs it.

#include "../BuiltPaths.h"
#include "../TestSignals.h"
#include "../tools/ToolTest.h"
#include "UnreachableTargets.h"

#include <CurveFile.h>
#include <EqualiserFit.h>
#include <SpectrumMatch.h>
#include <TargetSmoothing.h>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using EqualiserFit::Band;
using EqualiserFit::Settings;

namespace
{
// Short names, so that a band in the tables below reads as one row: type, frequency in Hz, Q, gain
// in dB, enabled.
constexpr auto highPass = BandType::HighPass, lowShelf = BandType::LowShelf, peak = BandType::Peak, highShelf = BandType::HighShelf,
               lowPass = BandType::LowPass;

/** The response of known settings, with an offset, on a 1/24-octave grid: a target they reach. */
EqualiserFit::Target targetOf (const Settings& settings, double offsetDb = 0.0)
{
    // Two points at 0 dB are enough to have evaluate lay its grid over the whole of 20 Hz to 20
    // kHz. The flat levels have no part in the result, as the fader level chosen for them is taken
    // out again below.
    EqualiserFit::Target flat { { 20.0, 20000.0 }, { 0.0, 0.0 } };
    const auto reached = EqualiserFit::evaluate (settings, flat, {});
    // The target takes over evaluate's own grid. Targets made here from different settings
    // therefore share their frequencies, and their levels can be added index by index.
    EqualiserFit::Target target { reached.gridFrequencies, {} };

    // fittedDb holds bands and fader together. Subtracting levelDb leaves the bands alone, and
    // offsetDb then stands in for a fader position: with -3, a band response of +4.5 dB becomes a
    // target level of +1.5 dB.
    for (size_t i = 0; i < reached.fittedDb.size(); ++i)
        target.levelsDb.push_back (reached.fittedDb[i] - reached.levelDb + offsetDb);

    return target;
}

/** A correction made of cuts only. */
const Settings cuts { { { peak, 60, 6.0f, -8.0f, true },
                        { peak, 150, 7.0f, -7.0f, true },
                        { peak, 700, 3.0f, -5.0f, true },
                        { peak, 2500, 4.0f, -6.0f, true },
                        { peak, 6000, 2.0f, -4.0f, true } } };

// The first line is a comment, which the curve reader has to skip. Three decimals are ample to
// keep the frequencies increasing: the closest two points, at 20 Hz, are about 0.59 Hz apart.
juce::String curveText (const EqualiserFit::Target& target)
{
    juce::String text ("# Hz, dB\n");

    for (size_t i = 0; i < target.frequencies.size(); ++i)
        text << juce::String (target.frequencies[i], 3) << "," << juce::String (target.levelsDb[i], 4) << "\n";

    return text;
}

// Adds nothing to the base fixture with its temporary folder, but gives the tests of the command
// line tool a suite name of their own.
struct FitToolTest : ToolFolderTest
{
};
} // namespace

TEST (EqualiserFit, KnownSettingsAreRecoveredTheSameOnEveryRun)
{
    // In the third case three bands are disabled, so two bands make the target and the fit has
    // more bands than it needs.
    const Settings cases[] {
        { { { highPass, 40, 0.71f, 0, true },
            { lowShelf, 120, 0.7f, 4.5f, true },
            { peak, 900, 2.5f, -6.3f, true },
            { peak, 3500, 1.2f, 3.1f, true },
            { highShelf, 9000, 0.8f, -5.0f, true } } },
        { { { peak, 60, 1.5f, 8.0f, true },
            { peak, 250, 4.0f, -9.5f, true },
            { peak, 1200, 0.7f, 2.0f, true },
            { peak, 6000, 6.0f, -12.0f, true },
            { lowPass, 15000, 0.9f, 0, true } } },
        { { { lowShelf, 300, 0.5f, -3.0f, true },
            { peak, 900, 1.0f, 5.0f, true },
            { highShelf, 1800, 0.7f, 6.0f, false },
            { peak, 2500, 3.0f, -4.0f, false },
            { peak, 7000, 2.0f, 3.0f, false } } },
    };

    for (const auto& settings : cases)
    {
        // The offset of -3 dB has to be found as the fader level; bands alone would have to bend
        // the whole curve to imitate it.
        const auto target = targetOf (settings, -3.0);
        const auto result = EqualiserFit::fit (target, {});
        EXPECT_LT (result.rmsErrorDb, 0.1) << "largest " << result.maxErrorDb << " dB at " << result.maxErrorFrequency << " Hz";
        // Rounding the result again changes nothing, so the settings reported are values the
        // plug-in's parameters can hold, and the error was not measured on finer values than a
        // user can set.
        EXPECT_EQ (EqualiserFit::roundToSteps (result.settings), result.settings) << "on the parameters' steps";

        const auto again = EqualiserFit::fit (target, {});
        // Compared exactly, without a tolerance: any random start, thread order or clock in the
        // search that reached the result would show up here.
        EXPECT_EQ (again.settings, result.settings);
        EXPECT_EQ (again.rmsErrorDb, result.rmsErrorDb);
    }
}

TEST (EqualiserFit, BandGainsAndTheFaderStayWithinTheLimits)
{
    // Targets that ask for more than a user would dial in: broad boosts far beyond 12 dB, and a
    // curve whose level no fader reaches.
    const auto broadLift = targetOf ({ { { lowShelf, 150, 0.7f, 24.0f, true },
                                         { peak, 1000, 0.3f, 24.0f, true },
                                         { highShelf, 6000, 0.7f, 24.0f, true },
                                         { peak, 3000, 4.0f, -24.0f, true },
                                         { peak, 8000, 1.0f, 0.0f, false } } });
    // A shape with moderate gains of 6 dB and less, so that in the shifted cases the level is what
    // cannot be reached, not the curve.
    const auto shaped = targetOf ({ { { lowShelf, 100, 0.7f, 6.0f, true },
                                      { peak, 900, 2.0f, -5.0f, true },
                                      { peak, 2000, 1.0f, 0.0f, false },
                                      { peak, 4000, 1.0f, 0.0f, false },
                                      { highShelf, 9000, 0.7f, -4.0f, true } } });
    // Works on a copy of the shape, so the cases do not add their offsets to one another.
    const auto shifted = [&shaped] (double offsetDb)
    {
        auto target = shaped;

        for (auto& level : target.levelsDb)
            level += offsetDb;

        return target;
    };

    // Limits other than the defaults, and not symmetric, to show that the fit reads the options
    // and does not rely on built-in numbers.
    EqualiserFit::Options narrow;
    narrow.maxGainDb = 4.0;
    narrow.lowestLevelDb = -2.0;
    narrow.highestLevelDb = 3.0;

    // A level is expected where the target lies so far above the fader's range that the best fader
    // position is its upper limit: 6 dB by default, 3 dB with the narrow options. In the other
    // cases several levels could be right, so just the limits are checked.
    const struct
    {
        const char* name;
        EqualiserFit::Target target;
        EqualiserFit::Options options;
        double expectedLevel; // NaN: anywhere within the limits
    } cases[] {
        { "broad lift", broadLift, {}, std::numeric_limits<double>::quiet_NaN() },
        { "80 dB above", shifted (80.0), {}, 6.0 },
        { "40 dB below", shifted (-40.0), {}, std::numeric_limits<double>::quiet_NaN() },
        { "broad lift, narrow limits", broadLift, narrow, std::numeric_limits<double>::quiet_NaN() },
        { "30 dB above, narrow limits", shifted (30.0), narrow, 3.0 },
    };

    for (const auto& c : cases)
    {
        const auto result = EqualiserFit::fit (c.target, c.options);

        for (const auto& band : result.settings)
        {
            // A disabled band may carry any gain, since it is not heard.
            EXPECT_TRUE (! band.enabled || std::abs (band.gainDb) <= c.options.maxGainDb) << c.name << ": " << band.gainDb << " dB";
        }

        EXPECT_GE (result.levelDb, c.options.lowestLevelDb) << c.name;
        EXPECT_LE (result.levelDb, c.options.highestLevelDb) << c.name;

        // NaN compares unequal even to itself, so the marker has to be found with isnan.
        if (! std::isnan (c.expectedLevel))
        {
            EXPECT_EQ (result.levelDb, c.expectedLevel) << c.name << ": held at the limit";
        }

        // The error reported is that of the level the fader is set to.
        const auto again = EqualiserFit::evaluate (result.settings, c.target, c.options);
        // Exact equality holds because evaluate, given the same settings, target and options, must
        // choose the same level as the fit did. A difference would mean that the fit reports an
        // error for a level it does not return.
        EXPECT_EQ (again.levelDb, result.levelDb) << c.name;
        EXPECT_EQ (again.rmsErrorDb, result.rmsErrorDb) << c.name;
    }
}

TEST (EqualiserFit, OfNearEqualFitsThePlainerIsTaken)
{
    // Without a preference, the fit of the benchmark's eighth target sets two bands 5.6 dB against
    // each other near one frequency, for no visible gain.
    juce::Random random (UnreachableTargets::benchmarkSeed);

    // Seven targets are drawn and dropped. Each draw moves the generator on, so the next one is
    // the eighth; skipping the draws or changing the seed would test a different target.
    for (int i = 1; i < 8; ++i)
        UnreachableTargets::next (random);

    const auto result = EqualiserFit::fit (UnreachableTargets::next (random), {});
    // The limit of 2 lies well below the 5.6 dB of the opposed pair described above, and leaves
    // room for slight overlaps between neighbouring bands.
    EXPECT_LT (EqualiserFit::largestOpposition (result.settings), 2.0);
}

TEST (EqualiserFit, NoTwoBandsWorkAgainstEachOtherUnlessAllowed)
{
    // Targets that bands working against each other reach most closely, of the kinds seen in
    // headphone corrections and speaker curves: the fit keeps to the rule and still follows them.
    const struct
    {
        const char* name;
        Settings made;
    } cases[] {
        { "two low shelves a quarter octave apart",
          { { { lowShelf, 257, 0.7f, -12.0f, true },
              { lowShelf, 305, 0.7f, 11.6f, true },
              { peak, 1500, 1.0f, 2.0f, true },
              { peak, 6000, 3.0f, -4.0f, true },
              { highShelf, 10000, 0.7f, 3.0f, true } } } },
        { "a broad peak carved by two narrow cuts",
          { { { lowShelf, 100, 0.7f, 4.0f, true },
              { peak, 2274, 2.0f, -10.6f, true },
              { peak, 3473, 0.38f, 11.7f, true },
              { peak, 4807, 2.5f, -12.0f, true },
              { highShelf, 12000, 0.7f, -3.0f, true } } } },
        { "a wide boost under a narrow cut",
          { { { lowShelf, 80, 0.7f, 5.0f, true },
              { peak, 400, 1.0f, -2.0f, true },
              { peak, 1892, 0.1f, 8.8f, true },
              { peak, 2096, 3.0f, -10.7f, true },
              { peak, 9000, 2.0f, 3.0f, true } } } },
        { "two high shelves as a bass bump",
          { { { peak, 50, 1.0f, -2.0f, true },
              { highShelf, 160, 0.7f, -11.4f, true },
              { highShelf, 560, 0.7f, 9.0f, true },
              { peak, 3000, 2.0f, 2.0f, true },
              { lowPass, 15000, 0.7f, 0.0f, true } } } },
        { "a low and a high shelf as a fader",
          { { { lowShelf, 600, 0.7f, 8.0f, true },
              { highShelf, 800, 0.7f, 8.0f, true },
              { peak, 120, 2.0f, -3.0f, true },
              { peak, 5000, 2.0f, 4.0f, true },
              { peak, 12000, 1.0f, -2.0f, true } } } },
    };

    // Differs from the default options in this one flag, so a different outcome can be put down to
    // the rule against opposed bands.
    EqualiserFit::Options allowed;
    allowed.allowOpposed = true;
    auto opposedWhenAllowed = 0;

    for (const auto& c : cases)
    {
        // Guards the table itself: if the measure of opposition or a row changed so that the made
        // settings no longer counted as opposed, the checks below would pass without testing
        // anything.
        ASSERT_GT (EqualiserFit::largestOpposedPair (c.made), 3.0) << c.name << ": the target is made by opposed bands";
        const auto target = targetOf (c.made);
        const auto result = EqualiserFit::fit (target, {});
        // Exactly 0, not merely small: no pair in the result may count as opposed at all. The next
        // line sets the price, as the fit must still follow the target to within 1 dB RMS.
        EXPECT_EQ (EqualiserFit::largestOpposedPair (result.settings), 0.0) << c.name;
        EXPECT_LT (result.rmsErrorDb, 1.0) << c.name;

        // The same target without the rule. A fit need not choose opposed bands in each case, so
        // the uses are counted over the table and one is enough.
        const auto free = EqualiserFit::fit (target, allowed);
        opposedWhenAllowed += EqualiserFit::largestOpposedPair (free.settings) > 0.0 ? 1 : 0;
    }

    // If the fit avoided opposed bands even when allowed to use them, the zeros above would say
    // nothing about the rule.
    EXPECT_GT (opposedWhenAllowed, 0) << "the rule is what keeps them apart";
}

TEST (EqualiserFit, TheLeastGainThatDoesTheJobIsTaken)
{
    // A correction made of cuts: followed with cuts and the fader near 0 dB, not boosts and the fader
    // down.
    const auto target = targetOf (cuts);
    const auto result = EqualiserFit::fit (target, {});

    EXPECT_LT (result.rmsErrorDb, 0.1);
    // The target was made with the fader at 0 dB. A fit that lifted some bands and pulled the
    // fader down could match the curve as well, but would fail here.
    EXPECT_LT (std::abs (result.levelDb), 0.5);

    // High and low pass bands have no gain in use, so whatever their gain value holds is not
    // counted.
    for (const auto& band : result.settings)
        EXPECT_TRUE (! band.enabled || ! usesGain (band.type) || band.gainDb <= 0.0f) << band.frequency << " Hz: " << band.gainDb << " dB";

    // Compares the whole cost, bands and fader together, with that of the settings the target was
    // made from. The 1 dB allows for parameter steps and for small differences in where the cuts
    // are placed.
    EXPECT_LE (EqualiserFit::totalGain (result.settings, result.levelDb), EqualiserFit::totalGain (cuts, 0.0) + 1.0);

    // Where less gain cannot do, the error stays within what is allowed of the best.
    const auto shaped = targetOf ({ { { lowShelf, 120, 0.7f, 6.0f, true },
                                      { peak, 900, 2.0f, -5.0f, true },
                                      { peak, 3000, 3.0f, 4.0f, true },
                                      { highShelf, 9000, 0.7f, -4.0f, true },
                                      { peak, 8000, 1.0f, 0.0f, false } } });
    // This target mixes boosts and cuts, so gain cannot simply be saved. The tighter limit of 0.05
    // dB shows that the wish for less gain does not cost visible accuracy.
    EXPECT_LT (EqualiserFit::fit (shaped, {}).rmsErrorDb, 0.05);
}

TEST (EqualiserFit, EachShelfTakesTheKindThatSpendsLeast)
{
    // A low shelf of +g dB sounds as a high shelf of -g dB with the fader g dB higher: the lighter
    // form is taken where it keeps to the options.
    const Band off {};
    // The low shelf at 15310 Hz lifts nearly the whole range by 9.5 dB, and the level of -9.7 dB
    // used below takes that back. As a high shelf of -9.5 dB the fader moves to -9.7 + 9.5 = -0.2
    // dB, which is far less gain for the same sound.
    const Settings liftAsFader { { { lowShelf, 15310, 0.67f, 9.5f, true }, { peak, 300, 2.0f, -3.0f, true }, off, off, off } };
    // Turning either shelf into the other kind would bring the fader from -5 to 0 dB, but would
    // leave two shelves of the same kind with +5 and -5 dB, which the rule against opposed bands
    // refuses.
    const Settings apart { { { lowShelf, 500, 0.7f, 5.0f, true }, off, off, { highShelf, 1600, 0.7f, 5.0f, true }, off } };

    EqualiserFit::Options lowShelvesOnly, kept, lowFader;
    // The entries follow the order of the band types, so the fourth one, false, rules out high
    // shelves.
    lowShelvesOnly.allowedTypes = { true, true, true, false, true };
    // A band to be kept must come back exactly as it was, even where another form would be
    // lighter.
    kept.roles[0] = EqualiserFit::BandRole::keep;
    // The lighter form needs the fader at -0.2 dB, above this limit of -1 dB, so it must not be
    // taken.
    lowFader.highestLevelDb = -1.0;

    const struct
    {
        const char* name;
        Settings settings;
        double levelDb;
        EqualiserFit::Options options;
        double lighterLevelDb; // NaN: none is lighter
    } cases[] {
        { "a shelf as the fader", liftAsFader, -9.7, {}, -0.2 },
        { "the other kind not allowed", liftAsFader, -9.7, lowShelvesOnly, std::numeric_limits<double>::quiet_NaN() },
        { "a kept shelf", liftAsFader, -9.7, kept, std::numeric_limits<double>::quiet_NaN() },
        { "the fader beyond its limit", liftAsFader, -9.7, lowFader, std::numeric_limits<double>::quiet_NaN() },
        { "the lighter form opposes by the rule", apart, -5.0, {}, std::numeric_limits<double>::quiet_NaN() },
    };

    // Evaluating against a flat target over the whole range gives the response of the settings on
    // a grid that is the same for both forms.
    const EqualiserFit::Target flat { { 20.0, 20000.0 }, { 0.0, 0.0 } };

    for (const auto& c : cases)
    {
        const auto equivalent = EqualiserFit::lightestEquivalent ({ c.settings, c.levelDb }, c.options);

        if (std::isnan (c.lighterLevelDb))
        {
            // Where no lighter form is allowed, settings and level must come back untouched, not
            // merely equal in sound.
            EXPECT_EQ (equivalent.settings, c.settings) << c.name;
            EXPECT_EQ (equivalent.levelDb, c.levelDb) << c.name;
            continue;
        }

        // The tolerance takes up the rounding of the single precision gain of 9.5 dB added to a
        // double level.
        EXPECT_NEAR (equivalent.levelDb, c.lighterLevelDb, 1.0e-6) << c.name;
        EXPECT_LT (EqualiserFit::totalGain (equivalent.settings, equivalent.levelDb), EqualiserFit::totalGain (c.settings, c.levelDb));

        // The same sound, but for the rounding of the sections played.
        const auto before = EqualiserFit::evaluate (c.settings, flat, {}), after = EqualiserFit::evaluate (equivalent.settings, flat, {});

        // evaluate chooses a fader level of its own for the flat target. That level is taken out
        // on both sides and the one under test put in, so what is compared is the sound of bands
        // and fader together at each grid frequency.
        for (size_t i = 0; i < before.fittedDb.size(); ++i)
            EXPECT_NEAR (after.fittedDb[i] - after.levelDb + equivalent.levelDb, before.fittedDb[i] - before.levelDb + c.levelDb, 1.0e-3)
                << c.name << ", " << before.gridFrequencies[i] << " Hz";
    }

    // Fitted: targets a shelf follows as the fader, or a pair of shelves with a peak between.
    const Settings pairAndPeak { { { highShelf, 335, 0.7f, 7.6f, true },
                                   { peak, 620, 0.17f, -7.7f, true },
                                   { lowShelf, 1573, 0.7f, 10.8f, true },
                                   { peak, 4000, 3.0f, 3.0f, true },
                                   off } };

    // The second number is the level the target is shifted by, the fader position that belongs to
    // the made settings.
    for (const auto& [made, offset] : { std::pair { liftAsFader, -9.7 }, std::pair { pairAndPeak, -8.1 } })
    {
        const auto result = EqualiserFit::fit (targetOf (made, offset), {});
        // Asking for the lightest form of the fit's result must not save anything more, which
        // shows that the fit has already made this exchange.
        const auto equivalent = EqualiserFit::lightestEquivalent ({ result.settings, result.levelDb }, {});
        EXPECT_EQ (EqualiserFit::totalGain (equivalent.settings, equivalent.levelDb),
                   EqualiserFit::totalGain (result.settings, result.levelDb))
            << "offset " << offset;
        // The made settings are lightened as well before comparing. Otherwise the fit would be
        // measured against a needlessly heavy form and pass too easily. Half a decibel is left for
        // steps and small deviations.
        const auto truth = EqualiserFit::lightestEquivalent ({ made, offset }, {});
        EXPECT_LE (EqualiserFit::totalGain (result.settings, result.levelDb), EqualiserFit::totalGain (truth.settings, truth.levelDb) + 0.5)
            << "offset " << offset;
    }
}

TEST (EqualiserFit, ACorrectionMadeOfCutsIsFittedWithCuts)
{
    // A room correction's eleven filters: eight narrow cuts of 5 to 11 dB below 500 Hz, three 3 dB
    // bumps.
    const Settings groups[] {
        { { { peak, 46, 7.0f, -8.5f, true },
            { peak, 58, 9.0f, -10.5f, true },
            { peak, 75, 6.0f, -6.0f, true },
            { peak, 96, 2.5f, 3.0f, true },
            { peak, 118, 8.0f, -9.0f, true } } },
        { { { peak, 150, 5.5f, -5.5f, true },
            { peak, 190, 3.0f, 3.0f, true },
            { peak, 240, 7.5f, -7.0f, true },
            { peak, 330, 6.5f, -5.0f, true },
            { peak, 470, 8.5f, -11.0f, true } } },
        { { { peak, 1800, 1.5f, 3.0f, true }, {}, {}, {}, {} } },
    };
    // Settings hold five bands, so the eleven filters are split over three groups and their
    // responses are added up.
    auto target = targetOf (groups[0]);

    // Filters in series multiply their gains, so their levels in dB add. This works index by index
    // because targetOf gives the same grid for each group.
    for (const auto& group : { groups[1], groups[2] })
    {
        const auto more = targetOf (group);

        for (size_t i = 0; i < target.levelsDb.size(); ++i)
            target.levelsDb[i] += more.levelsDb[i];
    }

    const auto result = EqualiserFit::fit (target, {});

    // The bumps are 3 dB high, so 4 dB is room enough for a band that follows one. A larger boost
    // would mean that the fit had raised a broad region and carved the cuts out of it.
    for (const auto& band : result.settings)
        EXPECT_TRUE (! band.enabled || ! usesGain (band.type) || band.gainDb <= 4.0f) << band.frequency << " Hz: " << band.gainDb << " dB";

    // With the boosts held small, the fader has no reason to sit far from 0 dB.
    EXPECT_LE (std::abs (result.levelDb), 3.0);

    // No fit asked for less boost is both closer and lighter; the error may exceed theirs by what the
    // least gain is allowed over the best found, which may itself lag theirs a little.
    const auto gain = EqualiserFit::totalGain (result.settings, result.levelDb);

    // With 0 dB no boost is allowed at all; 3 dB is the height of the bumps; 6 dB leaves room
    // beyond them. These limited fits act as rivals to the one without a limit.
    for (const auto limit : { 0.0, 3.0, 6.0 })
    {
        EqualiserFit::Options limited;
        limited.maxBoostDb = limit;
        const auto capped = EqualiserFit::fit (target, limited);
        const auto cappedGain = EqualiserFit::totalGain (capped.settings, capped.levelDb);
        // The free fit passes if it is at least as close or if it spends less gain. It fails when
        // the limited one beats it on closeness without spending more.
        EXPECT_TRUE (result.rmsErrorDb <= capped.rmsErrorDb || gain < cappedGain)
            << "--max-boost " << limit << ": " << capped.rmsErrorDb << " dB RMS for " << cappedGain << " dB, against " << result.rmsErrorDb
            << " dB RMS for " << gain << " dB";
        // Independently of the gain, the free fit may be at most 10 % worse: against a rival with
        // 0.50 dB RMS it may reach 0.55 dB.
        EXPECT_LE (result.rmsErrorDb, 1.1 * capped.rmsErrorDb) << "--max-boost " << limit;
    }
}

TEST (EqualiserFit, AFitOverPartOfTheRangeLeavesTheRestAlone)
{
    // A room's modes and a null below 300 Hz, and a treble roll-off the fit is not asked to touch.
    const auto room = targetOf ({ { { peak, 45, 6.0f, -8.0f, true },
                                    { peak, 90, 8.0f, 10.0f, true },
                                    { peak, 112, 7.0f, -7.0f, true },
                                    { highShelf, 4000, 0.7f, 6.0f, true },
                                    { peak, 1000, 0.3f, -6.0f, true } } });
    const EqualiserFit::Target flat { { 20.0, 20000.0 }, { 0.0, 0.0 } };

    // One range at the lower end, one at the upper end and one in the middle, so that both sides
    // of a fitted range are covered.
    const struct
    {
        double from, to;
    } ranges[] { { 20.0, 300.0 }, { 1000.0, 20000.0 }, { 200.0, 2000.0 } };

    for (const auto& range : ranges)
    {
        EqualiserFit::Options options;
        options.fromHz = range.from;
        options.toHz = range.to;
        const auto result = EqualiserFit::fit (room, options);
        // Evaluated with default options, not those of the fit, so that the grid also covers the
        // frequencies outside the fitted range. Those are the ones of interest here.
        const auto response = EqualiserFit::evaluate (result.settings, flat, {});

        for (size_t i = 0; i < response.gridFrequencies.size(); ++i)
        {
            const auto frequency = response.gridFrequencies[i];

            // One octave is left next to each end for the skirts of the bands. For 200 to 2000 Hz
            // the check covers 100 Hz and below, and 4000 Hz and above. For 20 to 300 Hz the lower
            // bound is 10 Hz, off the grid, so it covers just 600 Hz and above.
            if (frequency <= range.from / 2.0 || frequency >= range.to * 2.0)
            {
                // The level evaluate picked is replaced with the fit's own, as the fader acts
                // outside the range too. Bands and fader together must stay within 1 dB of doing
                // nothing there.
                EXPECT_LE (std::abs (response.fittedDb[i] - response.levelDb + result.levelDb), 1.0)
                    << range.from << " to " << range.to << " Hz, at " << frequency << " Hz";
            }
        }
    }
}

TEST (EqualiserFit, OptionsBindTheFit)
{
    // A deep notch and a broad 10 dB hump: more than the limits allow.
    const Settings wanted { { { peak, 100, 0.5f, 10.0f, true },
                              { peak, 400, 8.0f, -15.0f, true },
                              { peak, 2000, 1.0f, 2.0f, false },
                              { peak, 3000, 1.0f, 2.0f, false },
                              { peak, 4000, 1.0f, 2.0f, false } } };
    const auto target = targetOf (wanted);

    EqualiserFit::Options limited;
    // The hump of the target is 10 dB high, so this limit has to be felt in the result.
    limited.maxBoostDb = 6.0;
    // High and low pass, the first and last types, are ruled out.
    limited.allowedTypes = { false, true, true, true, false };
    // Indices count from 0: this is band 5 to a user, and the next line concerns band 4.
    limited.roles[4] = EqualiserFit::BandRole::off;
    limited.roles[3] = EqualiserFit::BandRole::keep;
    // A kept band takes its values from start. They are unlike anything in the target, so the fit
    // cannot have arrived at them by itself, and the bands left to it have to work around this
    // shelf.
    limited.start[3] = { highShelf, 5000, 0.7f, -2.0f, true };

    const auto result = EqualiserFit::fit (target, limited);

    EXPECT_FALSE (result.settings[4].enabled);
    EXPECT_EQ (result.settings[3], limited.start[3]);

    // Bands 1 to 3 are the ones left to the fit; the two others were checked above.
    for (int band = 0; band < 3; ++band)
    {
        const auto& b = result.settings[(size_t) band];

        if (b.enabled)
        {
            EXPECT_NE (b.type, highPass);
            EXPECT_NE (b.type, lowPass);
            EXPECT_LE (b.gainDb, 6.0f);
        }
    }

    // Bands and fader together, over the whole audible range.
    for (size_t i = 0; i < result.fittedDb.size(); ++i)
        EXPECT_LE (result.fittedDb[i], 6.0 + 1.0e-9) << result.gridFrequencies[i] << " Hz";

    // A lower bound on an error: with a limited boost the hump cannot be followed, and a result
    // close to 0 would mean that the error had been worked out without the limits.
    EXPECT_GT (result.rmsErrorDb, 0.1) << "the limits cost accuracy, honestly reported";

    // A target above the limit: the fader is held down, and the error counts it.
    auto raised = target;

    // Lifting the target by 4 dB puts its flat parts above 0 dB as well, where no boost is allowed
    // to follow.
    for (auto& level : raised.levelsDb)
        level += 4.0;

    EqualiserFit::Options noBoost;
    noBoost.maxBoostDb = 0.0;
    const auto held = EqualiserFit::fit (raised, noBoost);
    // Measured over the full range and with the fit's own level put in below, so that a boost
    // between or outside the target's points would be found. The 1e-9 covers rounding in the sums.
    const auto whole = EqualiserFit::evaluate (held.settings, { { 20.0, 20000.0 }, { 0.0, 0.0 } }, noBoost);

    for (size_t i = 0; i < whole.fittedDb.size(); ++i)
        EXPECT_LE (whole.fittedDb[i] - whole.levelDb + held.levelDb, 1.0e-9) << whole.gridFrequencies[i] << " Hz";

    EXPECT_GT (held.rmsErrorDb, 3.0);
}

TEST (EqualiserFit, AMeasurementIsFittedByItsShape)
{
    // A measurement's level means nothing: asked for no boost, a correction made of cuts is followed
    // as closely at any level, with the fader at or below 0 dB, where a curve followed as written
    // pays for the level it cannot reach.
    EqualiserFit::Options measured;
    // With the level free, the target may be moved up or down as a whole before it is compared, so
    // that its shape alone counts.
    measured.levelFree = true;
    measured.maxBoostDb = 0.0;
    auto asWritten = measured;
    asWritten.levelFree = false;

    // One offset puts the target below 0 dB, where a fader without boost could follow it, and one
    // above, where it could not.
    for (const auto offset : { -6.0, 6.0 })
    {
        const auto target = targetOf (cuts, offset);
        const auto result = EqualiserFit::fit (target, measured);
        EXPECT_LT (result.rmsErrorDb, 0.1) << "offset " << offset;
        EXPECT_LE (result.levelDb, 0.0) << "offset " << offset;

        // The error shown is that of the target moved to the fitted level.
        auto sum = 0.0;

        // Works out the RMS error again from the two curves returned. It agrees only if targetDb
        // holds the target after the move, so a plot of the two curves shows the same distance as
        // the number printed.
        for (size_t i = 0; i < result.targetDb.size(); ++i)
            sum += juce::square (result.fittedDb[i] - result.targetDb[i]);

        EXPECT_NEAR (std::sqrt (sum / (double) result.targetDb.size()), result.rmsErrorDb, 1.0e-9) << "offset " << offset;

        if (offset > 0.0)
        {
            // The same settings judged as written: the target sits 6 dB too high and no boost is
            // allowed, so most of the 6 dB remains as error. At -6 dB the fader could make up the
            // difference, which is why this is checked for the positive offset alone.
            EXPECT_GT (EqualiserFit::evaluate (result.settings, target, asWritten).rmsErrorDb, 5.0);
        }
    }
}

TEST (CurveFile, GoodFilesAreRead)
{
    // An empty column name takes the second column, as in the rows with a phase column after the
    // level. A given name is matched without regard to case. Separators may be commas, semicolons,
    // tabs or runs of spaces, and an empty cell in a column not asked for does no harm.
    const struct
    {
        const char* text;
        const char* column;
        std::vector<double> frequencies, levels;
    } cases[] {
        { "20,1\n1000,2\n20000,-3\n", "", { 20, 1000, 20000 }, { 1, 2, -3 } },
        { "# comment\n* more\n\n20; 1.5\r\n40; 2\r\n80; 2.5\r\n", "", { 20, 40, 80 }, { 1.5, 2, 2.5 } },
        { "Freq(Hz)\tSPL(dB)\tPhase\n10\t50\t1\n20\t51\t2\n30\t52\t3\n", "", { 10, 20, 30 }, { 50, 51, 52 } },
        { "  100   -1e0\n  200\t\t-2\n 400  60\n", "", { 100, 200, 400 }, { -1, -2, 60 } },
        { "frequency,raw,error,equalization,parametric_eq\n20,5,1,-4.5,\n40,6,1,-5.5,\n80,7,1,-6.5,-6\n",
          "Equalization",
          { 20, 40, 80 },
          { -4.5, -5.5, -6.5 } },
        { "\"Hz\",\"dB\"\n\"20\",\"1\"\n\"30\",\"2\"\n\"40\",\"3\"\n", "", { 20, 30, 40 }, { 1, 2, 3 } },
        // Measurements at their absolute level: a REW text export (phase ignored), an FRD file, a CSV.
        { "* Measurement data measured by REW\n* Source: Speaker L\n* Freq(Hz) SPL(dB) Phase(degrees)\n20.000 71.250 -120.5\n"
          "1000.000 85.500 10.25\n20000.000 89.750 170.0\n",
          "",
          { 20, 1000, 20000 },
          { 71.25, 85.5, 89.75 } },
        { "* FRD\n20\t-70.5\t0\n\n100\t-60.25\t5\n20000\t-75\t9\n", "", { 20, 100, 20000 }, { -70.5, -60.25, -75 } },
        { "Frequency,SPL,Phase\n20,82.5,0\n40,84,1\n80,86,2\n", "spl", { 20, 40, 80 }, { 82.5, 84, 86 } },
        { "20,-30\n40,90\n80,0\n", "", { 20, 40, 80 }, { -30, 90, 0 } }, // a span of 120 dB, the most allowed
        // Equalizer APO's graphic equaliser line, with what may stand around it.
        { "GraphicEQ: 20 6.0; 22 6.0; 23 5.9", "", { 20, 22, 23 }, { 6, 6, 5.9 } },
        { "# headphone\r\nDevice: Speakers\r\nChannel: L\r\nPreamp: -6.3 dB\r\n  graphiceq:20  -1;40\t2 ;  80 3.5 ;\r\n",
          "",
          { 20, 40, 80 },
          { -1, 2, 3.5 } },
        // Two points are a line, as house curves are often written.
        { "20 0\n20000 0\n", "", { 20, 20000 }, { 0, 0 } },
        { "GraphicEQ: 20 3; 20000 -3", "", { 20, 20000 }, { 3, -3 } },
    };

    for (const auto& c : cases)
    {
        const auto parsed = CurveFile::parse (c.text, c.column);
        // Tested before the values, so that a refused file shows the reader's own message in the
        // log.
        EXPECT_EQ (parsed.error, "") << c.text;
        // Compared exactly: the numbers must be parsed as the compiler parses the same literals,
        // without passing through single precision.
        EXPECT_EQ (parsed.curve.frequencies, c.frequencies) << c.text;
        EXPECT_EQ (parsed.curve.levelsDb, c.levels) << c.text;
    }

    // Equalizer APO writes a byte order mark.
    const char graphicEq[] = "\xef\xbb\xbfGraphicEQ: 20 -1; 40 2; 80 3.5";
    // The - 1 leaves out the terminating zero of the literal, which is not part of the file. This
    // goes through parseData because the mark is a matter of bytes, ahead of any text.
    EXPECT_EQ (CurveFile::parseData (graphicEq, sizeof (graphicEq) - 1).curve.levelsDb, (std::vector<double> { -1, 2, 3.5 }));
}

TEST (CurveFile, BadFilesAreRefusedWithTheLineAndTheReason)
{
    // The span of levels is tested at its edge: -30 to 91 dB is 121 dB and refused, while -30 to
    // 90 dB is accepted in the test above. Line numbers count from 1 and include comment lines, as
    // in the GraphicEQ row that follows "# x".
    const struct
    {
        const char* text;
        const char* column;
        const char* error;
    } cases[] {
        { "", "", "at least 2 points, found 0" },
        { "20,1\n", "", "at least 2 points, found 1" },
        { "20,1\n40,x\n80,3\n", "", "line 2: 'x' is not a level" },
        { "20,1\n40,nan\n80,3\n", "", "line 2: 'nan' is not a level" },
        { "inf,1\n40,2\n80,3\n", "", "line 1: 'inf' is not a frequency" },
        { "20,1\n20,2\n80,3\n", "", "line 2: frequencies must increase" },
        { "40,1\n20,2\n80,3\n", "", "line 2: frequencies must increase" },
        { "0,1\n20,2\n80,3\n", "", "line 1: frequencies must be above 0 Hz" },
        { "-5,1\n20,2\n80,3\n", "", "line 1: frequencies must be above 0 Hz" },
        { "20,-30\n40,91\n80,3\n", "", "line 2: level 91 dB takes the levels from -30 to 91 dB, more than the 120 dB" },
        { "20,1\n40,inf\n80,3\n", "", "line 2: 'inf' is not a level" },
        { "20,1\n40,1e999\n80,3\n", "", "line 2: '1e999' is not a level" },
        { "* Freq(Hz) SPL(dB) Phase(degrees)\n* no data\n", "", "no data rows" },
        { "GraphicEQ: 20 1; 40 2; 30 3", "", "line 1: frequencies must increase (30 Hz follows 40 Hz)" },
        { "# x\nGraphicEQ: 20 1; 40 2; 40 3;", "", "line 2: frequencies must increase (40 Hz follows 40 Hz)" },
        { "GraphicEQ: 20 1; 40 nan; 80 3", "", "line 1: 'nan' is not a level" },
        { "GraphicEQ: 0 1; 40 2; 80 3", "", "line 1: frequencies must be above 0 Hz" },
        { "GraphicEQ: 20 1;", "", "line 1: a curve needs at least 2 points, found 1" },
        { "GraphicEQ: 20 1; 40; 80 3", "", "line 1: '40' is not a frequency and a level" },
        { "GraphicEQ: 20 1;; 40 2; 80 3", "", "line 1: '' is not a frequency and a level" },
        { "GraphicEQ: 20 1; 40 2; 80 3\nGraphicEQ: 20 1; 40 2; 80 3", "", "line 2: a second GraphicEQ: line (the first is line 1)" },
        { "GraphicEQ: 20 1; 40 2; 80 3\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1", "",
          "line 2: 'Filter 1:' is not read with a GraphicEQ:" },
        { "Preamp: loud\nGraphicEQ: 20 1; 40 2; 80 3", "", "line 1: 'loud' is not a preamp in dB" },
        { "GraphicEQ: 20 1; 40 2; 80 3", "equalization", "--column reads a file of columns" },
        // Filter text: the reader's own refusals, and filters that differ per channel.
        { "Preamp: -3 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB\n", "", "line 2: PK needs Q" },
        { "Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1\nChannel: L\nFilter 2: ON PK Fc 80 Hz Gain 3 dB Q 1\n", "",
          "line 3: the filters differ per channel (Channel:), and a target is one response for every channel" },
        { "Filter Settings file\nEqualiser: Generic\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1\nFilter 2: ON None\n"
          "Filter 1: ON PK Fc 80 Hz Gain 3 dB Q 1\nFilter 2: ON None\n",
          "", "line 5: the filters differ per channel (Filter 1 again: a section per channel), and a target is one response" },
        { "20\n40\n80\n", "", "line 1: expected at least 2 columns" },
        { "Hz,dB\n20,1\n40,2\n80,3\n", "raw", "line 1: no column 'raw' (the columns are Hz, dB)" },
        { "20,1\n40,2\n80,3\n", "raw", "line 1: --column needs a first line of column names" },
        { "Hz,dB\n20,1\nHz,dB\n80,3\n", "", "line 3: 'Hz' is not a frequency" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = CurveFile::parse (c.text, c.column);
        // A part of the message is enough, so its wording around the line number and the reason
        // may change without breaking the test.
        EXPECT_TRUE (parsed.error.contains (c.error)) << c.text << " gave: " << parsed.error;
        // A refused file must not hand over the points read before the bad line, or a caller that
        // overlooks the error would fit half a curve.
        EXPECT_TRUE (parsed.curve.frequencies.empty());
    }

    // The zero byte stands in the middle, so the reader has to go by the length passed in and not
    // stop at the zero, where it would see nothing but the letter a.
    const char notText[] = { 'a', '\0', 'b', ',', '1' };
    EXPECT_EQ (CurveFile::parseData (notText, sizeof (notText)).error, "not a text file");
    // ff fe is the byte order mark of little-endian UTF-16, and neither byte can occur in UTF-8.
    EXPECT_EQ (CurveFile::parseData ("\xff\xfe\x32\x30", 4).error, "not a text file");
}

TEST (CurveFile, FilterTextIsTheResponseOfItsOnFilters)
{
    // The lowest and highest frequency of the curve to be made, and the sample rate at which the
    // filters are worked out.
    const CurveFile::Range range { 30.0, 16000.0, 44100.0 };
    const auto onePeak = CurveFile::parse ("Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1.41\n", {}, range);
    ASSERT_EQ (onePeak.error, "");
    EXPECT_EQ (onePeak.format, CurveFile::Format::filterText);
    // At its centre a peak has its full gain. At 30 Hz, five octaves below, next to nothing of it
    // is left.
    EXPECT_NEAR (EqualiserFit::levelAt (onePeak.curve, 1000.0), -3.0, 0.01);
    EXPECT_NEAR (EqualiserFit::levelAt (onePeak.curve, 30.0), 0.0, 0.01);

    // Over the fit's range, dense enough that reading between the points changes nothing.
    EXPECT_EQ (onePeak.curve.frequencies.front(), 30.0);
    EXPECT_NEAR (onePeak.curve.frequencies.back(), 16000.0, 0.01);
    // 30 Hz to 16 kHz is about 9.06 octaves, so at 48 points an octave at least 434 points are
    // asked for.
    EXPECT_GE (onePeak.curve.frequencies.size(), (size_t) (std::log2 (16000.0 / 30.0) * 48));

    // The filters in series: their levels add, and an OFF filter is no part of it.
    const auto shelf = CurveFile::parse ("Filter 2: ON LSC Fc 105 Hz Gain 6.5 dB Q 0.7\n", {}, range);
    // The preamp of -6 dB and the OFF high pass are there to be left out: the sum checked below
    // has room for neither.
    const auto both = CurveFile::parse ("Preamp: -6 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1.41\n"
                                        "Filter 2: ON LSC Fc 105 Hz Gain 6.5 dB Q 0.7\nFilter 3: OFF HPQ Fc 200 Hz Q 0.7\n",
                                        {}, range);
    ASSERT_EQ (both.error, "");
    // Must stop the test on failure, since the loop below uses one index for all the curves.
    ASSERT_EQ (both.curve.frequencies, onePeak.curve.frequencies);

    for (size_t i = 0; i < both.curve.frequencies.size(); ++i)
        EXPECT_NEAR (both.curve.levelsDb[i], onePeak.curve.levelsDb[i] + shelf.curve.levelsDb[i], 1.0e-9) << both.curve.frequencies[i];

    // At the fit's sample rate: a filter the rate cannot play is refused.
    EXPECT_TRUE (CurveFile::parse ("Filter 1: ON PK Fc 23000 Hz Gain -3 dB Q 1\n", {}, range).error.startsWith ("line 1: Fc 23000 Hz"));
}

TEST (CurveFile, ApoTextTellsWhatIsNotPartOfTheTarget)
{
    // createTempFile merely picks a name that is not in use; the folder comes into being with
    // createDirectory.
    const auto folder = juce::File::createTempFile ("tarnova-curve-test");
    ASSERT_TRUE (folder.createDirectory());

    const struct
    {
        const char* text;
        CurveFile::Format format;
        // The full path is not known when the table is written, so NAME holds its place and is
        // replaced before comparing.
        juce::StringArray remarks;
    } cases[] {
        { "Preamp: -6.3 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1.41\nInclude: more.txt\n",
          CurveFile::Format::filterText,
          { "note: NAME: preamp -6.3 dB is not part of the target",
            "warning: NAME: line 3: Include: is not followed; only this file's filters are read" } },
        { "Include: more.txt\nPreamp: -2 dB\nPreamp: -1.5dB\nGraphicEQ: 20 6; 40 5; 80 4\n",
          CurveFile::Format::graphicEq,
          { "note: NAME: preamp -3.5 dB is not part of the target",
            "warning: NAME: line 1: Include: is not followed; only this file's curve is read" } },
        { "Preamp: 0 dB\nGraphicEQ: 20 6; 40 5; 80 4\n", CurveFile::Format::graphicEq, {} },
        { "Filter Settings file\nEqualiser: DSP 8x8\nFilter  1: ON  PK  Fc 1000 Hz  Gain -3,00 dB  Q 1,410\nFilter  2: ON  None\n",
          CurveFile::Format::filterText,
          { "note: NAME: the export is for REW's equaliser 'DSP 8x8', whose filters may be defined otherwise than the cookbook's "
            "sections Tarnova plays" } },
        { "Filter Settings file\nEqualiser: Generic\nFilter  1: ON  PK  Fc 1000 Hz  Gain -3.00 dB  Q 1.410\n",
          CurveFile::Format::filterText,
          {} },
        { "Hz,dB\n20,1\n40,2\n80,3\n", CurveFile::Format::columns, {} },
    };

    // Several preamps add up, -2 and -1.5 dB giving the remark about -3.5 dB, while one of 0 dB
    // changes nothing and is not mentioned. Remarks accompany a curve that was read, so the error
    // has to be empty in each case. The whole list is compared, and an unexpected extra remark
    // fails too.
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("curve.txt");
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto read = CurveFile::read (file);
        auto remarks = c.remarks;

        for (auto& remark : remarks)
            remark = remark.replace ("NAME", file.getFullPathName());

        EXPECT_EQ (read.error, "") << c.text;
        EXPECT_EQ (read.format, c.format) << c.text;
        EXPECT_EQ (read.remarks, remarks) << c.text;
    }

    folder.deleteRecursively();
}

TEST (TargetSmoothing, AveragesOverTheWindowOnALogAxis)
{
    // A triangle one octave each side of 1 kHz, 12 dB high, flat 0 dB from 125 Hz to 8 kHz around it.
    const EqualiserFit::Target triangle { { 125, 500, 1000, 2000, 8000 }, { 0, 0, 12, 0, 0 } };
    // The window is one octave wide, half an octave to each side of the point being averaged.
    const auto smoothed = TargetSmoothing::smooth (triangle, 1.0);

    // At 1 kHz the triangle falls from 12 to 6 dB within half an octave on either side, an average
    // of 9 dB. At 500 Hz the lower half of the window is flat at 0 dB and the upper half rises
    // from 0 to 6 dB, averaging 3, so the whole gives 1.5 dB. At 250 Hz the window ends at about
    // 354 Hz, before the rise begins.
    const struct
    {
        double frequency, level;
    } cases[] {
        { 1000, 9 }, // the window holds the top three quarters of the triangle's height on average
        { 500, 1.5 }, // half a window of the rising side
        { 250, 0 },   { 4000, 0 }, { 125, 0 }, // at the ends the window closes in
        { 8000, 0 },
    };

    // So close a tolerance suits an average worked out exactly over the straight pieces; adding up
    // samples of the curve would miss it.
    for (const auto& c : cases)
        EXPECT_NEAR (EqualiserFit::levelAt (smoothed, c.frequency), c.level, 1.0e-9) << c.frequency;

    // A straight line over log frequency stays as it is, to the ends; at an SPL it keeps its level.
    const EqualiserFit::Target slope { { 20, 20000 }, { 85, 85 - 3 * std::log2 (1000.0) } };
    const auto sloped = TargetSmoothing::smooth (slope, 1.0 / 3.0);
    EXPECT_GE (sloped.frequencies.size(), (size_t) (std::log2 (1000.0) * 48));

    // Around any point of a straight line, what the window gains on one side it loses on the
    // other. This holds at the ends as well only if the window shrinks on both sides at once; cut
    // off on one side, it would pull the first and last levels inwards.
    for (size_t i = 0; i < sloped.frequencies.size(); ++i)
        EXPECT_NEAR (sloped.levelsDb[i], EqualiserFit::levelAt (slope, sloped.frequencies[i]), 1.0e-9) << sloped.frequencies[i];
}

TEST (SpectrumMatch, RecoversTheEqualiserBetweenTwoRecordings)
{
    // The reference is the source through the equaliser: matching must find its curve again.
    const auto source = TestSignals::noise (2, 10 * 48000, 7);
    auto reference = source;

    TarnovaAudioProcessor processor;
    const Settings applied { { { lowShelf, 150, 0.7f, 5.0f, true },
                               { peak, 800, 1.5f, -6.0f, true },
                               { peak, 3000, 2.0f, 4.0f, true },
                               { peak, 4000, 1.0f, 0.0f, false },
                               { peak, 10000, 1.0f, 0.0f, false } } };

    // Disabled bands are set as well, because the processor starts with its own defaults and a
    // band left on would colour the reference.
    for (int band = 0; band < Parameters::numBands; ++band)
    {
        const auto& b = applied[(size_t) band];
        const auto set = [&] (const char* prefix, float value)
        {
            // Band numbers in parameter IDs start at 1, the array at 0.
            auto* p = processor.parameters.getParameter (Parameters::bandId (prefix, band + 1));
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };
        set (Parameters::Prefix::type, (float) b.type);
        set (Parameters::Prefix::freq, b.frequency);
        set (Parameters::Prefix::q, b.q);
        set (Parameters::Prefix::gain, b.gainDb);
        set (Parameters::Prefix::enabled, b.enabled ? 1.0f : 0.0f);
    }

    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    // 480000 samples are no multiple of 512, so the last block holds 256.
    for (int start = 0; start < reference.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (reference.getArrayOfWritePointers(), 2, start, std::min (512, reference.getNumSamples() - start));
        processor.processBlock (block, midi);
    }

    // Noise between -0.5 and 0.5 has an RMS of about 0.29. A reference that came out silent or
    // nearly so would make the comparison below meaningless, so the test stops here.
    ASSERT_GT (reference.getRMSLevel (0, 0, reference.getNumSamples()), 0.1f);
    const juce::File folder = juce::File::createTempFile ("tarnova-match-test");
    ASSERT_TRUE (folder.createDirectory());

    writeAudio (folder.getChildFile ("reference.wav"), reference, 24);
    writeAudio (folder.getChildFile ("source.wav"), source, 24);
    // 40000 samples last about 0.83 seconds at 48 kHz, just under the limit of one second.
    writeAudio (folder.getChildFile ("short.wav"), TestSignals::noise (2, 40000), 24);
    // Two seconds at 48 kHz, so that the file is refused for its silence and not for its length.
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear(); // a new buffer's samples are whatever the memory held
    writeAudio (folder.getChildFile ("silent.wav"), silence, 24);
    folder.getChildFile ("text.wav").replaceWithText ("not audio");

    // The reference comes first, then the source. Swapped, the curve would come out upside down.
    const auto outcome = SpectrumMatch::match (folder.getChildFile ("reference.wav"), folder.getChildFile ("source.wav"), {});
    ASSERT_EQ (outcome.error, "");

    // Between 40 Hz and 16 kHz the smoothed difference follows the equaliser.
    EqualiserFit::Options options;
    // Keeps to the range in which the averaged spectra are reliable enough to be held to half a
    // decibel.
    options.fromHz = 40.0;
    options.toHz = 16000.0;
    // Measures the true settings against the curve found. This tests the matching by itself,
    // before the fit has any part in it.
    const auto expected = EqualiserFit::evaluate (applied, outcome.target, options);
    EXPECT_LT (expected.rmsErrorDb, 0.5);

    // The fit may give up to 5 % or 0.02 dB of error for less gain.
    const auto fitted = EqualiserFit::fit (outcome.target, options);
    // Judged against the error of the true settings, since noise in the curve leaves some error
    // even for them. The 0.02 dB matters where that error is below 0.4 dB; above it the 5 % is the
    // larger allowance.
    EXPECT_LE (fitted.rmsErrorDb, std::max (expected.rmsErrorDb * 1.05, expected.rmsErrorDb + 0.02));

    const std::pair<const char*, const char*> bad[] {
        { "short.wav", "shorter than one second" },
        { "silent.wav", "is silent" },
        { "text.wav", "not a WAV, AIFF or FLAC file" },
        { "missing.wav", "no such file" },
    };

    // The good reference is paired with one bad source at a time, so the message has to be about
    // the source.
    for (const auto& [name, error] : bad)
    {
        const auto refused = SpectrumMatch::match (folder.getChildFile ("reference.wav"), folder.getChildFile (name), {});
        EXPECT_TRUE (refused.error.contains (error)) << name << ": " << refused.error;
    }

    folder.deleteRecursively();
}

TEST_F (FitToolTest, AFittedStateRendersTheFittedResponse)
{
    const Settings wanted { { { lowShelf, 90, 0.7f, 3.0f, true },
                              { peak, 400, 2.0f, -4.0f, true },
                              { peak, 2500, 1.0f, 2.5f, true },
                              { highShelf, 6000, 0.7f, -3.5f, true },
                              { lowPass, 18000, 0.7f, 0.0f, true } } };
    const auto target = targetOf (wanted, 2.0);
    file ("target.csv").replaceWithText (curveText (target));

    // Asks for a saved state, a plot and a preset in one run, so the outputs are also shown not to
    // get in each other's way.
    const auto run = runTool (built::fitTool, { file ("target.csv").getFullPathName(), "--save-state", file ("fit.state").getFullPathName(),
                                                "--plot", file ("fit.png").getFullPathName(), "--save-preset", "Fitted", "--preset-format",
                                                "vst3", "--preset-dir", folder.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The complete list of the folder: a missing output fails, and so does a temporary file left
    // behind.
    EXPECT_EQ (filesInFolder().joinIntoString (" "), "Fitted.vstpreset fit.png fit.state target.csv");

    // The level is read from the text a user sees. getDoubleValue takes the number at the start
    // and stops at the unit.
    const auto level = run.output.fromFirstOccurrenceOf ("level ", false, false).trim().getDoubleValue();
    // The largest deviation may be printed with a sign, and its size is what serves as tolerance
    // below.
    const auto largest = std::abs (run.output.fromFirstOccurrenceOf ("largest ", false, false).getDoubleValue());
    EXPECT_LT (largest, 0.5) << run.output;

    // tarnova-render's response of the saved state, plus the level, is the target.
    juce::StringArray frequencies;

    // Every eighth point of the 1/24-octave grid, one in a third of an octave, keeps the argument
    // list short.
    for (size_t i = 0; i < target.frequencies.size(); i += 8)
        frequencies.add (juce::String (target.frequencies[i], 2));

    const auto response =
        runTool (built::renderTool, { "--state", file ("fit.state").getFullPathName(), "--response", frequencies.joinIntoString (",") });
    ASSERT_EQ (response.exitCode, 0) << response.output;

    juce::StringArray lines;
    lines.addLines (response.output.trim());
    // Stops here on a mismatch, as the loop pairs lines with frequencies by index.
    ASSERT_EQ (lines.size(), frequencies.size());

    for (int i = 0; i < lines.size(); ++i)
    {
        // Read back from the rounded text, so that the target is looked up at exactly the
        // frequency the renderer was asked for.
        const auto frequency = frequencies[i].getDoubleValue();
        // The state holds the bands but not the fader, so the level the tool printed is added to
        // get what the fit stands for.
        const auto rendered = lines[i].fromFirstOccurrenceOf ("Hz ", false, false).getDoubleValue() + level;
        // The tool's own largest error bounds the difference at any point. The extra 0.05 dB
        // covers the rounding of the printed numbers and of the curve file.
        EXPECT_NEAR (rendered, EqualiserFit::levelAt (target, frequency), largest + 0.05) << frequency << " Hz";
    }

    // Nothing is replaced without --force.
    const auto again =
        runTool (built::fitTool, { file ("target.csv").getFullPathName(), "--save-state", file ("fit.state").getFullPathName() });
    // The state file is still there from the first run, and without --force that must end in an
    // error.
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_TRUE (again.output.contains ("exists; give --force")) << again.output;
}

TEST_F (FitToolTest, AMeasurementFitsTheSameAtAnyLevel)
{
    // A room-like measurement, as a REW text export writes it, at 0 dB and at 85 dB SPL; a goal at 0
    // and 75 dB.
    const auto write = [this] (const juce::String& name, double offsetDb, bool measurement)
    {
        juce::String text ("* Measurement data\n* Freq(Hz) SPL(dB) Phase(degrees)\n");

        // 241 rows over ten octaves, from 20 Hz to 20480 Hz, a little beyond the range that is
        // fitted.
        for (int i = 0; i <= 10 * 24; ++i)
        {
            const auto frequency = 20.0 * std::exp2 (i / 24.0);
            const auto octave = std::log2 (frequency / 20.0);
            // The measurement is a wave of 4 dB over the octaves with a 5 dB bump at 3 kHz. The
            // goal is a straight fall of 0.6 dB an octave, 6 dB in all.
            const auto level = measurement
                                   ? 4.0 * std::sin (octave * 1.3) + 5.0 * std::exp (-std::pow (std::log2 (frequency / 3000.0), 2) * 4)
                                   : -0.6 * octave;
            // The phase jumps about within -180 to 179 degrees, so a reader that took the wrong
            // column would give a very different fit.
            text << juce::String (frequency, 3) << " " << juce::String (level + offsetDb, 3) << " " << juce::String ((i * 7) % 360 - 180)
                 << "\n";
        }

        file (name).replaceWithText (text);
    };

    write ("measured-0.txt", 0.0, true);
    write ("measured-85.txt", 85.0, true);
    write ("goal-0.txt", 0.0, false);
    write ("goal-75.txt", 75.0, false);

    // Runs in the test's folder, so that files go by their bare names, and returns the whole text
    // for comparison.
    const auto fit = [this] (const juce::StringArray& arguments)
    {
        const auto run = runTool (built::fitTool, arguments, folder);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("error  ")) << run.output;
        return run.output;
    };

    // The complete output is compared as text. An absolute level that leaked into any printed
    // number, or a warning about it, would make the two runs differ.
    EXPECT_EQ (fit ({ "--measured", "measured-85.txt" }), fit ({ "--measured", "measured-0.txt" }));
    // Measurement and goal are shifted by different amounts, 85 and 75 dB, so it is not enough for
    // the tool to subtract one from the other: the 10 dB left over must not count either.
    EXPECT_EQ (fit ({ "--measured", "measured-85.txt", "--goal", "goal-75.txt", "--smooth", "1/3" }),
               fit ({ "--measured", "measured-0.txt", "--goal", "goal-0.txt", "--smooth", "1/3" }));

    // Asked for no boost, bands and fader together boost nowhere, as the table's headroom line counts.
    const auto noBoost = fit ({ "--measured", "measured-85.txt", "--max-boost", "0" });
    // The leading line break ties the search to the start of a line, so that the word inside
    // another sentence is not taken for the table's entry.
    EXPECT_LE (noBoost.fromFirstOccurrenceOf ("\nlevel ", false, false).trim().getDoubleValue(), 0.0) << noBoost;
    EXPECT_LE (noBoost.fromFirstOccurrenceOf ("\nboost ", false, false).trim().getDoubleValue(), 0.0) << noBoost;

    // As a curve, a measurement is followed as written, with a warning.
    const auto asCurve = fit ({ "measured-85.txt" });
    // Given as a plain curve, the level of 85 dB is taken at its word, which no equaliser can
    // follow. The run still succeeds, and the warning points the user to the likely mistake. The
    // same file at 0 dB must not cause one.
    EXPECT_TRUE (asCurve.contains ("tarnova-fit: warning: ") && asCurve.contains ("measured-85.txt: its average level is 85.")) << asCurve;
    EXPECT_FALSE (fit ({ "measured-0.txt" }).contains ("warning"));
}

TEST_F (FitToolTest, BadInputIsOneLineAndLeavesNothingBehind)
{
    // These six files are the inputs for the table below; names such as missing.csv are left out
    // on purpose.
    file ("one-point.csv").replaceWithText ("20,1\n");
    file ("good.csv").replaceWithText ("20,1\n1000,2\n20000,3\n");
    file ("high.csv").replaceWithText ("30000,1\n40000,2\n50000,3\n");
    file ("empty.frd").replaceWithText ("* Freq(Hz) SPL(dB) Phase(degrees)\n");
    file ("falling.txt").replaceWithText ("Preamp: -3 dB\nGraphicEQ: 20 1; 40 2; 30 3\n");
    file ("filters.txt")
        .replaceWithText ("Preamp: -3 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1\nFilter 2: ON LS Fc 100 Hz Gain 3 dB\n");

    // The exit code tells two kinds of failure apart: 1 for a target or curve file that cannot be
    // read or used, 2 for arguments that are wrong, contradict each other or name a state that is
    // not there.
    const struct
    {
        juce::StringArray arguments;
        int exitCode;
        const char* error;
    } cases[] {
        { { "missing.csv" }, 1, "cannot read the file" },
        { { "one-point.csv" }, 1, "at least 2 points, found 1" },
        { { "high.csv" }, 1, "the target covers none of 20 to 20000 Hz" },
        { { "good.csv", "--column", "raw" }, 1, "--column needs a first line" },
        { { "good.csv", "--measured", "good.csv" }, 2, "give one target" },
        { { "good.csv", "--bands", "1-3", "--keep", "3" }, 2, "band 3 is both fitted" },
        { { "good.csv", "--types", "wobble" }, 2, "--types needs" },
        { { "good.csv", "--from", "5000", "--to", "100" }, 2, "--from must be below --to" },
        { { "good.csv", "--max-boost", "-1" }, 2, "--max-boost needs" },
        { { "--goal", "good.csv", "good.csv" }, 2, "--goal goes with --measured" },
        { { "--measured", "-", "--goal", "-" }, 2, "standard input (-) can be read once" },
        { { "good.csv", "--keep", "1", "--state", "missing.state" }, 2, "missing.state" },
        { { "good.csv", "--wobble" }, 2, "unknown option --wobble" },
        { { "empty.frd" }, 1, "empty.frd: no data rows" },
        { { "falling.txt" }, 1, "falling.txt: line 2: frequencies must increase" },
        { { "filters.txt" }, 1, "filters.txt: line 3: " },
        { { "--measured", "empty.frd", "--goal", "good.csv" }, 1, "empty.frd: no data rows" },
        { { "--measured", "good.csv", "--goal", "falling.txt" }, 1, "falling.txt: line 2: frequencies must increase" },
        { { "good.csv", "--smooth", "1/0" }, 2, "--smooth needs" },
        { { "good.csv", "--max-gain", "0" }, 2, "--max-gain needs" },
        { { "good.csv", "--max-level", "+6 dB" }, 2, "--max-level needs" },
        { { "good.csv", "--min-level", "3", "--max-level", "2" }, 2, "--min-level must not be above --max-level" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        // Outputs are asked for in each case, otherwise an unchanged folder would prove nothing.
        arguments.addArray ({ "--save-state", "out.state", "--plot", "out.png" });
        const auto [exitCode, output] = runTool (built::fitTool, arguments, folder);

        EXPECT_EQ (exitCode, c.exitCode) << arguments.joinIntoString (" ") << "\n" << output;
        // trim takes off the final line break, so a line break still found afterwards means a
        // second line of output.
        EXPECT_TRUE (output.startsWith ("tarnova-fit: ") && output.contains (c.error) && output.trim().containsChar ('\n') == false)
            << arguments.joinIntoString (" ") << "\n"
            << output;
        // Just the six inputs may be there, which shows that no output was started before the
        // input had been checked.
        EXPECT_EQ (filesInFolder().joinIntoString (" "), "empty.frd falling.txt filters.txt good.csv high.csv one-point.csv");
    }

    const auto help = runTool (built::fitTool, { "--help" });
    EXPECT_EQ (help.exitCode, 0);

    // An option added to the tool needs adding here too; this list finds options missing from the
    // help, not options missing from the list.
    for (const auto* option :
         { "--column",        "--measured",  "--goal",     "--match",     "--smooth",     "--limit", "--from",      "--to",
           "--rate",          "--max-boost", "--max-gain", "--min-level", "--max-level",  "--types", "--bands",     "--keep",
           "--allow-opposed", "--state",     "--program",  "--set",       "--save-state", "--plot",  "--plot-size", "--force" })
        EXPECT_TRUE (help.output.contains (option)) << option;
}

TEST_F (FitToolTest, RewsFilterExportIsATargetFromAFileOrAPipe)
{
    // REW's room correction of eleven filters, as REW writes it, and the same filters as plain text.
    const juce::StringArray filters {
        "PK       Fc   38.50 Hz  Gain  -6.80 dB  Q  6.500", "PK       Fc   45.80 Hz  Gain   3.00 dB  Q  1.000",
        "PK       Fc   57.20 Hz  Gain  -8.10 dB  Q  9.000", "PK       Fc   72.40 Hz  Gain  -4.40 dB  Q  5.200",
        "PK       Fc   89.90 Hz  Gain   3.00 dB  Q  2.800", "PK       Fc   112.0 Hz  Gain  -7.20 dB  Q  7.100",
        "PK       Fc   141.0 Hz  Gain  -3.60 dB  Q  4.400", "PK       Fc   176.0 Hz  Gain   3.00 dB  Q  3.000",
        "PK       Fc   219.0 Hz  Gain  -5.10 dB  Q  6.000", "PK       Fc   287.0 Hz  Gain  -2.30 dB  Q  3.300",
        "PK       Fc   355.0 Hz  Gain  -3.90 dB  Q  8.200"
    };
    // Lines the reader has to pass over. The equaliser named is the generic one, which brings no
    // remark about differing filter definitions, so the outputs below can be equal.
    const juce::String header ("Filter Settings file\n\nRoom EQ V5.31.3\nDated: Jan 8, 2025 11:32:39 AM\n\nNotes:92.7\n\n"
                               "Equaliser: Generic\nRMS Average bassMax\n");
    juce::String slots, plain;

    // The export has 20 slots, of which eleven hold a filter and the remaining nine read "ON
    // None". The plain version leaves out the numbers and the empty slots.
    for (int number = 1; number <= 20; ++number)
    {
        slots << "Filter " << juce::String (number).paddedLeft (' ', 2) << ": ON  "
              << (number <= filters.size() ? filters[number - 1] : juce::String ("None")) << "\n";

        if (number <= filters.size())
            plain << "Filter: ON " << filters[number - 1] << "\n";
    }

    file ("rew.txt").replaceWithText (header + slots);
    // Decimal commas, as in exports from systems that write numbers that way. The header keeps its
    // points, since the replacement covers the filter lines alone.
    file ("rew-commas.txt").replaceWithText (header + slots.replaceCharacter ('.', ','));
    file ("plain.txt").replaceWithText (plain);

    const auto fit = [&] (const juce::StringArray& arguments)
    {
        const auto run = runTool (built::fitTool, arguments, folder);
        EXPECT_EQ (run.exitCode, 0) << arguments.joinIntoString (" ") << "\n" << run.output;
        return run.output;
    };

    // Read as its filters are: the same target, so the same fit, whichever way it comes.
    const auto expected = fit ({ "plain.txt", "--to", "500" });
    EXPECT_TRUE (expected.contains ("RMS")) << expected;
    // Equal output also means that the file's name and its layout leave no trace in the result.
    EXPECT_EQ (fit ({ "rew.txt", "--to", "500" }), expected);
    EXPECT_EQ (fit ({ "rew-commas.txt", "--to", "500" }), expected);

    // The lone dash stands for standard input. A pipe cannot be rewound or asked for its size, so
    // the tool has to take the data as it comes. The quotes keep a path with spaces in one piece.
    const auto piped = runTool ("/bin/sh", { "-c", "cat rew.txt | '" + juce::String (built::fitTool) + "' - --to 500" }, folder);
    EXPECT_EQ (piped.exitCode, 0) << piped.output;
    EXPECT_EQ (piped.output, expected);

    // A two-point house curve as the goal, from a named pipe.
    file ("room.csv").replaceWithText ("20,80\n60,86\n100,79\n200,82\n1000,80\n20000,74\n");
    file ("house.csv").replaceWithText ("20 4\n20000 -4\n");
    // Opening a named pipe waits until the other end is opened as well, so the writer has to run
    // in the background. Without the & the shell would wait at cat and the tool would never start.
    const auto named = runTool ("/bin/sh",
                                { "-c", "mkfifo house.pipe && (cat house.csv > house.pipe &) && '" + juce::String (built::fitTool)
                                            + "' --measured room.csv --goal house.pipe" },
                                folder);
    EXPECT_EQ (named.exitCode, 0) << named.output;
    // The goal read from the pipe must give the same output as the file it was filled from.
    EXPECT_EQ (named.output, fit ({ "--measured", "room.csv", "--goal", "house.csv" }));
}
