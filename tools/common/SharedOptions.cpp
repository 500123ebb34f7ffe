/*
 * Turns a command line into shared options and a list of positional arguments. One ArgumentList
 * walks the arguments: each is offered to the shared parser, then to the tool's own, and what
 * neither recognises is refused if it looks like an option and kept as positional otherwise. A
 * parser takes an option's value by moving that same list on, so the loop never sees the value as
 * an argument. The first error ends the walk, and rules between options are checked only at the
 * end, since options may come in any order.
 */
#include "SharedOptions.h"

#include <NumberText.h>
#include <Parameters.h>

#include <cmath>

// Only a reference is kept, so the array must outlive this list.
ArgumentList::ArgumentList (const juce::StringArray& list)
    : arguments (list)
{
}

bool ArgumentList::next()
{
    return ++index < arguments.size();
}

// Valid only after next() has returned true, because the index starts at -1. Once value() has run,
// this is the value taken, not the option.
const juce::String& ArgumentList::current() const
{
    return arguments.getReference (index);
}

std::optional<juce::String> ArgumentList::value()
{
    // The next argument is taken whatever it looks like, so "--state -" gets "-" as its value.
    // With none left the index stays put.
    if (index + 1 >= arguments.size())
        return std::nullopt;

    return arguments[++index];
}

juce::File fileFromArgument (const juce::String& path)
{
    // getChildFile returns an absolute path as it is, whatever the current folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::File inputFromArgument (const juce::String& path)
{
    return path == "-" ? juce::File ("/dev/stdin") : fileFromArgument (path);
}

std::optional<double> parsePositiveNumber (const juce::String& text)
{
    const auto value = NumberText::parse (text);
    // The comparison also refuses a value that is not a number, should the parser return one.
    return value.has_value() && *value > 0.0 ? value : std::nullopt;
}

namespace
{
// Whether an argument is an option rather than a file ("-" alone is a file name).
bool isOption (const juce::String& argument)
{
    return argument.startsWith ("-") && argument.length() > 1;
}

// The size of a plot, "WIDTHxHEIGHT", each from 1 to this.
constexpr int largestPlotSide = 10000;

// Fills both sides or returns a message: "960x280" gives 960 and 280, while in "12.5x100" the
// width differs from its floor, becomes 0 and is refused. After an error the fields may hold 0, so
// the caller must not go on to use them.
juce::String parsePlotSize (const juce::String& text, SharedOptions& options)
{
    if (! text.containsChar ('x'))
        return "--plot-size needs WIDTHxHEIGHT";

    // Each side a whole number of pixels, read by the same parser as every other number.
    const auto side = [] (const juce::String& part)
    {
        const auto value = parsePositiveNumber (part).value_or (0.0);
        // The limit is tested before the cast, so the value always fits an int.
        return value <= largestPlotSide && juce::exactlyEqual (value, std::floor (value)) ? (int) value : 0;
    };

    options.plotWidth = side (text.upToFirstOccurrenceOf ("x", false, false));
    options.plotHeight = side (text.fromFirstOccurrenceOf ("x", false, false));

    if (options.plotWidth < 1 || options.plotHeight < 1)
        return "--plot-size must be between 1x1 and " + juce::String (largestPlotSide) + "x" + juce::String (largestPlotSide);

    return {};
}

// An argument it does not recognise leaves the list where it was, so the tool's own parser can
// read the same one. When a single-value option is repeated the last one wins, while each --set is
// added to the list.
OptionResult parseSharedOption (ArgumentList& list, SharedOptions& options)
{
    const auto argument = list.current();

    // An option with a value: `take` keeps a good value and says whether it was; a missing or bad
    // value gets the option's one message.
    const auto withValue = [&list] (const juce::String& message, const std::function<bool (const juce::String&)>& take)
    {
        const auto text = list.value();
        return OptionResult { true, text.has_value() && take (*text) ? juce::String() : message };
    };

    const auto nonBlank = [] (juce::String& destination)
    {
        // The returned function writes straight into the options' field, and does so before the
        // blank check; a blank value is stored, but its error ends the parsing.
        return [&destination] (const juce::String& text)
        {
            destination = text;
            return text.trim().isNotEmpty();
        };
    };

    if (argument == "-h" || argument == "--help")
    {
        options.help = true;
        return { true, {} };
    }

    if (argument == "--force")
    {
        options.force = true;
        return { true, {} };
    }

    if (argument == "--state")
        return withValue ("--state needs a file", nonBlank (options.stateFile));

    if (argument == "--program")
        return withValue ("--program needs a name or an index", nonBlank (options.program));

    if (argument == "--set")
        return withValue ("--set needs ID=VALUE",
                          [&] (const juce::String& text)
                          {
                              // Only the "=" is checked here; the ID and the value are judged when
                              // the setting is applied to the processor.
                              if (! text.containsChar ('='))
                                  return false;

                              options.settings.add (text);
                              return true;
                          });

    if (argument == "--save-state")
        return withValue ("--save-state needs a file", nonBlank (options.saveStateFile));

    if (argument == "--save-preset")
        return withValue ("--save-preset needs a name",
                          [&] (const juce::String& text)
                          {
                              // A blank name is refused with the presets' own words, before anything is written.
                              options.savePreset = true;
                              options.presetName = text;
                              return true;
                          });

    if (argument == "--preset-format")
    {
        const auto text = list.value();

        if (! text.has_value())
            return { true, "--preset-format needs a list such as lv2,vst3,au,apo" };

        auto formats = Presets::parseFormats (*text);
        options.presetFormats = std::move (formats.formats);
        return { true, formats.error.isEmpty() ? juce::String() : "--preset-format: " + formats.error };
    }

    if (argument == "--preset-dir")
        return withValue ("--preset-dir needs a folder", nonBlank (options.presetFolder));

    if (argument == "--plot")
        return withValue ("--plot needs a PNG file", nonBlank (options.plotFile));

    if (argument == "--plot-size")
    {
        const auto text = list.value();
        return { true, text.has_value() ? parsePlotSize (*text, options) : "--plot-size needs WIDTHxHEIGHT" };
    }

    if (argument == "--rate")
        return withValue ("--rate needs a sample rate in Hz above 0",
                          [&] (const juce::String& text)
                          {
                              const auto rate = parsePositiveNumber (text);
                              // A bad rate leaves the earlier one in place.
                              options.sampleRate = rate.value_or (options.sampleRate);
                              return rate.has_value();
                          });

    return { false, {} };
}

juce::String checkSharedOptions (const SharedOptions& options)
{
    // The flag, not the name, tells whether --save-preset was given, since the name may be blank.
    if (options.savePreset && options.presetFormats.empty())
        return "--save-preset needs --preset-format lv2,vst3,au,apo (any of them)";

    if (! options.savePreset && (! options.presetFormats.empty() || options.presetFolder.isNotEmpty()))
        return "--preset-format and --preset-dir go with --save-preset";

    return {};
}

} // namespace

juce::String parseArguments (const juce::StringArray& arguments, SharedOptions& shared, const OwnOptionParser& parseOwn,
                             juce::StringArray& positional)
{
    ArgumentList list (arguments);

    while (list.next())
    {
        // The shared options come first, so a tool's own option spelled like a shared one would
        // never reach parseOwn.
        auto result = parseSharedOption (list, shared);

        // parseOwn must not take a value for an argument it does not recognise: the current
        // argument is read again below.
        if (! result.recognised)
            result = parseOwn (list);

        if (result.error.isNotEmpty())
            return result.error;

        if (result.recognised)
            continue;

        // "-" alone passes as a file name, while "-5" in a positional place is refused as an
        // unknown option.
        if (isOption (list.current()))
            return "unknown option " + list.current();

        positional.add (list.current());
    }

    // Help skips only the checks between options; a bad option beside it has already returned its
    // error.
    return shared.help ? juce::String() : checkSharedOptions (shared);
}

juce::String sharedOutputUsage()
{
    return "  --save-state FILE       save the settings as the plug-in saves them (for --state)\n"
           "  --save-preset NAME      save the settings as a host preset named NAME (needs --preset-format)\n"
           "  --preset-format LIST    preset formats, comma-separated: lv2, vst3, au, apo (filter text)\n"
           "  --preset-dir DIR        write the presets into DIR instead of each host's folder:\n"
           "                          ~/.lv2/NAME.lv2, ~/.vst3/presets/Vornik/Tarnova/NAME.vstpreset,\n"
           "                          ~/Library/Audio/Presets/Vornik/Tarnova/NAME.aupreset,\n"
           "                          ~/.config/Vornik/Tarnova/apo/NAME.txt (on a Mac ~/Library/Vornik/...)\n"
           "  --force                 replace existing output files and presets (never an input)\n";
}
