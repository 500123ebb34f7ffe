/*
 * Turns the arguments of the fit tool into a FitCommand and holds the usage text.
 * parseFitCommandLine runs parseArguments over the whole line with a callback to parseFitOption,
 * which stores one option's value in the command or gives an error text. The two band lists are
 * held aside instead, since a band's role depends on both. Checks that span several options wait
 * until everything is read, so options may come in any order. Errors travel back as text, and an
 * empty text means success.
 */
#include "FitCommandLine.h"

#include <NumberText.h>

// The text states what the parsers below accept, so a change to an option's name, range or short
// forms has to be made in both places. Options handled outside parseFitOption, such as --rate and
// --state, are described here too.
juce::String fitUsageText()
{
    // The defaults for --max-gain, --min-level and --max-level are read from a default-constructed
    // Options, so they follow a change there. The other defaults, such as 12 dB for --limit, are
    // plain text and must be changed by hand. The leading juce::String makes each + a string
    // concatenation.
    return juce::String ("usage: tarnova-fit [options] CURVE\n"
                         "       tarnova-fit [options] --measured MEASURED [--goal GOAL]\n"
                         "       tarnova-fit [options] --match REFERENCE SOURCE\n"
                         "\n"
                         "Fits Tarnova's five bands to a target response and prints the settings, the level to set on the\n"
                         "track's fader (the equaliser has no output gain) and the error: RMS and largest difference in dB on\n"
                         "a 1/24-octave grid, equal weight per octave.\n"
                         "\n"
                         "Target:\n"
                         "  CURVE                   a target file, read by what it holds: columns of frequency (Hz) and level\n"
                         "                          (dB), as CSV, REW and FRD exports have them (commas, semicolons, tabs or\n"
                         "                          spaces; '#' and '*' lines are comments; an optional first line names the\n"
                         "                          columns; a phase column is ignored); an Equalizer APO 'GraphicEQ:' line;\n"
                         "                          or APO parametric filter text or REW's filter export (decimal commas\n"
                         "                          too), whose ON filters' combined response at --rate is the target. A\n"
                         "                          preamp is reported, not fitted. Two points or more are a curve, straight\n"
                         "                          in log frequency between them and flat outside; it is followed as\n"
                         "                          written, level included. - (or a pipe) reads standard input\n"
                         "  --column NAME           the level column by its name (default: the second column)\n"
                         "  --measured FILE         a measurement to correct, in any format CURVE reads and at any level (e.g.\n"
                         "                          SPL): the fit follows GOAL minus MEASURED, each without its average level\n"
                         "                          over --from..--to (1/24-octave grid, equal weight per octave); the error\n"
                         "                          is of the shape alone, and the fader keeps the average level, or is held\n"
                         "                          down by --max-boost\n"
                         "  --goal FILE             the response wanted for --measured (default: flat)\n"
                         "  --match REFERENCE SOURCE  two recordings (WAV, AIFF, FLAC): the fit makes SOURCE's long-term\n"
                         "                          average spectrum like REFERENCE's\n"
                         "  --smooth 1/N            fractional-octave smoothing of the target: its mean level in dB over 1/N\n"
                         "                          octave around each point; with --measured, of GOAL minus MEASURED.\n"
                         "                          Default: 1/6 for --match (of the two spectra), none for the others\n"
                         "  --limit DB              largest correction --match asks for (default 12)\n"
                         "\n"
                         "Fit:\n"
                         "  --from HZ, --to HZ      frequency range of the fit (default 20 to 20000)\n"
                         "  --rate HZ               sample rate the bands are designed for (default 48000)\n"
                         "  --max-boost DB          bands and fader together at or below this from 20 Hz to 20 kHz, as the\n"
                         "                          table's boost line counts them (e.g. 6): no band above it, and the\n"
                         "                          fader held down to keep to it\n"
                         "  --max-gain DB           no fitted band's gain beyond this either way (default "
                         + juce::String (EqualiserFit::Options().maxGainDb)
                         + ")\n"
                           "  --min-level DB, --max-level DB  the range of the level the fit may ask of the track's fader\n"
                           "                          (default "
                         + juce::String (EqualiserFit::Options().lowestLevelDb) + " to +"
                         + juce::String (EqualiserFit::Options().highestLevelDb)
                         + ")\n"
                           "  --types LIST            band types the fit may use, comma-separated: high-pass, low-shelf, peak,\n"
                           "                          high-shelf, low-pass (or hp, ls, pk, hs, lp; 'shelves' for both)\n"
                           "  --allow-opposed         let two bands work against each other: by default no two bands with gains\n"
                           "                          beyond 3 dB oppose (peaks of opposite gains within an octave, a low and a\n"
                           "                          high shelf stepping opposite ways within an octave, shelves of one kind\n"
                           "                          with opposite gains within two octaves)\n"
                           "  --bands LIST            bands the fit may use, e.g. 2-4 or 1,3 (default: all not kept)\n"
                           "  --keep LIST             bands that stay as --state/--program/--set leave them\n"
                           "                          (bands in neither list are switched off)\n"
                           "  --state FILE            start from a state saved by the plug-in (for --keep)\n"
                           "  --program NAME|INDEX    start from a factory program (for --keep)\n"
                           "  --set ID=VALUE          set a parameter before fitting (repeatable; for --keep)\n"
                           "\n"
                           "Results:\n"
                           "  --plot FILE.png         draw the target, the fit and their difference on the display's grid\n"
                           "  --plot-size WxH         size of the plot (default 960x280)\n")
           + sharedOutputUsage()
           + "  -h, --help              this text\n"
             "\n"
             "Exit status: 0 done, 1 a file could not be read or written, 2 a usage error.\n";
}

namespace
{
// Matches a full or short type name whatever its case and separators: "High-Shelf", "high shelf"
// and "hs" all give the high shelf. Gives nullopt for anything else, empty text included, so the
// caller can refuse the list.
std::optional<BandType> typeNamed (const juce::String& text)
{
    const auto key = text.removeCharacters (" -_").toLowerCase();
    // Indexed by the value of BandType, as are the choices below, so the order must stay that of
    // the enumeration.
    const juce::StringArray shortNames { "hp", "ls", "pk", "hs", "lp" };
    const auto choices = Parameters::typeChoices();

    for (const auto type : EqualiserFit::allBandTypes)
    {
        const auto index = (int) type;

        // The choices lose their spaces and capitals as the key did, or a name of two words would
        // not match. "bell" is a further name for the peak alone.
        if (key == choices[index].removeCharacters (" ").toLowerCase() || key == shortNames[index]
            || (key == "bell" && type == BandType::Peak))
            return type;
    }

    return std::nullopt;
}

// Gives one flag per type, indexed by BandType. One unknown name refuses the whole list, so a
// typing slip cannot quietly narrow the fit to fewer types.
std::optional<std::array<bool, EqualiserFit::numBandTypes>> parseTypes (const juce::String& list)
{
    // All types start off: the list replaces the default set, it does not add to it.
    std::array<bool, EqualiserFit::numBandTypes> allowed {};
    const auto allow = [&allowed] (BandType type) { allowed[(size_t) type] = true; };

    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        const auto key = item.trim().toLowerCase();

        // Words for a group or a plural name no single type, so they are taken before typeNamed,
        // which would refuse them.
        if (key == "shelves" || key == "shelf")
        {
            allow (BandType::LowShelf);
            allow (BandType::HighShelf);
            continue;
        }

        if (key == "peaks")
        {
            allow (BandType::Peak);
            continue;
        }

        const auto type = typeNamed (item.trim());

        if (! type.has_value())
            return std::nullopt;

        allow (*type);
    }

    // An empty list has no items to fail on above and would otherwise leave the fit without a
    // type.
    if (std::none_of (allowed.begin(), allowed.end(), [] (bool b) { return b; }))
        return std::nullopt;

    return allowed;
}

// "1,3" or "2-4": band numbers 1 to 5.
std::optional<std::array<bool, Parameters::numBands>> parseBands (const juce::String& list)
{
    // Flags rather than a list of numbers, so overlapping items merge: "1-3,2" marks bands 1, 2
    // and 3 once.
    std::array<bool, Parameters::numBands> bands {};

    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        const auto text = item.trim();
        const auto first = text.upToFirstOccurrenceOf ("-", false, false).trim();
        // A single number is a range of one: "3" gives first and last 3, while "2-4" gives 2 and
        // 4. "1-2-3" leaves "2-3" as its last part, which the digit test below refuses.
        const auto last = text.containsChar ('-') ? text.fromFirstOccurrenceOf ("-", false, false).trim() : first;

        // The tests for empty text catch "2-", "-3" and a stray comma, because containsOnly is
        // true for an empty string. Digits alone are let through, since getIntValue would read
        // "3x" as 3.
        if (first.isEmpty() || last.isEmpty() || ! first.containsOnly ("0123456789") || ! last.containsOnly ("0123456789"))
            return std::nullopt;

        const auto from = first.getIntValue(), to = last.getIntValue();

        // Keeps the index in the loop below within the array, and refuses a range written
        // backwards such as "4-2".
        if (from < 1 || to > Parameters::numBands || from > to)
            return std::nullopt;

        for (auto band = from; band <= to; ++band)
            bands[(size_t) band - 1] = true;
    }

    return bands;
}
// Far beyond any fader, so that only a typing slip is refused.
constexpr auto maxFaderLevelDb = 60.0;

using BandChoice = std::optional<std::array<bool, Parameters::numBands>>;

// Handles the current argument if it is one of the fit's own. The first member of the result says
// whether it was recognised and the second holds the error, so an unknown argument gives a default
// result with neither. After an error the command may already hold the refused value and must not
// be used.
OptionResult parseFitOption (ArgumentList& list, FitCommand& command, BandChoice& fitBands, BandChoice& keptBands)
{
    const auto& argument = list.current();
    // A missing value becomes empty text, which the column and file options test for so that they
    // can report it in their own words. Each call asks the list for a value, so call it once per
    // value expected.
    const auto text = [&list] { return list.value().value_or (""); };

    if (argument == "--column")
    {
        command.column = text();

        if (command.column.trim().isEmpty())
            return { true, "--column needs a column name" };
    }
    else if (argument == "--measured" || argument == "--goal")
    {
        (argument == "--measured" ? command.measuredFile : command.goalFile) = text();

        if ((argument == "--measured" ? command.measuredFile : command.goalFile).trim().isEmpty())
            return { true, argument + " needs a file" };
    }
    else if (argument == "--match")
    {
        // The two calls are separate statements because their order matters: the first value is
        // the reference, the second the source.
        command.referenceFile = text();
        command.sourceFile = text();

        if (command.referenceFile.trim().isEmpty() || command.sourceFile.trim().isEmpty())
            return { true, "--match needs a reference and a source recording" };
    }
    else if (argument == "--smooth")
    {
        const auto fraction = text();
        // Only the form 1/N is read, so a bare "6" or "0.5" is refused. "1/6" leaves "6" after the
        // first two characters and is stored as about 0.167 octaves. N need not be whole as far as
        // this code is concerned, but it must be positive, which also rules out dividing by zero.
        const auto denominator = fraction.startsWith ("1/") ? parsePositiveNumber (fraction.substring (2)) : std::nullopt;

        if (! denominator.has_value())
            return { true, "--smooth needs a fraction of an octave, e.g. 1/6" };

        command.smoothingOctaves = 1.0 / *denominator;
    }
    else if (argument == "--limit")
    {
        const auto limit = parsePositiveNumber (text());

        if (! limit.has_value())
            return { true, "--limit needs a level in dB above 0" };

        command.limitDb = *limit;
    }
    else if (argument == "--from" || argument == "--to")
    {
        // Only the sign is checked here: the other end of the range may not have been read yet, so
        // their order is tested in parseFitCommandLine.
        const auto frequency = parsePositiveNumber (text());

        if (! frequency.has_value())
            return { true, argument + " needs a frequency in Hz above 0" };

        (argument == "--from" ? command.fit.fromHz : command.fit.toHz) = *frequency;
    }
    else if (argument == "--max-boost")
    {
        // Parsed as any number rather than a positive one, because 0 is a useful limit: no boost
        // at all. The upper end comes from the parameter's range, but the 24 in the message is
        // fixed text.
        const auto boost = NumberText::parse (text());

        if (! boost.has_value() || *boost < 0.0 || *boost > Parameters::gainRange().end)
            return { true, "--max-boost needs a level in dB from 0 to 24" };

        command.fit.maxBoostDb = *boost;
    }
    else if (argument == "--max-gain")
    {
        // Unlike --max-boost this must be above 0, as a limit of 0 either way would leave the
        // bands no gain to fit with.
        const auto gain = parsePositiveNumber (text());

        if (! gain.has_value() || *gain > Parameters::gainRange().end)
            return { true, "--max-gain needs a level in dB above 0, up to 24" };

        command.fit.maxGainDb = *gain;
    }
    else if (argument == "--min-level" || argument == "--max-level")
    {
        // Negative levels are normal here, so the size alone is limited. Whether the lowest lies
        // below the highest is tested once both are known.
        const auto level = NumberText::parse (text());

        if (! level.has_value() || std::abs (*level) > maxFaderLevelDb)
            return { true, argument + " needs a level in dB from -60 to +60" };

        (argument == "--min-level" ? command.fit.lowestLevelDb : command.fit.highestLevelDb) = *level;
    }
    else if (argument == "--allow-opposed")
    {
        // A switch without a value: asking for text here would take the argument after it.
        command.fit.allowOpposed = true;
    }
    else if (argument == "--types")
    {
        const auto types = parseTypes (text());

        if (! types.has_value())
            return { true, "--types needs a list of band types: high-pass, low-shelf, peak, high-shelf, low-pass" };

        command.fit.allowedTypes = *types;
    }
    else if (argument == "--bands" || argument == "--keep")
    {
        // Each choice is replaced as a whole, so when an option is repeated the last list counts.
        // "--bands 1 --bands 2" fits band 2 alone.
        const auto bands = parseBands (text());

        if (! bands.has_value())
            return { true, argument + " needs band numbers 1 to 5, e.g. 2-4 or 1,3" };

        (argument == "--bands" ? fitBands : keptBands) = bands;
    }
    else
        return {};

    // Reached by every option above that passed its checks: recognised, with no error.
    return { true, {} };
}
} // namespace

// The command should start out default-constructed, as options that are not given leave their
// members alone.
juce::String parseFitCommandLine (const juce::StringArray& arguments, FitCommand& command)
{
    // Empty means the option was not given, which differs from a list: without --bands, every band
    // not kept is fitted.
    BandChoice fitBands, keptBands;
    juce::StringArray positional;
    const auto parseOwn = [&] (ArgumentList& list) { return parseFitOption (list, command, fitBands, keptBands); };

    // A request for help ends here with an empty error and before the checks below, so that --help
    // works without a target. The caller must look at shared.help first, since the command is not
    // complete then.
    if (const auto error = parseArguments (arguments, command.shared, parseOwn, positional); error.isNotEmpty() || command.shared.help)
        return error;

    // The bands are designed for the rate given with the shared options, so this copy has to
    // follow the parsing.
    command.fit.sampleRate = command.shared.sampleRate;

    if (positional.size() > 1)
        return "one curve file at a time (found " + positional.joinIntoString (", ") + ")";

    // With no positional argument the array gives an empty string, which counts as no curve below.
    command.curveFile = positional[0];

    // The reference alone stands for --match, since parseFitOption refuses the option unless both
    // recordings are named.
    const auto numTargets =
        (int) command.curveFile.isNotEmpty() + (int) command.measuredFile.isNotEmpty() + (int) command.referenceFile.isNotEmpty();

    if (numTargets == 0)
        return "no target: give a curve file, --measured or --match";

    if (numTargets > 1)
        return "give one target: a curve file, --measured or --match";

    if (command.goalFile.isNotEmpty() && command.measuredFile.isEmpty())
        return "--goal goes with --measured";

    // A measurement's level is that of the microphone and amplifier: only its shape is corrected.
    command.fit.levelFree = command.measuredFile.isNotEmpty();

    // The files that may be "-" for standard input. The first reader would use the stream up, so
    // "--measured - --goal -" is refused, while one "-" beside named files is fine. The recordings
    // of --match are not counted.
    const juce::StringArray inputs { command.curveFile, command.measuredFile, command.goalFile, command.shared.stateFile };

    if (std::count (inputs.begin(), inputs.end(), "-") > 1)
        return "standard input (-) can be read once: give the other files by name";

    if (command.referenceFile.isNotEmpty() && command.column.isNotEmpty())
        return "--column reads curve files, not recordings";

    // Equal ends are refused too, as the range would have no width.
    if (! (command.fit.fromHz < command.fit.toHz))
        return "--from must be below --to";

    if (command.fit.lowestLevelDb > command.fit.highestLevelDb)
        return "--min-level must not be above --max-level";

    // A band in both lists has no clear role. With only one list given there is nothing to
    // compare.
    if (keptBands.has_value() && fitBands.has_value())
        for (int band = 0; band < Parameters::numBands; ++band)
            if ((*keptBands)[(size_t) band] && (*fitBands)[(size_t) band])
                return "band " + juce::String (band + 1) + " is both fitted (--bands) and kept (--keep)";

    const auto hasKeep = keptBands.has_value();

    // Without --keep no band would get the keep role, so the starting settings would be passed
    // over. Saying so is better than ignoring what the user typed.
    if (! hasKeep && (command.shared.stateFile.isNotEmpty() || command.shared.program.isNotEmpty() || ! command.shared.settings.isEmpty()))
        return "--state, --program and --set give the bands to --keep; name them with --keep";

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        const auto kept = hasKeep && (*keptBands)[(size_t) band];
        // With --bands its list decides; without it every band not kept is fitted. "--keep 1
        // --bands 2-3" keeps band 1, fits 2 and 3 and switches 4 and 5 off, while "--keep 1" alone
        // fits 2 to 5.
        const auto fitted = fitBands.has_value() ? (*fitBands)[(size_t) band] : ! kept;
        command.fit.roles[(size_t) band] = kept     ? EqualiserFit::BandRole::keep
                                           : fitted ? EqualiserFit::BandRole::fit
                                                    : EqualiserFit::BandRole::off;
    }

    return {};
}
