#pragma once

#include <Presets.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/** The options tarnova-render and tarnova-fit share, with one meaning in both: the settings to start
    from, the files that save them, the plot, and the sample rate.
*/
struct SharedOptions
{
    juce::String stateFile, program;
    juce::StringArray settings; // "ID=VALUE", in the order given
    juce::String saveStateFile;
    bool savePreset = false;
    juce::String presetName; // checked with the presets' own rules before anything is written
    Presets::Formats presetFormats;
    juce::String presetFolder; // empty: each format's usual folder
    juce::String plotFile;
    int plotWidth = 960, plotHeight = 280;
    double sampleRate = 48000.0;
    bool force = false, help = false;
};

/** The arguments one at a time, each option taking the values that follow it. */
class ArgumentList
{
public:
    explicit ArgumentList (const juce::StringArray&);

    /** Moves to the next argument; false past the last. */
    bool next();

    const juce::String& current() const;

    /** The argument after the current one, taken as its value; none when there is none. */
    std::optional<juce::String> value();

private:
    const juce::StringArray& arguments;
    int index = -1;
};

/** What an option parser made of the current argument. */
struct OptionResult
{
    bool recognised = false;
    juce::String error; // one line; empty when the option and its value are good
};

/** A tool's own options: reads the current argument, and the values it takes, when it is one. */
using OwnOptionParser = std::function<OptionResult (ArgumentList&)>;

/** Reads a command line: the shared options into `shared`, the tool's own through `parseOwn`, and
    every argument that is not an option into `positional`; then, unless help is asked for, the
    checks across the shared options. An error message, or an empty string.
*/
juce::String parseArguments (const juce::StringArray& arguments, SharedOptions& shared, const OwnOptionParser& parseOwn,
                             juce::StringArray& positional);

/** A path from the command line, relative to the current folder. */
juce::File fileFromArgument (const juce::String& path);

/** A file to read from the command line: as fileFromArgument, and "-" is standard input. */
juce::File inputFromArgument (const juce::String& path);

/** A number above 0 in plain decimal or exponent notation: every number the tools read. */
std::optional<double> parsePositiveNumber (const juce::String&);

/** The usage lines of the shared options that save the results, for both tools' --help. */
juce::String sharedOutputUsage();
