/*
 * Handles a tool's files in two phases around its work. The first applies the starting settings to
 * the processor and then checks the outputs, and its result tells the caller whether to go on; the
 * second saves the presets, then the state, then the plot. Both read the same options and send
 * their problems to the same reporter.
 */
#include "SettingsFiles.h"

#include "EqualiserSettings.h"
#include "OutputFile.h"

#include <iostream>

namespace SettingsFiles
{
namespace
{
    // An empty option has to stay an empty File: resolved as a path it would name the current
    // folder, not each format's usual one.
    juce::File presetFolder (const SharedOptions& options)
    {
        return options.presetFolder.isEmpty() ? juce::File() : fileFromArgument (options.presetFolder);
    }

    bool applyStartingSettings (TarnovaAudioProcessor& processor, const SharedOptions& options, Reporter& reporter)
    {
        // No step stops at a problem, so one run reports the faults of the state, the program and
        // the settings together.
        if (options.stateFile.isNotEmpty())
            reporter.report (EqualiserSettings::loadState (processor, inputFromArgument (options.stateFile)));

        if (options.program.isNotEmpty())
            reporter.report (EqualiserSettings::selectProgram (processor, options.program));

        for (const auto& setting : options.settings)
            reporter.report (EqualiserSettings::applySetting (processor, setting));

        // The reporter's error flag is never reset, so an error reported before this call counts
        // too; warnings and notes do not.
        return ! reporter.failed();
    }

    juce::String checkOutputs (const SharedOptions& options)
    {
        for (const auto& path : { options.saveStateFile, options.plotFile })
            if (path.isNotEmpty())
                if (const auto error = OutputFile::checkWritable (fileFromArgument (path), options.force); error.isNotEmpty())
                    return error;

        if (! options.savePreset)
            return {};

        // The presets check the name before anything else and write nothing without a format: the
        // name's rules stay theirs alone.
        if (const auto named = Presets::writePresets ({}, options.presetName, {}, {}, options.force);
            named.error.startsWith ("the preset name"))
            return named.error;

        for (const auto format : options.presetFormats)
        {
            const auto location = Presets::presetLocation (format, options.presetName, presetFolder (options));

            // exists() is true for files and folders alike, so a preset that is a folder is caught
            // as well.
            if (location.exists() && ! options.force)
                return OutputFile::existsMessage (location);
        }

        return {};
    }
} // namespace

std::optional<ExitCode> prepare (TarnovaAudioProcessor& processor, const SharedOptions& options, Reporter& reporter)
{
    // Settings that cannot be honoured stop everything: nothing is made with the wrong EQ.
    if (! applyStartingSettings (processor, options, reporter))
        return usageError;

    if (const auto error = checkOutputs (options); error.isNotEmpty())
    {
        reporter.report (error);
        return failure;
    }

    return std::nullopt;
}

bool writeOutputs (TarnovaAudioProcessor& processor, const SharedOptions& options, const std::function<juce::Image()>& drawPlot,
                   bool announcePresets, Reporter& reporter)
{
    auto ok = true;

    // Notes a failure without stopping, so a state file that cannot be written does not keep the
    // plot from being tried.
    const auto failIf = [&] (const juce::String& error)
    {
        if (error.isNotEmpty())
        {
            reporter.report (error);
            ok = false;
        }
    };

    if (options.savePreset)
    {
        const auto saved =
            EqualiserSettings::savePresets (processor, options.presetName, options.presetFormats, presetFolder (options), options.force);
        failIf (saved.error);

        // The presets check more than checkOutputs can (their folders); when they fail, nothing is written.
        if (! saved.ok())
            return false;

        if (announcePresets)
            for (const auto& preset : saved.written)
                std::cout << "saved preset " << preset.getFullPathName() << std::endl;
    }

    // The writer must return one message, so the list of problems is joined; an empty list joins
    // to an empty string, which means success.
    if (options.saveStateFile.isNotEmpty())
        failIf (OutputFile::write (fileFromArgument (options.saveStateFile), options.force,
                                   [&] (const juce::File& file)
                                   { return EqualiserSettings::saveState (processor, file).joinIntoString ("; "); }));

    if (options.plotFile.isNotEmpty())
        failIf (OutputFile::writePng (fileFromArgument (options.plotFile), options.force, drawPlot()));

    return ok;
}
} // namespace SettingsFiles
