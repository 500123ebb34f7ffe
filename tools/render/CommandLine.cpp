/*
 * Turns the argument list into RenderOptions and holds the help text. parseCommandLine hands the
 * list to the shared parseArguments, together with a callback to parseRenderOption for the options
 * that only this tool has. Values are checked as they are read, and a bad one comes back as a
 * message for the user. Once parsing succeeds, parseCommandLine checks that inputs and output were
 * given together.
 */
#include "CommandLine.h"

// The formats, bit depths and defaults named here are plain text, so a change to the checks in
// parseRenderOption or to the defaults in RenderOptions has to be repeated here.
juce::String usageText()
{
    return juce::String ("usage: tarnova-render [options] INPUT... -o OUTPUT\n"
                         "\n"
                         "Runs Tarnova's equaliser over WAV, AIFF or FLAC files. One input goes to an output file (or folder);\n"
                         "several inputs go to an output folder, each under its own name.\n"
                         "\n"
                         "  -o, --output PATH       output file, or folder for several inputs\n"
                         "  --program NAME|INDEX    start from a factory program\n"
                         "  --set ID=VALUE          set a parameter in plain units, e.g. --set gain3=4.5 (repeatable, after --program)\n"
                         "  --state FILE            load a state saved by the plug-in, or a preset: .vstpreset, .aupreset, an LV2\n"
                         "                          preset's .ttl or its bundle folder, or filter text (Equalizer APO's, REW's\n"
                         "                          export) the bands play exactly; - is standard input (applied before --program\n"
                         "                          and --set)\n"
                         "  --format wav|aiff|flac  output container (default: the input's)\n"
                         "  --bits 16|24|32         output bit depth (default: the input's; 32 is floating point)\n"
                         "  --list                  list the programs and the parameters with their ranges and defaults\n"
                         "  --response FREQS        print the combined response in dB at comma-separated frequencies in Hz\n"
                         "  --rate HZ               sample rate for --response and --plot without an input (default 48000)\n"
                         "  --plot FILE.png         draw the response display to a PNG\n"
                         "  --plot-size WxH         size of the plot (default 960x280)\n"
                         "  -j, --jobs N            render N files at once (default: one per core)\n"
                         "  -q, --quiet             no progress bar\n"
                         "\n"
                         "Results:\n")
           + sharedOutputUsage()
           + "  -h, --help              this text\n"
             "\n"
             "Files with more than two channels are refused: the equaliser has a left and a right filter bank.\n"
             "\n"
             "Exit status: 0 done, 1 a file could not be read or written, 2 a usage error.\n";
}

namespace
{
// Returns true with an empty message for an option it has stored, true with a message for one
// whose value is bad, and a default result for an argument it doesn't know. Each option simply
// assigns its field, so when one is repeated the last value wins.
OptionResult parseRenderOption (ArgumentList& list, RenderOptions& options)
{
    const auto& argument = list.current();

    if (argument == "--list")
        options.list = true;
    else if (argument == "-q" || argument == "--quiet")
        options.quiet = true;
    else if (argument == "-o" || argument == "--output")
    {
        const auto path = list.value();

        // A blank path is refused here because an empty output later means that -o was not given.
        if (! path.has_value() || path->trim().isEmpty())
            return { true, argument + " needs a path" };

        options.output = *path;
    }
    else if (argument == "--format")
    {
        // A missing value becomes an empty string, which is not in the list and so gives the same
        // error as a wrong one. Lower-casing first lets "WAV" through as "wav".
        const auto text = list.value().value_or ("").toLowerCase();

        if (! juce::StringArray { "wav", "aiff", "flac" }.contains (text))
            return { true, "--format must be wav, aiff or flac" };

        options.format = text;
    }
    else if (argument == "--bits")
    {
        const auto text = list.value().value_or ("");

        if (! juce::StringArray { "16", "24", "32" }.contains (text))
            return { true, "--bits must be 16, 24 or 32" };

        options.bits = text.getIntValue();
    }
    else if (argument == "--response")
    {
        const auto text = list.value();

        if (! text.has_value() || text->trim().isEmpty())
            return { true, "--response needs a comma-separated list of frequencies" };

        // Only blank text is refused here; the numbers themselves are parsed in run().
        options.responseFrequencies = *text;
    }
    else if (argument == "-j" || argument == "--jobs")
    {
        const auto text = list.value().value_or ("");

        // The length limit comes first so that getIntValue never sees a number too big for an int.
        // An empty value passes containsOnly but reads as 0, which the lower bound refuses. "0008"
        // is accepted as 8, while "1025" and "-1" are refused. Since 0 can't be entered, it is
        // free to mean one job per core.
        if (text.length() > 4 || ! text.containsOnly ("0123456789") || text.getIntValue() < 1 || text.getIntValue() > 1024)
            return { true, argument + " needs a number of files from 1 to 1024" };

        options.jobs = text.getIntValue();
    }
    else
        return {};

    return { true, {} };
}
} // namespace

juce::String parseCommandLine (const juce::StringArray& arguments, RenderOptions& options)
{
    const auto parseOwn = [&options] (ArgumentList& list) { return parseRenderOption (list, options); };

    // A request for help returns here with an empty error, so it works without the input and
    // output checks below.
    if (const auto error = parseArguments (arguments, options.shared, parseOwn, options.inputs); error.isNotEmpty() || options.shared.help)
        return error;

    // Having neither inputs nor output is valid, as --list, --response and --plot need no audio.
    // An input without -o is an error even beside those options.
    if (! options.inputs.isEmpty() && options.output.isEmpty())
        return "no output given: add -o OUTPUT";

    if (options.inputs.isEmpty() && options.output.isNotEmpty())
        return "no input files given";

    return {};
}
