#include "CommandLine.h"

juce::String usageText()
{
    return "usage: tarnova-render [options] INPUT... -o OUTPUT\n"
           "\n"
           "Runs Tarnova's equaliser over WAV, AIFF or FLAC files. One input goes to an output file (or folder);\n"
           "several inputs go to an output folder, each under its own name.\n"
           "\n"
           "  -o, --output PATH       output file, or folder for several inputs\n"
           "  --program NAME|INDEX    start from a factory program\n"
           "  --set ID=VALUE          set a parameter in plain units, e.g. --set gain3=4.5 (repeatable, after --program)\n"
           "  --state FILE            load a state saved by the plug-in, or a preset: .vstpreset, .aupreset, an LV2\n"
           "                          preset's .ttl or its bundle folder (applied before --program and --set)\n"
           "  --save-state FILE       save the resulting settings as the plug-in saves them\n"
           "  --save-preset NAME      save the resulting settings as a host preset named NAME (needs --preset-format)\n"
           "  --preset-format LIST    preset formats, comma-separated: lv2, vst3, au\n"
           "  --preset-dir DIR        write the presets into DIR instead of each host's folder:\n"
           "                          ~/.lv2/NAME.lv2, ~/.vst3/presets/Vornik/Tarnova/NAME.vstpreset,\n"
           "                          ~/Library/Audio/Presets/Vornik/Tarnova/NAME.aupreset\n"
           "  --format wav|aiff|flac  output container (default: the input's)\n"
           "  --bits 16|24|32         output bit depth (default: the input's; 32 is floating point)\n"
           "  --force                 overwrite existing output files and presets (never an input)\n"
           "  --list                  list the programs and the parameters with their ranges and defaults\n"
           "  --response FREQS        print the combined response in dB at comma-separated frequencies in Hz\n"
           "  --rate HZ               sample rate for --response and --plot without an input (default 48000)\n"
           "  --plot FILE.png         draw the response display to a PNG\n"
           "  --plot-size WxH         size of the plot (default 960x280)\n"
           "  -q, --quiet             no progress bar\n"
           "  -h, --help              this text\n"
           "\n"
           "Files with more than two channels are refused: the equaliser has a left and a right filter bank.\n";
}

juce::String parseCommandLine (const juce::StringArray& arguments, RenderOptions& options)
{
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
            options.help = true;
        else if (argument == "--list")
            options.list = true;
        else if (argument == "--force")
            options.force = true;
        else if (argument == "-q" || argument == "--quiet")
            options.quiet = true;
        else if (argument == "-o" || argument == "--output")
        {
            if (! value (options.output))
                return argument + " needs a path";
        }
        else if (argument == "--program")
        {
            if (! value (options.program))
                return "--program needs a name or an index";
        }
        else if (argument == "--set")
        {
            if (! value (text) || ! text.containsChar ('='))
                return "--set needs ID=VALUE";

            options.settings.add (text);
        }
        else if (argument == "--state")
        {
            if (! value (options.stateFile))
                return "--state needs a file";
        }
        else if (argument == "--save-state")
        {
            if (! value (options.saveStateFile))
                return "--save-state needs a file";
        }
        else if (argument == "--save-preset")
        {
            if (! value (options.presetName))
                return "--save-preset needs a name";

            options.savePreset = true;
        }
        else if (argument == "--preset-format")
        {
            if (! value (text))
                return "--preset-format needs a list such as lv2,vst3,au";

            auto list = Presets::parseFormats (text);

            if (list.error.isNotEmpty())
                return "--preset-format: " + list.error;

            options.presetFormats = std::move (list.formats);
        }
        else if (argument == "--preset-dir")
        {
            if (! value (options.presetFolder) || options.presetFolder.isEmpty())
                return "--preset-dir needs a folder";
        }
        else if (argument == "--format")
        {
            if (! value (text) || ! juce::StringArray { "wav", "aiff", "flac" }.contains (text.toLowerCase()))
                return "--format must be wav, aiff or flac";

            options.format = text.toLowerCase();
        }
        else if (argument == "--bits")
        {
            if (! value (text) || ! juce::StringArray { "16", "24", "32" }.contains (text))
                return "--bits must be 16, 24 or 32";

            options.bits = text.getIntValue();
        }
        else if (argument == "--response")
        {
            if (! value (options.responseFrequencies))
                return "--response needs a comma-separated list of frequencies";
        }
        else if (argument == "--rate")
        {
            if (! value (text) || ! text.containsOnly ("0123456789.") || text.getDoubleValue() <= 0.0)
                return "--rate needs a sample rate in Hz";

            options.rate = text.getDoubleValue();
        }
        else if (argument == "--plot")
        {
            if (! value (options.plotFile))
                return "--plot needs a PNG file";
        }
        else if (argument == "--plot-size")
        {
            if (! value (text) || ! text.containsChar ('x'))
                return "--plot-size needs WIDTHxHEIGHT";

            options.plotWidth = text.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            options.plotHeight = text.fromFirstOccurrenceOf ("x", false, false).getIntValue();

            if (! juce::isPositiveAndBelow (options.plotWidth, 10001) || ! juce::isPositiveAndBelow (options.plotHeight, 10001)
                || options.plotWidth == 0 || options.plotHeight == 0)
                return "--plot-size must be between 1x1 and 10000x10000";
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
            return "unknown option " + argument;
        else
            options.inputs.add (argument);
    }

    if (options.savePreset && options.presetFormats.empty())
        return "--save-preset needs --preset-format lv2,vst3,au (any of them)";

    if (! options.savePreset && (! options.presetFormats.empty() || options.presetFolder.isNotEmpty()))
        return "--preset-format and --preset-dir go with --save-preset";

    if (! options.inputs.isEmpty() && options.output.isEmpty())
        return "no output given: add -o OUTPUT";

    if (options.inputs.isEmpty() && options.output.isNotEmpty())
        return "no input files given";

    return {};
}
