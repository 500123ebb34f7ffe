// tarnova-fit: the five bands fitted to a target response, with the plug-in's own band designs.

#include "FitCommandLine.h"
#include "FitPlot.h"
#include "FitTarget.h"
#include "ProcessorSettings.h"

#include <NumberText.h>
#include <ResponseCurve.h>
#include <ResponseGrid.h>
#include <SettingsFiles.h>

#include <iostream>

namespace
{
// With one decimal the threshold is 0.05: -0.04 becomes 0.0, while -0.06 keeps its sign. Zero
// decimals round to an integer, without a decimal point.
juce::String formatNumber (double value, int decimals)
{
    // A level held a hair below 0 dB reads 0.0, not -0.0.
    if (std::abs (value) < 0.5 * std::pow (10.0, -decimals))
        value = 0.0;

    return decimals == 0 ? juce::String (juce::roundToInt (value)) : NumberText::fixed (value, decimals);
}

// bandsBoostDb is the boost of the bands alone; the level from the result is added here for the
// boost line.
juce::String table (const EqualiserFit::Result& result, const EqualiserFit::Options& options, float bandsBoostDb)
{
    // A band's type number indexes these names, so they must stand in BandType's order.
    const auto types = Parameters::typeChoices();
    juce::String text ("band  type        frequency       Q     gain  switch\n");

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        const auto& b = result.settings[(size_t) band];
        text << juce::String (band + 1).paddedRight (' ', 6) << types[(int) b.type].paddedRight (' ', 10)
             << (formatNumber (b.frequency, 0) + " Hz").paddedLeft (' ', 11) << formatNumber (b.q, 2).paddedLeft (' ', 8)
             << (formatNumber (b.gainDb, 1) + " dB").paddedLeft (' ', 9) << (b.enabled ? "  on" : "  off") << "\n";
    }

    // Only a level exactly equal to a limit is marked, not one that merely prints the same. Should
    // both limits be equal, --max-level is named.
    const auto limit = juce::exactlyEqual (result.levelDb, options.highestLevelDb)  ? ", held at --max-level"
                       : juce::exactlyEqual (result.levelDb, options.lowestLevelDb) ? ", held at --min-level"
                                                                                    : "";
    text << "\nlevel  " << formatNumber (result.levelDb, 1) << " dB (set the track's fader to this" << limit << ")\n"
         << "error  " << formatNumber (result.rmsErrorDb, 2) << " dB RMS, largest " << formatNumber (result.maxErrorDb, 2) << " dB at "
         << formatNumber (result.maxErrorFrequency, 0) << " Hz\n";

    // The whole setting's boost, fader included; the fader level that takes it back is the preamp
    // the APO text is written with.
    const auto boost = (double) bandsBoostDb + result.levelDb;
    text << "boost  " << formatNumber (boost, 1) << " dB at most, bands and fader together";

    // Bands that boost 6 dB with a level of -2 dB give 4 dB, so the hint appears. preampFor gets
    // the bands' 6 dB and not the 4, because the suggested fader position replaces the fitted
    // level instead of adding to it.
    if (boost > 0.0)
        text << " (a fader at " << formatNumber (ResponseGrid::preampFor (bandsBoostDb), 1)
             << " dB keeps the output at or below the input)";

    return text + "\n";
}

// The curve is built from the processor's parameters, so the fitted settings must have been
// applied before this is called.
juce::Image drawPlot (const FitCommand& command, TarnovaAudioProcessor& processor, const EqualiserFit::Result& result)
{
    const ResponseCurve curve (processor.parameters, command.fit.sampleRate);
    return FitPlot::draw (
        result, [&curve] (float frequency) { return curve.levelDbAt (frequency); }, command.shared.plotWidth, command.shared.plotHeight);
}

// Each step can end the run: a bad command line as a usage error, help as success, and a refused
// file, an unreadable target or an unwritten output with an exit code of its own. The fit comes
// only after all checks on its input.
ExitCode run (const juce::StringArray& arguments, Reporter& reporter)
{
    FitCommand command;

    if (const auto error = parseFitCommandLine (arguments, command); error.isNotEmpty())
        return reporter.usage (error);

    if (command.shared.help)
    {
        std::cout << fitUsageText();
        return success;
    }

    TarnovaAudioProcessor processor;

    // Before the fit, so that a refusal costs no time.
    if (const auto stop = SettingsFiles::prepare (processor, command.shared, reporter))
        return *stop;

    const auto loaded = FitTarget::load (command, reporter);

    if (const auto* error = std::get_if<juce::String> (&loaded))
    {
        reporter.report (*error);
        return failure;
    }

    const auto& target = std::get<EqualiserFit::Target> (loaded);

    // With an empty grid there would be no point at which to compare the bands with the target.
    if (EqualiserFit::errorGrid (target, command.fit).empty())
    {
        reporter.report ("the target covers none of " + formatNumber (command.fit.fromHz, 0) + " to " + formatNumber (command.fit.toHz, 0)
                         + " Hz");
        return failure;
    }

    // Read after prepare has had the processor, so the fit starts from whatever the parameters
    // hold by then.
    command.fit.start = ProcessorSettings::read (processor);
    const auto fitted = EqualiserFit::fit (target, command.fit);

    // What is reported is what the plug-in holds once the parameters are set.
    ProcessorSettings::apply (processor, fitted.settings);
    // The level and errors that came with the fit are not printed; they are worked out again from
    // the settings read back.
    const auto result = EqualiserFit::evaluate (ProcessorSettings::read (processor), target, command.fit);

    std::cout << table (result, command.fit, ResponseGrid::largestBoostDb (ResponseCurve (processor.parameters, ResponseGrid::sampleRate)));

    // The table is already printed, so a file that cannot be written does not lose the result. The
    // plot is passed as a function, to be drawn on request.
    const auto written = SettingsFiles::writeOutputs (
        processor, command.shared, [&] { return drawPlot (command, processor, result); }, true, reporter);
    return written ? success : failure;
}
} // namespace

int main (int argc, char* argv[])
{
    return runTool ("tarnova-fit", argc, argv, run);
}
