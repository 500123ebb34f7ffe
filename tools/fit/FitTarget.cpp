#include "FitTarget.h"

#include "CurveFile.h"
#include "SpectrumMatch.h"
#include "TargetSmoothing.h"

#include <NumberText.h>

namespace FitTarget
{
namespace
{
    // A curve whose level is further from 0 dB than a fader goes is most likely a measurement.
    constexpr auto largestPlainLevelDb = 30.0;

    std::variant<EqualiserFit::Target, juce::String> readCurve (const FitCommand& command, const juce::String& path, Reporter& reporter)
    {
        const auto read =
            CurveFile::read (inputFromArgument (path), command.column, { command.fit.fromHz, command.fit.toHz, command.fit.sampleRate });

        if (read.error.isNotEmpty())
            return read.error;

        reporter.report (read.remarks);
        return read.curve;
    }

    // Its shape alone: a measurement in SPL and the same moved to 0 dB are one target. They differ
    // in the last bits still, and the fit's search can take another path for a difference that
    // small, so the levels are rounded to a step far below what a measurement resolves or the fit
    // reports (0.01 dB), and are then the same.
    EqualiserFit::Target withoutLevel (EqualiserFit::Target curve, const EqualiserFit::Options& options)
    {
        constexpr auto stepsPerDb = 4096.0;
        const auto level = averageLevelDb (curve, options);

        for (auto& value : curve.levelsDb)
            value = std::round ((value - level) * stepsPerDb) / stepsPerDb;

        return curve;
    }

    // Goal minus measurement where both have values; flat goal when none is given.
    std::variant<EqualiserFit::Target, juce::String> correctionTarget (const FitCommand& command, Reporter& reporter)
    {
        const auto measuredRead = readCurve (command, command.measuredFile, reporter);

        if (const auto* error = std::get_if<juce::String> (&measuredRead))
            return *error;

        const auto measured = withoutLevel (std::get<EqualiserFit::Target> (measuredRead), command.fit);

        if (command.goalFile.isEmpty())
        {
            auto target = measured;

            for (auto& level : target.levelsDb)
                level = -level;

            return target;
        }

        const auto goalRead = readCurve (command, command.goalFile, reporter);

        if (const auto* error = std::get_if<juce::String> (&goalRead))
            return *error;

        const auto goal = withoutLevel (std::get<EqualiserFit::Target> (goalRead), command.fit);
        EqualiserFit::Target target;
        const auto from = std::max (measured.frequencies.front(), goal.frequencies.front());
        const auto to = std::min (measured.frequencies.back(), goal.frequencies.back());

        // Every frequency either file gives, within both.
        std::vector<double> frequencies;
        std::merge (measured.frequencies.begin(), measured.frequencies.end(), goal.frequencies.begin(), goal.frequencies.end(),
                    std::back_inserter (frequencies));
        frequencies.erase (std::unique (frequencies.begin(), frequencies.end()), frequencies.end());

        for (const auto frequency : frequencies)
        {
            if (frequency < from || frequency > to)
                continue;

            target.frequencies.push_back (frequency);
            target.levelsDb.push_back (EqualiserFit::levelAt (goal, frequency) - EqualiserFit::levelAt (measured, frequency));
        }

        if (target.frequencies.size() < 2)
            return "the measurement and the goal share no frequency range";

        return target;
    }

    std::variant<EqualiserFit::Target, juce::String> unsmoothed (const FitCommand& command, Reporter& reporter)
    {
        if (command.measuredFile.isNotEmpty())
            return correctionTarget (command, reporter);

        auto curve = readCurve (command, command.curveFile, reporter);

        if (const auto* target = std::get_if<EqualiserFit::Target> (&curve))
        {
            if (const auto level = averageLevelDb (*target, command.fit); std::abs (level) > largestPlainLevelDb)
                reporter.report ("warning: " + inputFromArgument (command.curveFile).getFullPathName() + ": its average level is "
                                 + NumberText::fixed (level, 1)
                                 + " dB, which the fit follows as written (--measured takes a measurement's level out)");
        }

        return curve;
    }
} // namespace

double averageLevelDb (const EqualiserFit::Target& target, const EqualiserFit::Options& options)
{
    const auto grid = EqualiserFit::errorGrid (target, options);
    auto sum = 0.0;

    for (const auto frequency : grid)
        sum += EqualiserFit::levelAt (target, frequency);

    return grid.empty() ? 0.0 : sum / (double) grid.size();
}

std::variant<EqualiserFit::Target, juce::String> load (const FitCommand& command, Reporter& reporter)
{
    // The recordings' spectra are smoothed as they are compared, before their ratio is taken.
    if (command.referenceFile.isNotEmpty())
    {
        const auto outcome =
            SpectrumMatch::match (fileFromArgument (command.referenceFile), fileFromArgument (command.sourceFile),
                                  { command.smoothingOctaves.value_or (SpectrumMatch::Options {}.smoothingOctaves), command.limitDb });

        if (outcome.error.isNotEmpty())
            return outcome.error;

        return outcome.target;
    }

    auto target = unsmoothed (command, reporter);

    if (auto* curve = std::get_if<EqualiserFit::Target> (&target); curve != nullptr && command.smoothingOctaves.has_value())
        *curve = TargetSmoothing::smooth (*curve, *command.smoothingOctaves);

    return target;
}
} // namespace FitTarget
