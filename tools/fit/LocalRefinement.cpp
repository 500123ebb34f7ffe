/*
 * Moves some bands of a setting to a better nearby point while their types stay fixed. The bands
 * are flattened into one vector on the optimiser's scales, and each vector the optimiser tries is
 * written back into a trial setting to be costed. Refining lowers the cost itself; lightening
 * lowers the total gain under a limit on that cost. Both turn the precise designs on and set the
 * background before searching, let the callbacks keep the best point in a local context, and turn
 * the precise designs off again at the end.
 */
#include "LocalRefinement.h"

#include "BoundedQuasiNewton.h"
#include "FitBudget.h"

#include <nlopt.hpp>

namespace EqualiserFit
{
namespace
{
    /** The bands' values on the optimiser's 0..1 scales with their bounds, and where each band's
        gain stands among them (-1 for a band without gain).
    */
    struct Variables
    {
        std::vector<double> x, lower, upper;
        std::vector<int> gainIndex;
    };

    // Each band gives its frequency, its Q and, if its type uses gain, its gain, in that order,
    // which setFromValues relies on. Three bands with, without and with gain make 8 values and the
    // gain indices 2, -1 and 7.
    Variables variablesOf (const Problem& problem, const Settings& settings, const std::vector<int>& bands)
    {
        Variables v;

        for (const auto band : bands)
        {
            const Scales scales (band);
            const auto& b = settings[(size_t) band];
            v.x.push_back (scales.uOfFrequency (b.frequency));
            v.x.push_back (scales.uOfQ (b.q));
            v.lower.insert (v.lower.end(), { 0.0, 0.0 });
            v.upper.insert (v.upper.end(), { 1.0, 1.0 });
            v.gainIndex.push_back (-1);

            if (usesGain (b.type))
            {
                v.gainIndex.back() = (int) v.x.size();
                v.x.push_back (scales.uOfGain (b.gainDb));
                // The gain's bounds come from the options and are then put on the band's scale, so
                // they need not be 0 and 1 like those of frequency and Q.
                v.lower.push_back (scales.uOfGain ((float) lowestGain (problem.options)));
                v.upper.push_back (scales.uOfGain ((float) highestGain (problem.options)));
            }
        }

        // NLopt refuses a start outside the bounds, and run() would swallow that exception, so no
        // step would be taken at all.
        for (size_t i = 0; i < v.x.size(); ++i)
            v.x[i] = juce::jlimit (v.lower[i], v.upper[i], v.x[i]);

        return v;
    }

    // The inverse of variablesOf. The types must be the same as they were there, since usesGain
    // decides how many values each band takes; a band without gain keeps the gain it has.
    void setFromValues (Settings& settings, const std::vector<int>& bands, const std::vector<double>& values)
    {
        size_t i = 0;

        for (const auto band : bands)
        {
            const Scales scales (band);
            auto& b = settings[(size_t) band];
            b.frequency = scales.frequencyAt (values[i++]);
            b.q = scales.qAt (values[i++]);

            if (usesGain (b.type))
                b.gainDb = scales.gainAt (values[i++]);
        }
    }

    // Sequential quadratic programming on the differenced gradient: it converges in far fewer
    // evaluations than a derivative-free method, and as tightly as the precise designs allow; each of
    // its steps solves the bounds exactly, at a cost of its own beside the evaluation.
    nlopt::opt slsqp (const Variables& variables, int maxEvaluations)
    {
        nlopt::opt optimiser (nlopt::LD_SLSQP, (unsigned) variables.x.size());
        optimiser.set_lower_bounds (variables.lower);
        optimiser.set_upper_bounds (variables.upper);
        // All variables share 0..1 scales, so one absolute tolerance suits frequency, Q and gain
        // alike.
        optimiser.set_xtol_abs (Budget::stepTolerance);
        optimiser.set_ftol_rel (Budget::relativeCostTolerance);
        optimiser.set_maxeval (maxEvaluations);
        optimiser.set_initial_step (Budget::initialStep);
        return optimiser;
    }

    // The minimum NLopt reports is dropped, because the objective's context has already kept the
    // best point.
    void run (nlopt::opt& optimiser, std::vector<double>& x)
    {
        double value = 0.0;

        try
        {
            optimiser.optimize (x, value);
        }
        catch (const std::exception&)
        {
            // A round-off stop still leaves the best point seen, which is all the callers use.
        }
    }
} // namespace

// The search runs on the precise designs, but the final cost is computed afresh with them off, so
// it can differ from the best value the search saw.
double refine (Problem& problem, Settings& settings, const std::vector<int>& bands, int maxEvaluations, double costToBeat)
{
    // Without a cost to beat the limit stays at the largest double, which no error exceeds, so the
    // trial is never given up.
    const auto giveUpAbove =
        costToBeat < std::numeric_limits<double>::max() ? costToBeat * Budget::trialGiveUpRatio : std::numeric_limits<double>::max();
    auto gaveUp = false;
    problem.precise = true;
    problem.setBackground (settings, bands);

    auto variables = variablesOf (problem, settings, bands);

    struct Context
    {
        // The trial and the best settings both start as copies of the caller's, so bands outside
        // the list keep their values.
        Problem& problem;
        Settings trial;
        const std::vector<int>& bands;
        const std::vector<double>& upper;
        double best = std::numeric_limits<double>::max();
        Settings bestSettings;
        // The lowest error seen, without the penalties, which a few steps more may pay off.
        double lowestError = std::numeric_limits<double>::max();
    } context { problem, settings, bands, variables.upper, std::numeric_limits<double>::max(), settings };

    // It captures nothing and reaches its state through the data pointer, so that NLopt can call
    // it as a plain function. An empty gradient means that only the cost is wanted.
    const auto objective = [] (const std::vector<double>& values, std::vector<double>& gradient, void* data) -> double
    {
        auto& c = *static_cast<Context*> (data);
        setFromValues (c.trial, c.bands, values);

        const auto value =
            gradient.empty() ? c.problem.cost (c.trial, c.bands) : c.problem.costAndGradient (c.trial, c.bands, values, c.upper, gradient);

        // The strict comparison keeps the earlier of two equal points and never accepts a cost
        // that is not a number.
        if (value < c.best)
        {
            c.best = value;
            c.bestSettings = c.trial;
        }

        // meanSquare() is given no point, so it has to be read after the cost call for this one.
        c.lowestError = std::min (c.lowestError, c.problem.meanSquare());
        return value;
    };

    // Only this branch can set gaveUp; with more evaluations than this, costToBeat has no effect.
    if (maxEvaluations <= Budget::quasiNewtonEvaluations)
    {
        std::vector<double> withoutGradient;
        // A null gradient pointer becomes the empty vector the objective understands, so one
        // objective serves both searches. The last callback stores its verdict in gaveUp as it
        // hands it over, for the code after the search.
        minimiseWithinBounds ([&] (const std::vector<double>& values, std::vector<double>* gradient)
                              { return objective (values, gradient != nullptr ? *gradient : withoutGradient, &context); },
                              variables.x, variables.lower, variables.upper,
                              { maxEvaluations, Budget::stepTolerance, Budget::relativeCostTolerance, Budget::initialStep,
                                Budget::trialCheckEvaluations, [&] { return gaveUp = context.lowestError > giveUpAbove; } });
    }
    else
    {
        auto optimiser = slsqp (variables, maxEvaluations);
        optimiser.set_min_objective (+objective, &context);
        run (optimiser, variables.x);
    }

    // The error that counts is that of the sections played.
    problem.precise = false;

    // If no evaluation gave a usable cost, the settings stay as they came.
    if (! gaveUp && context.best < std::numeric_limits<double>::max())
        settings = context.bestSettings;

    // Done after a trial given up as well, with the settings as they now stand, so the background
    // no longer rests on the precise designs.
    problem.setBackground (settings, bands);

    if (gaveUp)
        return std::numeric_limits<double>::max();

    return problem.cost (settings, bands);
}

// The cost is an inequality constraint, not part of the objective. The search may pass through
// points over the budget, but these are never kept.
void lighten (Problem& problem, Settings& settings, const std::vector<int>& bands, double costBudget, int maxEvaluations)
{
    problem.precise = true;
    problem.setBackground (settings, bands);

    auto variables = variablesOf (problem, settings, bands);

    // Both callbacks ask for the same point in turn: the cost, its gradient and the level's are
    // computed once per point.
    struct Context
    {
        Problem& problem;
        Settings trial;
        const std::vector<int>& bands;
        const std::vector<int>& gainIndex;
        const std::vector<double>& upper;
        double budget;
        // The empty vector equals no real point, so the first call of evaluate() computes.
        std::vector<double> at, costGradient, levelGradient;
        double cost = 0.0, level = 0.0;
        double best = std::numeric_limits<double>::max();
        Settings bestSettings;

        void evaluate (const std::vector<double>& values)
        {
            if (values == at)
                return;

            at = values;
            setFromValues (trial, bands, values);

            costGradient.resize (values.size());
            levelGradient.resize (values.size());
            cost = problem.costAndGradient (trial, bands, values, upper, costGradient, &levelGradient);
            level = problem.level();
        }

        // The total gain, with the corners of the absolute values rounded off for the optimiser.
        double gainAndGradient (std::vector<double>& gradient) const
        {
            // With a rounding of 3, a gain of 4 dB would count as 5 with slope 0.8; at 0 the slope
            // is 0, where a plain absolute value has a corner.
            const auto smoothAbs = [] (double v) { return std::sqrt (v * v + Budget::gainRounding * Budget::gainRounding); };
            const auto slope = [] (double v) { return v / std::sqrt (v * v + Budget::gainRounding * Budget::gainRounding); };
            auto total = smoothAbs (level);

            // The level moves with every variable, so its share goes in first by assignment; the
            // gains are then added on top.
            for (size_t k = 0; k < gradient.size(); ++k)
                gradient[k] = slope (level) * levelGradient[k];

            for (size_t j = 0; j < bands.size(); ++j)
            {
                if (gainIndex[j] < 0)
                    continue;

                const auto& b = trial[(size_t) bands[j]];
                const Scales scales (bands[j]);
                total += smoothAbs (b.gainDb);

                // The slope is per dB but the variable runs from 0 to 1, so it is multiplied by
                // the scale's width: on a scale of -12 to 12 dB, 0.5 becomes 12.
                if (! gradient.empty())
                    gradient[(size_t) gainIndex[j]] += slope (b.gainDb) * (scales.gain.end - scales.gain.start);
            }

            return total;
        }
    } context { problem,
                settings,
                bands,
                variables.gainIndex,
                variables.upper,
                costBudget,
                {},
                {},
                {},
                0.0,
                0.0,
                std::numeric_limits<double>::max(),
                settings };

    const auto objective = [] (const std::vector<double>& values, std::vector<double>& gradient, void* data) -> double
    {
        auto& c = *static_cast<Context*> (data);
        c.evaluate (values);
        std::vector<double> ignored (values.size());
        const auto total = c.gainAndGradient (gradient.empty() ? ignored : gradient);

        // The lightest point seen within the budget is kept, whatever the optimiser ends on.
        if (c.cost <= c.budget && total < c.best)
        {
            c.best = total;
            c.bestSettings = c.trial;
        }

        return total;
    };

    // NLopt takes a constraint as met at or below 0: a cost of 5 on a budget of 4 gives 1, a
    // breach. The budget is constant, so the gradient is the cost's own.
    const auto withinBudget = [] (const std::vector<double>& values, std::vector<double>& gradient, void* data) -> double
    {
        auto& c = *static_cast<Context*> (data);
        c.evaluate (values);

        // Copied rather than moved, since evaluate() may skip its work on the next call and leave
        // this gradient to be used again.
        if (! gradient.empty())
            gradient = c.costGradient;

        return c.cost - c.budget;
    };

    auto optimiser = slsqp (variables, maxEvaluations);
    optimiser.set_min_objective (+objective, &context);
    optimiser.add_inequality_constraint (+withinBudget, &context, 0.0);
    run (optimiser, variables.x);

    if (context.best < std::numeric_limits<double>::max())
        settings = context.bestSettings;

    problem.precise = false;
}
} // namespace EqualiserFit
