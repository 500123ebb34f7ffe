#include "SharedOptions.h"

#include <Parameters.h>

#include <cmath>

ArgumentList::ArgumentList (const juce::StringArray& list)
    : arguments (list)
{
}

bool ArgumentList::next()
{
    return ++index < arguments.size();
}

const juce::String& ArgumentList::current() const
{
    return arguments.getReference (index);
}

std::optional<juce::String> ArgumentList::value()
{
    if (index + 1 >= arguments.size())
        return std::nullopt;

    return arguments[++index];
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool isOption (const juce::String& argument)
{
    return argument.startsWith ("-") && argument.length() > 1;
}

std::optional<double> parsePositiveNumber (const juce::String& text)
{
    const auto value = Parameters::parseNumber (text);
    return value.has_value() && *value > 0.0 ? value : std::nullopt;
}

namespace
{
// The size of a plot, "WIDTHxHEIGHT", each from 1 to this.
constexpr int largestPlotSide = 10000;

juce::String parsePlotSize (const juce::String& text, SharedOptions& options)
{
    if (! text.containsChar ('x'))
        return "--plot-size needs WIDTHxHEIGHT";

    // Each side a whole number of pixels, read by the same parser as every other number.
    const auto side = [] (const juce::String& part)
    {
        const auto value = parsePositiveNumber (part).value_or (0.0);
        return value <= largestPlotSide && juce::exactlyEqual (value, std::floor (value)) ? (int) value : 0;
    };

    options.plotWidth = side (text.upToFirstOccurrenceOf ("x", false, false));
    options.plotHeight = side (text.fromFirstOccurrenceOf ("x", false, false));

    if (options.plotWidth < 1 || options.plotHeight < 1)
        return "--plot-size must be between 1x1 and " + juce::String (largestPlotSide) + "x" + juce::String (largestPlotSide);

    return {};
}

OptionResult parseSharedOption (ArgumentList& list, SharedOptions& options)
{
    const auto argument = list.current();

    // Each option with a value: what it is called in the message when the value is missing, and
    // what to do with it (an error message, or an empty string).
    const auto withValue = [&list] (const juce::String& missing, const std::function<juce::String (const juce::String&)>& take)
    {
        const auto text = list.value();
        return OptionResult { true, text.has_value() ? take (*text) : missing };
    };

    const auto into = [] (juce::String& destination, const juce::String& problem)
    {
        return [&destination, problem] (const juce::String& text)
        {
            destination = text;
            return text.trim().isEmpty() ? problem : juce::String();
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
        return withValue ("--state needs a file", into (options.stateFile, "--state needs a file"));

    if (argument == "--program")
        return withValue ("--program needs a name or an index", into (options.program, "--program needs a name or an index"));

    if (argument == "--set")
        return withValue ("--set needs ID=VALUE",
                          [&] (const juce::String& text) -> juce::String
                          {
                              if (! text.containsChar ('='))
                                  return "--set needs ID=VALUE";

                              options.settings.add (text);
                              return {};
                          });

    if (argument == "--save-state")
        return withValue ("--save-state needs a file", into (options.saveStateFile, "--save-state needs a file"));

    if (argument == "--save-preset")
        return withValue ("--save-preset needs a name",
                          [&] (const juce::String& text)
                          {
                              // A blank name is refused with the presets' own words, before anything is written.
                              options.savePreset = true;
                              options.presetName = text;
                              return juce::String();
                          });

    if (argument == "--preset-format")
        return withValue ("--preset-format needs a list such as lv2,vst3,au",
                          [&] (const juce::String& text) -> juce::String
                          {
                              auto formats = Presets::parseFormats (text);

                              if (formats.error.isNotEmpty())
                                  return "--preset-format: " + formats.error;

                              options.presetFormats = std::move (formats.formats);
                              return {};
                          });

    if (argument == "--preset-dir")
        return withValue ("--preset-dir needs a folder", into (options.presetFolder, "--preset-dir needs a folder"));

    if (argument == "--plot")
        return withValue ("--plot needs a PNG file", into (options.plotFile, "--plot needs a PNG file"));

    if (argument == "--plot-size")
        return withValue ("--plot-size needs WIDTHxHEIGHT", [&] (const juce::String& text) { return parsePlotSize (text, options); });

    if (argument == "--rate")
        return withValue ("--rate needs a sample rate in Hz above 0",
                          [&] (const juce::String& text) -> juce::String
                          {
                              const auto rate = parsePositiveNumber (text);

                              if (! rate.has_value())
                                  return "--rate needs a sample rate in Hz above 0";

                              options.sampleRate = *rate;
                              return {};
                          });

    return { false, {} };
}

juce::String checkSharedOptions (const SharedOptions& options)
{
    if (options.savePreset && options.presetFormats.empty())
        return "--save-preset needs --preset-format lv2,vst3,au (any of them)";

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
        auto result = parseSharedOption (list, shared);

        if (! result.recognised)
            result = parseOwn (list);

        if (result.error.isNotEmpty())
            return result.error;

        if (result.recognised)
            continue;

        if (isOption (list.current()))
            return "unknown option " + list.current();

        positional.add (list.current());
    }

    return shared.help ? juce::String() : checkSharedOptions (shared);
}

juce::String sharedOutputUsage()
{
    return "  --save-state FILE       save the settings as the plug-in saves them (for --state)\n"
           "  --save-preset NAME      save the settings as a host preset named NAME (needs --preset-format)\n"
           "  --preset-format LIST    preset formats, comma-separated: lv2, vst3, au\n"
           "  --preset-dir DIR        write the presets into DIR instead of each host's folder:\n"
           "                          ~/.lv2/NAME.lv2, ~/.vst3/presets/Vornik/Tarnova/NAME.vstpreset,\n"
           "                          ~/Library/Audio/Presets/Vornik/Tarnova/NAME.aupreset\n"
           "  --force                 replace existing output files and presets (never an input)\n";
}
