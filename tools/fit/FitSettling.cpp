#include "FitSettling.h"

#include "FitBudget.h"
#include "LocalRefinement.h"

#include <optional>

namespace EqualiserFit
{
namespace
{
    /** Where a setting stands: by its cost alone, or, given a budget of cost, first whether it keeps
        within the budget and then by its total gain.
    */
    struct Standing
    {
        double cost, gain;

        static Standing of (const Problem& problem, double cost, const Settings& settings)
        {
            return { cost, totalGain (settings, problem.level()) };
        }

        bool isBetterThan (const Standing& other, std::optional<double> budget) const
        {
            if (! budget.has_value())
                return cost < other.cost;

            const auto within = cost <= *budget, otherWithin = other.cost <= *budget;

            if (within && otherWithin)
                return gain < other.gain || (juce::exactlyEqual (gain, other.gain) && cost < other.cost);

            return within != otherWithin ? within : cost < other.cost;
        }
    };

    /** Settles the rounded values: each band in turn takes the best of its neighbours a step or two
        away in any of its values at once, while that lowers the error. Moving the values together
        follows the valleys where frequency, Q and gain trade against each other.
    */
    Settings polishSteps (Problem& problem, Settings settings, const std::vector<int>& freeBands, std::optional<double> budget)
    {
        auto current = Standing::of (problem, problem.totalCost (settings), settings);
        const auto topGain = (float) highestGain (problem.options), bottomGain = (float) lowestGain (problem.options);
        const auto bands = enabledOf (settings, freeBands);

        for (int pass = 0; pass < Budget::settlingPasses; ++pass)
        {
            auto improved = false;

            for (const auto band : bands)
            {
                problem.setBackground (settings, { band });
                const Scales scales (band);
                const auto original = settings[(size_t) band];
                const auto gainSteps = usesGain (original.type) ? 1 : 0;
                auto best = original;

                for (const auto span : { 1, 2 })
                {
                    for (int df = -span; df <= span; df += span)
                        for (int dq = -span; dq <= span; dq += span)
                            for (int dg = -gainSteps * span; dg <= gainSteps * span; dg += span)
                            {
                                if (df == 0 && dq == 0 && dg == 0)
                                    continue;

                                auto trial = settings;
                                auto& b = trial[(size_t) band];
                                b.frequency =
                                    scales.frequency.snapToLegalValue (original.frequency + (float) df * scales.frequency.interval);
                                b.q = scales.q.snapToLegalValue (original.q + (float) dq * scales.q.interval);
                                b.gainDb = scales.gain.snapToLegalValue (original.gainDb + (float) dg * scales.gain.interval);

                                if ((b.gainDb > topGain && dg > 0) || (b.gainDb < bottomGain && dg < 0))
                                    continue;

                                if (! problem.options.allowOpposed && opposedAmong (trial, freeBands))
                                    continue;

                                const auto standing = Standing::of (problem, problem.cost (trial, { band }), trial);

                                if (standing.isBetterThan (current, budget))
                                {
                                    current = standing;
                                    best = b;
                                }
                            }
                }

                if (! (best == original))
                {
                    settings[(size_t) band] = best;
                    improved = true;
                }
            }

            if (! improved)
                break;
        }

        return settings;
    }

    /** Of each pair of bands that oppose by the rule, the weaker free one brought back to the rule's
        limit: a step the local optimiser, which only pays for such pairs, may leave undone.
    */
    Settings withoutOpposedPairs (Settings settings, const std::vector<int>& freeBands)
    {
        const auto isFree = [&] (size_t band) { return std::find (freeBands.begin(), freeBands.end(), (int) band) != freeBands.end(); };

        for (size_t i = 0; i < settings.size(); ++i)
        {
            for (size_t j = i + 1; j < settings.size(); ++j)
            {
                if (opposedExcess (settings[i], settings[j]) <= 0.0 || ! (isFree (i) || isFree (j)))
                    continue;

                const auto weaker = ! isFree (j) || (isFree (i) && std::abs (settings[i].gainDb) <= std::abs (settings[j].gainDb)) ? i : j;
                auto& gain = settings[weaker].gainDb;
                // Lowering a gain never makes another pair oppose.
                gain = gain < 0.0f ? -(float) opposedGainDb : (float) opposedGainDb;
            }
        }

        return settings;
    }

    /** Bands that do not help are switched off. */
    Settings dropUselessBands (Problem& problem, Settings settings, const std::vector<int>& freeBands, std::optional<double> budget)
    {
        auto current = Standing::of (problem, problem.totalCost (settings), settings);

        for (const auto band : enabledOf (settings, freeBands))
        {
            auto trial = settings;
            trial[(size_t) band].enabled = false;
            const auto standing = Standing::of (problem, problem.totalCost (trial), trial);

            if (! current.isBetterThan (standing, budget))
            {
                settings = trial;
                current = standing;
            }
        }

        return settings;
    }

} // namespace

Settings settle (Problem& problem, const Settings& settings, const std::vector<int>& freeBands, std::optional<double> budget)
{
    auto rounded = roundToSteps (settings);
    const auto gainStep = Parameters::gainRange().interval;

    for (const auto band : freeBands)
    {
        auto& gain = rounded[(size_t) band].gainDb;

        if (! usesGain (rounded[(size_t) band].type))
            gain = 0.0f;

        // A limit between two steps: the step inside it.
        while (gain > highestGain (problem.options) && gain - gainStep >= Parameters::gainRange().start)
            gain = Parameters::gainRange().snapToLegalValue (gain - gainStep);

        while (gain < lowestGain (problem.options) && gain + gainStep <= Parameters::gainRange().end)
            gain = Parameters::gainRange().snapToLegalValue (gain + gainStep);
    }

    if (! problem.options.allowOpposed)
        rounded = withoutOpposedPairs (rounded, freeBands);

    return dropUselessBands (problem, polishSteps (problem, rounded, freeBands, budget), freeBands, budget);
}

double allowedError (double bestErrorDb)
{
    return std::max (bestErrorDb * (1.0 + Budget::lighterErrorRatio), bestErrorDb + Budget::lighterErrorDb);
}

Settings lightestShelves (Problem& problem, const Settings& settings)
{
    problem.totalCost (settings);
    return lightestEquivalent ({ settings, problem.level() }, problem.options).settings;
}

Settings lightestOf (Problem& problem, std::vector<Settings> candidates, const std::vector<int>& freeBands)
{
    struct Found
    {
        double error, gain, rulePenalty;
    };

    std::vector<Found> standings;

    // Each by the gain of its lightest form; the form itself is taken last, since a shelf of the other
    // kind may pay for nearing a band the rule keeps apart, which the cost's penalty fades in before.
    // The level is that of the settings the problem evaluated last.
    const auto lightestGainOfEvaluated = [&problem] (const Settings& settings)
    {
        const auto equivalent = lightestEquivalent ({ settings, problem.level() }, problem.options);
        return totalGain (equivalent.settings, equivalent.levelDb);
    };

    for (const auto& candidate : candidates)
    {
        problem.totalCost (candidate);
        standings.push_back ({ std::sqrt (problem.meanSquare()), lightestGainOfEvaluated (candidate), problem.rulePenalty() });
    }

    const auto keepsToRules = [&] (const Found& s)
    { return s.rulePenalty <= standings.front().rulePenalty + Budget::candidateRulePenalty; };
    auto bestError = std::numeric_limits<double>::max();

    for (const auto& standing : standings)
        if (keepsToRules (standing))
            bestError = std::min (bestError, standing.error);

    const auto allowed = allowedError (bestError);
    size_t chosen = 0;

    for (size_t i = 1; i < standings.size(); ++i)
    {
        const auto& s = standings[i];
        const auto& c = standings[chosen];
        const auto lighter = s.gain < c.gain || (juce::exactlyEqual (s.gain, c.gain) && s.error < c.error);

        if (keepsToRules (s) && s.error <= allowed && (c.error > allowed || lighter))
            chosen = i;
    }

    // Lighter still, near the chosen: the penalties it pays stay as they are, and the error may grow to
    // what is allowed.
    const auto& best = candidates[chosen];
    const auto bestGain = standings[chosen].gain;
    const auto bestCost = problem.totalCost (best);
    const auto error = std::sqrt (problem.meanSquare());
    const auto budget = bestCost + std::max (0.0, allowed * allowed - error * error);

    auto light = best;
    lighten (problem, light, enabledOf (light, freeBands), budget, Budget::lightenEvaluations);
    light = settle (problem, light, freeBands, budget);

    const auto lightCost = problem.totalCost (light);
    const auto within = lightCost <= budget && problem.meanSquare() <= allowed * allowed;
    const auto lighter =
        within && lightestGainOfEvaluated (light) < bestGain && (problem.options.allowOpposed || ! opposedAmong (light, freeBands));
    return lightestShelves (problem, lighter ? light : best);
}
} // namespace EqualiserFit
