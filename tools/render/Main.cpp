// tarnova-render: the equaliser on audio files, offline, with the plug-in's own processor.

#include "BatchRenderer.h"
#include "CommandLine.h"
#include "ResponsePlot.h"

#include <EqualiserSettings.h>
#include <ProgressBar.h>
#include <SettingsFiles.h>

#include <iostream>

namespace
{
// One item that isn't a positive number rejects the whole list, so a response is never printed for
// only some of the frequencies asked for.
std::optional<juce::Array<double>> parseFrequencies (const juce::String& list)
{
    juce::Array<double> frequencies;

    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        const auto frequency = parsePositiveNumber (item);

        if (! frequency.has_value())
            return std::nullopt;

        frequencies.add (*frequency);
    }

    if (frequencies.isEmpty())
        return std::nullopt;

    return frequencies;
}

// The container name doubles as the extension: "song.flac" becomes "song.wav" for "wav" and stays
// "song.flac" when no format was asked for. Different inputs can therefore get the same name, as
// a.wav and a.flac do with "wav"; renderBatch then runs them one after the other.
juce::String outputNameFor (const juce::File& input, const juce::String& container)
{
    if (container.isEmpty())
        return input.getFileName();

    return input.getFileNameWithoutExtension() + "." + container;
}

ExitCode run (const juce::StringArray& arguments, Reporter& reporter)
{
    RenderOptions options;

    if (const auto error = parseCommandLine (arguments, options); error.isNotEmpty())
        return reporter.usage (error);

    // Both cases print the same text, but an empty command line still ends with the usage error
    // status.
    if (options.shared.help || arguments.isEmpty())
    {
        std::cout << usageText();
        return options.shared.help ? success : usageError;
    }

    // --response is read before any settings are applied or files written.
    std::optional<juce::Array<double>> frequencies;

    if (options.responseFrequencies.isNotEmpty())
    {
        frequencies = parseFrequencies (options.responseFrequencies);

        if (! frequencies.has_value())
            return reporter.usage ("--response needs positive frequencies in Hz, separated by commas");
    }

    TarnovaAudioProcessor processor;

    // A value here is the exit status to end with; an empty result means the settings are ready
    // and the run goes on.
    if (const auto stop = SettingsFiles::prepare (processor, options.shared, reporter))
        return *stop;

    if (options.list)
        std::cout << EqualiserSettings::listing (processor);

    if (frequencies.has_value())
        std::cout << EqualiserSettings::response (processor, *frequencies, options.shared.sampleRate);

    // Drawing prepares this same processor at the plot's sample rate. That doesn't carry over into
    // the audio, because the renderer prepares the filters afresh for each file.
    const auto drawPlot = [&]
    { return drawResponse (processor, options.shared.plotWidth, options.shared.plotHeight, options.shared.sampleRate); };

    // No audio is rendered once the settings could not be saved as asked.
    if (! SettingsFiles::writeOutputs (processor, options.shared, drawPlot, ! options.quiet, reporter))
        return failure;

    if (options.inputs.isEmpty())
        return reporter.failed() ? failure : success;

    // One input may go to a file; several go into a folder.
    const auto output = fileFromArgument (options.output);
    // A trailing slash marks a folder even if none exists yet, so a single a.wav with "-o out/"
    // goes to out/a.wav, while "-o b.wav" names the file itself.
    const auto intoFolder = options.inputs.size() > 1 || output.isDirectory() || options.output.endsWithChar ('/');

    ProgressBar progress (! options.quiet);
    juce::Array<juce::File> inputs;

    // All inputs are collected before any item is built, because each output is compared with
    // every input and not just its own.
    for (const auto& path : options.inputs)
        inputs.add (fileFromArgument (path));

    std::vector<BatchItem> batch;

    for (const auto& input : inputs)
    {
        BatchItem item { { input, output, options.format, options.bits, options.shared.force }, {} };

        if (intoFolder)
            item.request.output = output.getChildFile (outputNameFor (input, options.format));

        const auto target = item.request.output.getLinkedTarget();

        // Both sides have their links resolved, and the refusal holds even with overwriting
        // allowed. For the inputs a.wav and x/a.wav with the output folder x, both items would
        // write x/a.wav, which is an input, so both are refused.
        if (std::any_of (inputs.begin(), inputs.end(), [&] (const juce::File& f) { return f.getLinkedTarget() == target; }))
            item.refusal = item.request.output.getFullPathName() + ": is an input; inputs are never overwritten";

        batch.push_back (item);
    }

    // Refused items stay in the batch so that their errors appear in input order among the others.
    // A failing file doesn't stop the rest; the exit status is decided after the last one.
    renderBatch (processor, batch, options.jobs > 0 ? options.jobs : defaultJobs(), progress,
                 [&] (const juce::String& error)
                 {
                     if (error.isNotEmpty())
                         reporter.report (error);
                 });

    return reporter.failed() ? failure : success;
}
} // namespace

int main (int argc, char* argv[])
{
    return runTool ("tarnova-render", argc, argv, run);
}
