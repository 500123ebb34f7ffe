// tarnova-render: the equaliser on audio files, offline, with the plug-in's own processor.

#include "AudioFileRenderer.h"
#include "CommandLine.h"
#include "EqualiserSettings.h"
#include "ProgressBar.h"
#include "ResponsePlot.h"

#include <iostream>

namespace
{
enum ExitCode
{
    success = 0,
    failure = 1,
    usageError = 2
};

void report (const juce::StringArray& problems, bool& failed)
{
    for (const auto& problem : problems)
    {
        std::cerr << "tarnova-render: " << problem << std::endl;
        failed = failed || ! problem.startsWith ("warning: ");
    }
}

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::optional<juce::Array<double>> parseFrequencies (const juce::String& list)
{
    juce::Array<double> frequencies;

    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        const auto text = item.trim();

        if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.getDoubleValue() <= 0.0)
            return std::nullopt;

        frequencies.add (text.getDoubleValue());
    }

    if (frequencies.isEmpty())
        return std::nullopt;

    return frequencies;
}

juce::String outputNameFor (const juce::File& input, const juce::String& container)
{
    if (container.isEmpty())
        return input.getFileName();

    return input.getFileNameWithoutExtension() + "." + container;
}

int run (const juce::StringArray& arguments)
{
    RenderOptions options;

    if (const auto error = parseCommandLine (arguments, options); error.isNotEmpty())
    {
        std::cerr << "tarnova-render: " << error << " (see --help)" << std::endl;
        return usageError;
    }

    if (options.help || (arguments.isEmpty()))
    {
        std::cout << usageText();
        return options.help ? success : usageError;
    }

    TarnovaAudioProcessor processor;
    auto failed = false;

    if (options.stateFile.isNotEmpty())
        report (EqualiserSettings::loadState (processor, resolve (options.stateFile)), failed);

    if (options.program.isNotEmpty())
        report (EqualiserSettings::selectProgram (processor, options.program), failed);

    for (const auto& setting : options.settings)
        report (EqualiserSettings::applySetting (processor, setting), failed);

    // Settings that cannot be honoured stop everything: no file is rendered with the wrong EQ.
    if (failed)
        return usageError;

    if (options.list)
        std::cout << EqualiserSettings::listing (processor);

    if (options.responseFrequencies.isNotEmpty())
    {
        const auto frequencies = parseFrequencies (options.responseFrequencies);

        if (! frequencies.has_value())
        {
            std::cerr << "tarnova-render: --response needs positive frequencies in Hz, separated by commas" << std::endl;
            return usageError;
        }

        std::cout << EqualiserSettings::response (processor, *frequencies, options.rate);
    }

    if (options.plotFile.isNotEmpty())
        if (const auto error = plotResponse (processor, resolve (options.plotFile), options.plotWidth, options.plotHeight, options.rate);
            error.isNotEmpty())
            report ({ error }, failed);

    if (options.saveStateFile.isNotEmpty())
        report (EqualiserSettings::saveState (processor, resolve (options.saveStateFile)), failed);

    if (options.savePreset)
    {
        const auto saved =
            EqualiserSettings::savePresets (processor, options.presetName, options.presetFormats,
                                            options.presetFolder.isEmpty() ? juce::File() : resolve (options.presetFolder), options.force);
        if (! saved.ok())
            report ({ saved.error }, failed);
        else if (! options.quiet)
            for (const auto& preset : saved.written)
                std::cout << "saved preset " << preset.getFullPathName() << std::endl;
    }

    if (options.inputs.isEmpty())
        return failed ? failure : success;

    // One input may go to a file; several go into a folder.
    const auto output = resolve (options.output);
    const auto intoFolder = options.inputs.size() > 1 || output.isDirectory() || options.output.endsWithChar ('/');

    AudioFileRenderer renderer;
    ProgressBar progress (! options.quiet);
    juce::Array<juce::File> inputs;

    for (const auto& path : options.inputs)
        inputs.add (resolve (path));

    for (const auto& input : inputs)
    {
        AudioFileRenderer::Request request { input, output, options.format, options.bits, options.force };

        if (intoFolder)
            request.output = output.getChildFile (outputNameFor (input, options.format));

        const auto target = request.output.getLinkedTarget();

        if (std::any_of (inputs.begin(), inputs.end(), [&] (const juce::File& f) { return f.getLinkedTarget() == target; }))
        {
            report ({ request.output.getFullPathName() + ": is an input; inputs are never overwritten" }, failed);
            continue;
        }

        const auto error =
            renderer.render (processor, request, [&] (double proportion) { progress.update (input.getFileName(), proportion); });
        progress.finish();

        if (error.isNotEmpty())
            report ({ error }, failed);
    }

    return failed ? failure : success;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return run (arguments);
}
