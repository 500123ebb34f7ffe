#include "FitCommandLine.h"

juce::String fitUsageText()
{
    return "usage: tarnova-fit [options] CURVE\n"
           "       tarnova-fit [options] --measured MEASURED [--goal GOAL]\n"
           "       tarnova-fit [options] --match REFERENCE SOURCE\n"
           "\n"
           "Fits Tarnova's five bands to a target response and prints the settings, the level to set on the\n"
           "track's fader (the equaliser has no output gain) and the error: RMS and largest difference in dB on\n"
           "a 1/24-octave grid, equal weight per octave.\n"
           "\n"
           "Target:\n"
           "  CURVE                   text file of frequency (Hz) and level (dB) columns, separated by commas,\n"
           "                          semicolons, tabs or spaces; '#' and '*' lines are comments; an optional\n"
           "                          first line names the columns\n"
           "  --column NAME           the level column by its name (default: the second column)\n"
           "  --measured FILE         a measurement to correct: the fit follows GOAL minus MEASURED\n"
           "  --goal FILE             the response wanted for --measured (default: flat)\n"
           "  --match REFERENCE SOURCE  two recordings (WAV, AIFF, FLAC): the fit makes SOURCE's long-term\n"
           "                          average spectrum like REFERENCE's\n"
           "  --smooth 1/N            fractional-octave smoothing for --match (default 1/6)\n"
           "  --limit DB              largest correction --match asks for (default 12)\n"
           "\n"
           "Fit:\n"
           "  --from HZ, --to HZ      frequency range of the fit (default 20 to 20000)\n"
           "  --rate HZ               sample rate the bands are designed for (default 48000)\n"
           "  --max-boost DB          no band and no point of the fitted curve above this (e.g. 6)\n"
           "  --types LIST            band types the fit may use, comma-separated: high-pass, low-shelf, peak,\n"
           "                          high-shelf, low-pass (or hp, ls, pk, hs, lp; 'shelves' for both)\n"
           "  --bands LIST            bands the fit may use, e.g. 2-4 or 1,3 (default: all not kept)\n"
           "  --keep LIST             bands that stay as --state/--program/--set leave them\n"
           "                          (bands in neither list are switched off)\n"
           "  --state FILE            start from a state saved by the plug-in (for --keep)\n"
           "  --program NAME|INDEX    start from a factory program (for --keep)\n"
           "  --set ID=VALUE          set a parameter before fitting (repeatable; for --keep)\n"
           "\n"
           "Results:\n"
           "  --save-state FILE       save the fitted settings as the plug-in saves them (tarnova-render --state)\n"
           "  --save-preset NAME      save the fitted settings as a host preset named NAME (needs --preset-format)\n"
           "  --preset-format LIST    preset formats, comma-separated: lv2, vst3, au\n"
           "  --preset-dir DIR        write the presets into DIR instead of each host's folder:\n"
           "                          ~/.lv2/NAME.lv2, ~/.vst3/presets/Vornik/Tarnova/NAME.vstpreset,\n"
           "                          ~/Library/Audio/Presets/Vornik/Tarnova/NAME.aupreset\n"
           "  --plot FILE.png         draw the target, the fit and their difference on the display's grid\n"
           "  --plot-size WxH         size of the plot (default 960x280)\n"
           "  --force                 replace existing output files and presets\n"
           "  -h, --help              this text\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 a usage error.\n";
}

namespace
{
std::optional<int> typeNamed (const juce::String& text)
{
    const auto key = text.removeCharacters (" -_").toLowerCase();
    const juce::StringArray shortNames { "hp", "ls", "pk", "hs", "lp" };
    const auto choices = Parameters::typeChoices();

    for (int type = 0; type < choices.size(); ++type)
        if (key == choices[type].removeCharacters (" ").toLowerCase() || key == shortNames[type] || (key == "bell" && type == 2))
            return type;

    return std::nullopt;
}

std::optional<std::array<bool, 5>> parseTypes (const juce::String& list)
{
    std::array<bool, 5> allowed {};

    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        const auto key = item.trim().toLowerCase();

        if (key == "shelves" || key == "shelf")
        {
            allowed[1] = allowed[3] = true;
            continue;
        }

        if (key == "peaks")
        {
            allowed[2] = true;
            continue;
        }

        const auto type = typeNamed (item.trim());

        if (! type.has_value())
            return std::nullopt;

        allowed[(size_t) *type] = true;
    }

    if (std::none_of (allowed.begin(), allowed.end(), [] (bool b) { return b; }))
        return std::nullopt;

    return allowed;
}

// "1,3" or "2-4": band numbers 1 to 5.
std::optional<std::array<bool, Parameters::numBands>> parseBands (const juce::String& list)
{
    std::array<bool, Parameters::numBands> bands {};

    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        const auto text = item.trim();
        const auto first = text.upToFirstOccurrenceOf ("-", false, false).trim();
        const auto last = text.containsChar ('-') ? text.fromFirstOccurrenceOf ("-", false, false).trim() : first;

        if (first.isEmpty() || last.isEmpty() || ! first.containsOnly ("0123456789") || ! last.containsOnly ("0123456789"))
            return std::nullopt;

        const auto from = first.getIntValue(), to = last.getIntValue();

        if (from < 1 || to > Parameters::numBands || from > to)
            return std::nullopt;

        for (auto band = from; band <= to; ++band)
            bands[(size_t) band - 1] = true;
    }

    return bands;
}

std::optional<double> positiveNumber (const juce::String& text)
{
    const auto value = Parameters::parseNumber (text);
    return value.has_value() && *value > 0.0 ? value : std::nullopt;
}
} // namespace

juce::String parseFitCommandLine (const juce::StringArray& arguments, FitCommand& command)
{
    std::optional<std::array<bool, Parameters::numBands>> fitBands, keptBands;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        const auto value = [&] (juce::String& destination) -> bool
        {
            if (i + 1 >= arguments.size())
                return false;

            destination = arguments[++i];
            return true;
        };

        juce::String text;

        if (argument == "-h" || argument == "--help")
            command.help = true;
        else if (argument == "--force")
            command.force = true;
        else if (argument == "--column")
        {
            if (! value (command.column) || command.column.trim().isEmpty())
                return "--column needs a column name";
        }
        else if (argument == "--measured")
        {
            if (! value (command.measuredFile))
                return "--measured needs a file";
        }
        else if (argument == "--goal")
        {
            if (! value (command.goalFile))
                return "--goal needs a file";
        }
        else if (argument == "--match")
        {
            if (! value (command.referenceFile) || ! value (command.sourceFile))
                return "--match needs a reference and a source recording";
        }
        else if (argument == "--smooth")
        {
            if (! value (text) || ! text.startsWith ("1/") || ! positiveNumber (text.substring (2)).has_value())
                return "--smooth needs a fraction of an octave, e.g. 1/6";

            command.smoothingOctaves = 1.0 / *positiveNumber (text.substring (2));
        }
        else if (argument == "--limit")
        {
            if (! value (text) || ! positiveNumber (text).has_value())
                return "--limit needs a level in dB above 0";

            command.limitDb = *positiveNumber (text);
        }
        else if (argument == "--from" || argument == "--to" || argument == "--rate")
        {
            if (! value (text) || ! positiveNumber (text).has_value())
                return argument + " needs a frequency in Hz above 0";

            (argument == "--from" ? command.fit.fromHz
             : argument == "--to" ? command.fit.toHz
                                  : command.fit.sampleRate) = *positiveNumber (text);
        }
        else if (argument == "--max-boost")
        {
            const auto boost = value (text) ? Parameters::parseNumber (text) : std::nullopt;

            if (! boost.has_value() || *boost < 0.0 || *boost > Parameters::gainRange().end)
                return "--max-boost needs a level in dB from 0 to 24";

            command.fit.maxBoostDb = *boost;
        }
        else if (argument == "--types")
        {
            const auto types = value (text) ? parseTypes (text) : std::nullopt;

            if (! types.has_value())
                return "--types needs a list of band types: high-pass, low-shelf, peak, high-shelf, low-pass";

            command.fit.allowedTypes = *types;
        }
        else if (argument == "--bands" || argument == "--keep")
        {
            const auto bands = value (text) ? parseBands (text) : std::nullopt;

            if (! bands.has_value())
                return argument + " needs band numbers 1 to 5, e.g. 2-4 or 1,3";

            (argument == "--bands" ? fitBands : keptBands) = bands;
        }
        else if (argument == "--state")
        {
            if (! value (command.stateFile))
                return "--state needs a file";
        }
        else if (argument == "--program")
        {
            if (! value (command.program))
                return "--program needs a name or an index";
        }
        else if (argument == "--set")
        {
            if (! value (text) || ! text.containsChar ('='))
                return "--set needs ID=VALUE";

            command.settings.add (text);
        }
        else if (argument == "--save-state")
        {
            if (! value (command.saveStateFile))
                return "--save-state needs a file";
        }
        else if (argument == "--save-preset")
        {
            if (! value (command.presetName) || command.presetName.trim().isEmpty())
                return "--save-preset needs a name";
        }
        else if (argument == "--preset-format")
        {
            if (! value (text))
                return "--preset-format needs a list such as lv2,vst3,au";

            auto list = Presets::parseFormats (text);

            if (list.error.isNotEmpty())
                return "--preset-format: " + list.error;

            command.presetFormats = std::move (list.formats);
        }
        else if (argument == "--preset-dir")
        {
            if (! value (command.presetFolder) || command.presetFolder.isEmpty())
                return "--preset-dir needs a folder";
        }
        else if (argument == "--plot")
        {
            if (! value (command.plotFile))
                return "--plot needs a PNG file";
        }
        else if (argument == "--plot-size")
        {
            if (! value (text) || ! text.containsChar ('x'))
                return "--plot-size needs WIDTHxHEIGHT";

            command.plotWidth = text.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            command.plotHeight = text.fromFirstOccurrenceOf ("x", false, false).getIntValue();

            if (command.plotWidth < 1 || command.plotWidth > 10000 || command.plotHeight < 1 || command.plotHeight > 10000)
                return "--plot-size must be between 1x1 and 10000x10000";
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
            return "unknown option " + argument;
        else
            positional.add (argument);
    }

    if (command.help)
        return {};

    if (positional.size() > 1)
        return "one curve file at a time (found " + positional.joinIntoString (", ") + ")";

    command.curveFile = positional[0];

    const auto numTargets =
        (int) command.curveFile.isNotEmpty() + (int) command.measuredFile.isNotEmpty() + (int) command.referenceFile.isNotEmpty();

    if (numTargets == 0)
        return "no target: give a curve file, --measured or --match";

    if (numTargets > 1)
        return "give one target: a curve file, --measured or --match";

    if (command.goalFile.isNotEmpty() && command.measuredFile.isEmpty())
        return "--goal goes with --measured";

    if (command.referenceFile.isNotEmpty() && command.column.isNotEmpty())
        return "--column reads curve files, not recordings";

    if (command.presetName.isNotEmpty() && command.presetFormats.empty())
        return "--save-preset needs --preset-format lv2,vst3,au (any of them)";

    if (command.presetName.isEmpty() && (! command.presetFormats.empty() || command.presetFolder.isNotEmpty()))
        return "--preset-format and --preset-dir go with --save-preset";

    if (! (command.fit.fromHz < command.fit.toHz))
        return "--from must be below --to";

    if (keptBands.has_value() && fitBands.has_value())
        for (int band = 0; band < Parameters::numBands; ++band)
            if ((*keptBands)[(size_t) band] && (*fitBands)[(size_t) band])
                return "band " + juce::String (band + 1) + " is both fitted (--bands) and kept (--keep)";

    const auto hasKeep = keptBands.has_value();

    if (! hasKeep && (command.stateFile.isNotEmpty() || command.program.isNotEmpty() || ! command.settings.isEmpty()))
        return "--state, --program and --set give the bands to --keep; name them with --keep";

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        const auto kept = hasKeep && (*keptBands)[(size_t) band];
        const auto fitted = fitBands.has_value() ? (*fitBands)[(size_t) band] : ! kept;
        command.fit.roles[(size_t) band] = kept     ? EqualiserFit::BandRole::keep
                                           : fitted ? EqualiserFit::BandRole::fit
                                                    : EqualiserFit::BandRole::off;
    }

    return {};
}
