// tarnova-fit: the five bands fitted to a target response, with the plug-in's own band designs.

#include "CurveFile.h"
#include "FitCommandLine.h"
#include "FitPlot.h"
#include "OutputFile.h"
#include "ProcessorSettings.h"
#include "SpectrumMatch.h"

#include <EqualiserSettings.h>
#include <ResponseCurve.h>

#include <iostream>

namespace
{
enum ExitCode
{
    success = 0,
    failure = 1,
    usageError = 2
};

void report (const juce::String& problem)
{
    std::cerr << "tarnova-fit: " << problem << std::endl;
}

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Goal minus measurement where both have values; flat goal when none is given.
std::variant<EqualiserFit::Target, juce::String> correctionTarget (const FitCommand& command)
{
    const auto measured = CurveFile::read (resolve (command.measuredFile), command.column);

    if (measured.error.isNotEmpty())
        return measured.error;

    if (command.goalFile.isEmpty())
    {
        auto target = measured.curve;

        for (auto& level : target.levelsDb)
            level = -level;

        return target;
    }

    const auto goal = CurveFile::read (resolve (command.goalFile), command.column);

    if (goal.error.isNotEmpty())
        return goal.error;

    EqualiserFit::Target target;
    const auto from = std::max (measured.curve.frequencies.front(), goal.curve.frequencies.front());
    const auto to = std::min (measured.curve.frequencies.back(), goal.curve.frequencies.back());

    // Every frequency either file gives, within both.
    std::vector<double> frequencies;
    std::merge (measured.curve.frequencies.begin(), measured.curve.frequencies.end(), goal.curve.frequencies.begin(),
                goal.curve.frequencies.end(), std::back_inserter (frequencies));
    frequencies.erase (std::unique (frequencies.begin(), frequencies.end()), frequencies.end());

    for (const auto frequency : frequencies)
    {
        if (frequency < from || frequency > to)
            continue;

        target.frequencies.push_back (frequency);
        target.levelsDb.push_back (EqualiserFit::levelAt (goal.curve, frequency) - EqualiserFit::levelAt (measured.curve, frequency));
    }

    if (target.frequencies.size() < 2)
        return "the measurement and the goal share no frequency range";

    return target;
}

std::variant<EqualiserFit::Target, juce::String> loadTarget (const FitCommand& command)
{
    if (command.measuredFile.isNotEmpty())
        return correctionTarget (command);

    if (command.referenceFile.isNotEmpty())
    {
        const auto outcome = SpectrumMatch::match (resolve (command.referenceFile), resolve (command.sourceFile),
                                                   { command.smoothingOctaves, command.limitDb });

        if (outcome.error.isNotEmpty())
            return outcome.error;

        return outcome.target;
    }

    const auto parsed = CurveFile::read (resolve (command.curveFile), command.column);

    if (parsed.error.isNotEmpty())
        return parsed.error;

    return parsed.curve;
}

juce::String formatNumber (double value, int decimals)
{
    return decimals == 0 ? juce::String (juce::roundToInt (value)) : juce::String (value, decimals);
}

juce::String table (const EqualiserFit::Result& result)
{
    const auto types = Parameters::typeChoices();
    juce::String text ("band  type        frequency       Q     gain  switch\n");

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        const auto& b = result.settings[(size_t) band];
        text << juce::String (band + 1).paddedRight (' ', 6) << types[b.type].paddedRight (' ', 10)
             << (formatNumber (b.frequency, 0) + " Hz").paddedLeft (' ', 11) << formatNumber (b.q, 2).paddedLeft (' ', 8)
             << (formatNumber (b.gainDb, 1) + " dB").paddedLeft (' ', 9) << (b.enabled ? "  on" : "  off") << "\n";
    }

    text << "\nlevel  " << formatNumber (result.levelDb, 1) << " dB (set the track's fader to this)\n"
         << "error  " << formatNumber (result.rmsErrorDb, 2) << " dB RMS, largest " << formatNumber (result.maxErrorDb, 2) << " dB at "
         << formatNumber (result.maxErrorFrequency, 0) << " Hz\n";
    return text;
}

juce::String writePlot (const FitCommand& command, TarnovaAudioProcessor& processor, const EqualiserFit::Result& result)
{
    const ResponseCurve curve (processor.parameters, command.fit.sampleRate);
    const auto image = FitPlot::draw (
        result, [&curve] (float frequency) { return curve.levelDbAt (frequency); }, command.plotWidth, command.plotHeight);

    return OutputFile::write (resolve (command.plotFile), command.force,
                              [&] (const juce::File& file) -> juce::String
                              {
                                  juce::FileOutputStream stream (file);

                                  if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
                                      return resolve (command.plotFile).getFullPathName() + ": cannot write the plot";

                                  return {};
                              });
}

int run (const juce::StringArray& arguments)
{
    FitCommand command;

    if (const auto error = parseFitCommandLine (arguments, command); error.isNotEmpty())
    {
        report (error + " (see --help)");
        return usageError;
    }

    if (command.help)
    {
        std::cout << fitUsageText();
        return success;
    }

    TarnovaAudioProcessor processor;
    auto settingsFailed = false;

    const auto reportAll = [&settingsFailed] (const juce::StringArray& problems)
    {
        for (const auto& problem : problems)
        {
            report (problem);
            settingsFailed = settingsFailed || ! problem.startsWith ("warning: ");
        }
    };

    if (command.stateFile.isNotEmpty())
        reportAll (EqualiserSettings::loadState (processor, resolve (command.stateFile)));

    if (command.program.isNotEmpty())
        reportAll (EqualiserSettings::selectProgram (processor, command.program));

    for (const auto& setting : command.settings)
        reportAll (EqualiserSettings::applySetting (processor, setting));

    if (settingsFailed)
        return usageError;

    // Every output is checked before the fit, so a refusal costs no time and leaves nothing behind.
    for (const auto& path : { command.saveStateFile, command.plotFile })
        if (path.isNotEmpty())
            if (const auto error = OutputFile::checkWritable (resolve (path), command.force); error.isNotEmpty())
            {
                report (error);
                return failure;
            }

    const auto presetFolder = command.presetFolder.isEmpty() ? juce::File() : resolve (command.presetFolder);

    for (const auto format : command.presetFormats)
    {
        const auto folder = presetFolder == juce::File() ? Presets::defaultFolder (format) : presetFolder;
        const auto location = Presets::presetLocation (format, command.presetName, folder);

        if (location.exists() && ! command.force)
        {
            report (location.getFullPathName() + ": exists (add --force to replace it)");
            return failure;
        }
    }

    const auto loaded = loadTarget (command);

    if (const auto* error = std::get_if<juce::String> (&loaded))
    {
        report (*error);
        return failure;
    }

    const auto& target = std::get<EqualiserFit::Target> (loaded);

    if (EqualiserFit::errorGrid (target, command.fit).empty())
    {
        report ("the target covers none of " + formatNumber (command.fit.fromHz, 0) + " to " + formatNumber (command.fit.toHz, 0) + " Hz");
        return failure;
    }

    command.fit.start = ProcessorSettings::read (processor);
    const auto fitted = EqualiserFit::fit (target, command.fit);

    // What is reported is what the plug-in holds once the parameters are set.
    ProcessorSettings::apply (processor, fitted.settings);
    const auto result = EqualiserFit::evaluate (ProcessorSettings::read (processor), target, command.fit);

    std::cout << table (result);

    auto failed = false;

    if (command.saveStateFile.isNotEmpty())
    {
        const auto error = OutputFile::write (resolve (command.saveStateFile), command.force,
                                              [&] (const juce::File& file)
                                              { return EqualiserSettings::saveState (processor, file).joinIntoString ("; "); });

        if (error.isNotEmpty())
        {
            report (error);
            failed = true;
        }
    }

    if (command.plotFile.isNotEmpty())
        if (const auto error = writePlot (command, processor, result); error.isNotEmpty())
        {
            report (error);
            failed = true;
        }

    if (command.presetName.isNotEmpty())
    {
        const auto saved =
            EqualiserSettings::savePresets (processor, command.presetName, command.presetFormats, presetFolder, command.force);

        if (! saved.ok())
        {
            report (saved.error);
            failed = true;
        }
        else
        {
            for (const auto& preset : saved.written)
                std::cout << "saved preset " << preset.getFullPathName() << std::endl;
        }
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
