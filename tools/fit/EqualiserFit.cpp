#include "EqualiserFit.h"

#include "FitBudget.h"
#include "FitProblem.h"
#include "FitSearch.h"
#include "FitSettling.h"
#include "LocalRefinement.h"

#include <atomic>
#include <future>
#include <tuple>

namespace EqualiserFit
{
namespace
{
    // The bands kept as the options start them; every other band off until the search places it.
    Settings keptBandsOnly (const Options& options)
    {
        auto settings = options.start;

        for (int band = 0; band < Parameters::numBands; ++band)
            if (options.roles[(size_t) band] != BandRole::keep)
                settings[(size_t) band].enabled = false;

        return settings;
    }

    /** The least RMS error any setting could have whose curve, fader included, keeps to a boost limit:
        that of the target above it, where its level counts.
    */
    double errorAboveBoostLimit (const Problem& problem, double limitDb)
    {
        // A target whose level is free can be followed below any limit.
        if (problem.options.levelFree)
            return 0.0;

        auto sum = 0.0;

        for (const auto level : problem.targetDb)
            sum += juce::square (std::max (0.0, level - limitDb));

        return std::sqrt (sum / (double) problem.targetDb.size());
    }
} // namespace

double levelAt (const Target& target, double frequency)
{
    const auto& f = target.frequencies;
    const auto upper = std::upper_bound (f.begin(), f.end(), frequency);

    if (upper == f.begin())
        return target.levelsDb.front();

    if (upper == f.end())
        return target.levelsDb.back();

    const auto i = (size_t) (upper - f.begin());
    const auto position = std::log (frequency / f[i - 1]) / std::log (f[i] / f[i - 1]);
    return target.levelsDb[i - 1] + position * (target.levelsDb[i] - target.levelsDb[i - 1]);
}

std::vector<double> errorGrid (const Target& target, const Options& options)
{
    if (target.frequencies.size() < 2)
        return {};

    const auto from = std::max (options.fromHz, target.frequencies.front());
    const auto to = std::min (options.toHz, target.frequencies.back());

    if (! (to > from))
        return {};

    return logGrid (from, to, options.pointsPerOctave);
}

Settings roundToSteps (const Settings& settings)
{
    auto rounded = settings;

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        auto& b = rounded[(size_t) band];
        b.type = static_cast<BandType> (juce::jlimit (0, (int) numBandTypes - 1, (int) b.type));
        b.frequency = Parameters::frequencyRange (band).snapToLegalValue (b.frequency);
        b.q = Parameters::qRange().snapToLegalValue (b.q);
        b.gainDb = Parameters::gainRange().snapToLegalValue (b.gainDb);
    }

    return rounded;
}

Result evaluate (const Settings& settings, const Target& target, const Options& options)
{
    Result result;
    result.settings = settings;
    result.gridFrequencies = errorGrid (target, options);

    const auto terms = termsFor (result.gridFrequencies, options.sampleRate);
    std::vector<double> response (terms.size(), 0.0);

    addPlayedLevels (settings, terms, options.sampleRate, response);

    for (const auto frequency : result.gridFrequencies)
        result.targetDb.push_back (levelAt (target, frequency));

    const auto n = (double) response.size();
    std::vector<double> difference (response.size());

    for (size_t i = 0; i < response.size(); ++i)
        difference[i] = result.targetDb[i] - response[i];

    const auto ceiling = levelCeiling (options, std::isfinite (options.maxBoostDb) ? bandsPeakDb (settings, options) : 0.0);
    const auto level = difference.empty() ? 0.0 : levelOf (difference, options, ceiling);
    result.levelDb = level;

    if (options.levelFree && ! difference.empty())
    {
        const auto moved = level - std::accumulate (difference.begin(), difference.end(), 0.0) / n;

        for (auto& value : result.targetDb)
            value += moved;
    }

    result.maxErrorFrequency = result.gridFrequencies.empty() ? 0.0 : result.gridFrequencies.front();
    auto sum = 0.0;

    for (size_t i = 0; i < response.size(); ++i)
    {
        result.fittedDb.push_back (response[i] + level);
        const auto error = result.fittedDb[i] - result.targetDb[i];
        sum += error * error;

        if (std::abs (error) > std::abs (result.maxErrorDb))
        {
            result.maxErrorDb = error;
            result.maxErrorFrequency = result.gridFrequencies[i];
        }
    }

    result.rmsErrorDb = std::sqrt (sum / n);
    return result;
}

Result fit (const Target& target, const Options& options)
{
    Problem problem (target, options);
    jassert (! problem.grid.empty());

    const auto freeBands = bandsWithRole (options, BandRole::fit);

    // The types once more on the full grid, then the values onto the parameters' steps.
    const auto settled = [&freeBands] (Problem& on, const Settings& found)
    { return settle (on, exchangeTypes (on, found, freeBands), freeBands); };

    std::vector<Settings> candidates { settled (problem, search (target, options, keptBandsOnly (options), freeBands)) };
    problem.totalCost (candidates.front());
    const auto reach = allowedError (std::sqrt (problem.meanSquare()));
    // In its lightest form, which may keep to a limit the other does not.
    const auto best = lightestEquivalent ({ candidates.front(), problem.level() }, options);
    const auto bestPeak = bandsPeakDb (best.settings, options);

    // The best found under each lower boost limit too: settings with less gain that the search for
    // the least error passes by. Not where the best keeps to the limit already, nor where the target
    // stands so far above the limit that no setting kept to it comes within reach of the best.
    std::vector<Options> limited;

    for (const auto cap : Budget::boostLimits)
    {
        const auto keepsToIt = std::max (0.0, bestPeak) + best.levelDb <= cap
                               && std::all_of (freeBands.begin(), freeBands.end(),
                                               [&] (int band)
                                               {
                                                   const auto& b = best.settings[(size_t) band];
                                                   return ! (b.enabled && usesGain (b.type)) || b.gainDb <= cap;
                                               });

        if (cap < options.maxBoostDb && ! keepsToIt && errorAboveBoostLimit (problem, cap) <= reach)
        {
            limited.push_back (options);
            limited.back().maxBoostDb = cap;
        }
    }

    // Each limit on a thread of its own, its results kept by index, so that nothing depends on timing.
    std::vector<Settings> underLimits (limited.size());
    std::atomic<size_t> next { 0 };

    const auto searchLimits = [&]
    {
        for (auto i = next++; i < limited.size(); i = next++)
        {
            Problem on (target, limited[i]);
            underLimits[i] = settled (on, searchUnderLimit (target, limited[i], keptBandsOnly (options), best.settings, freeBands));
        }
    };

    auto other = std::async (std::launch::async, searchLimits);
    searchLimits();
    other.get();
    candidates.insert (candidates.end(), underLimits.begin(), underLimits.end());

    return evaluate (lightestOf (problem, candidates, freeBands), target, options);
}

Result refineFrom (const Settings& start, const Target& target, const Options& options)
{
    Problem problem (target, options);
    const auto freeBands = bandsWithRole (options, BandRole::fit);
    auto settings = start;
    refine (problem, settings, enabledOf (settings, freeBands), Budget::refineFromEvaluations);
    return evaluate (lightestOf (problem, { settle (problem, settings, freeBands) }, freeBands), target, options);
}

SettingsWithLevel lightestEquivalent (const SettingsWithLevel& given, const Options& options)
{
    if (! (options.allows (BandType::LowShelf) && options.allows (BandType::HighShelf)))
        return given;

    const auto freeBands = bandsWithRole (options, BandRole::fit);
    std::vector<size_t> shelves;

    for (const auto band : freeBands)
        if (const auto& b = given.settings[(size_t) band]; b.enabled && (b.type == BandType::LowShelf || b.type == BandType::HighShelf))
            shelves.push_back ((size_t) band);

    if (shelves.empty())
        return given;

    // The played sections of the two kinds differ in their last bits, at low frequencies and high Q by
    // hundredths of a dB: a choice counts only where the whole setting, fader included, plays the same.
    const auto terms = termsFor (boostGrid (options), options.sampleRate);
    const auto playedLevels = [&] (const SettingsWithLevel& s)
    {
        std::vector<double> levels (terms.size(), s.levelDb);
        addPlayedLevels (s.settings, terms, options.sampleRate, levels);
        return levels;
    };
    const auto givenLevels = playedLevels (given);
    const auto peak = *std::max_element (givenLevels.begin(), givenLevels.end()) - given.levelDb;

    struct Choice
    {
        double gain;
        unsigned choice;
        SettingsWithLevel flipped;
    };

    std::vector<Choice> lighter;
    const auto givenGain = totalGain (given.settings, given.levelDb);

    // Every choice of kinds: at most five shelves.
    for (unsigned choice = 1; choice < (1u << shelves.size()); ++choice)
    {
        auto trial = given.settings;
        auto shift = 0.0;
        auto usable = true;

        for (size_t i = 0; i < shelves.size(); ++i)
        {
            if ((choice & (1u << i)) == 0)
                continue;

            auto& b = trial[shelves[i]];
            shift += (double) b.gainDb;
            b.type = b.type == BandType::LowShelf ? BandType::HighShelf : BandType::LowShelf;
            b.gainDb = -b.gainDb;
            usable = usable && b.gainDb >= (float) lowestGain (options) && b.gainDb <= (float) highestGain (options);
        }

        // The bands' curve moves down by the shift and the fader up by it.
        const auto level = given.levelDb + shift;
        usable = usable && level >= options.lowestLevelDb - Budget::levelToleranceDb
                 && level <= levelCeiling (options, peak - shift) + Budget::levelToleranceDb
                 && (options.allowOpposed || ! opposedAmong (trial, freeBands));

        if (const auto gain = totalGain (trial, level); usable && gain < givenGain - Budget::levelToleranceDb)
            lighter.push_back ({ gain, choice, { trial, level } });
    }

    // The lightest first; of equal gains, in a fixed order.
    std::sort (lighter.begin(), lighter.end(),
               [] (const Choice& a, const Choice& b) { return std::tie (a.gain, a.choice) < std::tie (b.gain, b.choice); });

    for (const auto& candidate : lighter)
    {
        const auto levels = playedLevels (candidate.flipped);
        auto same = true;

        for (size_t i = 0; i < levels.size() && same; ++i)
            same = std::abs (levels[i] - givenLevels[i]) <= Budget::equivalentLevelDb;

        if (same)
            return candidate.flipped;
    }

    return given;
}
} // namespace EqualiserFit
