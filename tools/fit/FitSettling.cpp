#include "FitSettling.h"

#include "FitBudget.h"

namespace EqualiserFit
{
namespace
{
    /** Settles the rounded values: each band in turn takes the best of its neighbours a step or two
        away in any of its values at once, while that lowers the error. Moving the values together
        follows the valleys where frequency, Q and gain trade against each other.
    */
    Settings polishSteps (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);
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

                                const auto cost = problem.cost (trial, { band });

                                if (cost < current)
                                {
                                    current = cost;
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

    /** Bands that do not help are switched off. */
    Settings dropUselessBands (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);

        for (const auto band : enabledOf (settings, freeBands))
        {
            auto trial = settings;
            trial[(size_t) band].enabled = false;
            const auto cost = problem.totalCost (trial);

            if (cost <= current)
            {
                settings = trial;
                current = cost;
            }
        }

        return settings;
    }

} // namespace

Settings settle (Problem& problem, const Settings& settings, const std::vector<int>& freeBands)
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

    return dropUselessBands (problem, polishSteps (problem, rounded, freeBands), freeBands);
}
} // namespace EqualiserFit
