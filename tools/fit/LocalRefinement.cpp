#include "LocalRefinement.h"

#include "FitBudget.h"

#include <nlopt.hpp>

namespace EqualiserFit
{
double refine (Problem& problem, Settings& settings, const std::vector<int>& bands, int maxEvaluations)
{
    problem.precise = true;
    problem.setBackground (settings, bands);

    std::vector<double> x, lower, upper;

    for (const auto band : bands)
    {
        const Scales scales (band);
        const auto& b = settings[(size_t) band];
        x.push_back (scales.uOfFrequency (b.frequency));
        x.push_back (scales.uOfQ (b.q));
        lower.insert (lower.end(), { 0.0, 0.0 });
        upper.insert (upper.end(), { 1.0, 1.0 });

        if (usesGain (b.type))
        {
            const auto bottom = scales.uOfGain ((float) lowestGain (problem.options));
            const auto top = scales.uOfGain ((float) highestGain (problem.options));
            x.push_back (scales.uOfGain (b.gainDb));
            lower.push_back (bottom);
            upper.push_back (top);
        }
    }

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = juce::jlimit (lower[i], upper[i], x[i]);

    struct Context
    {
        Problem& problem;
        Settings trial;
        const std::vector<int>& bands;
        const std::vector<double>& upper;
        double best = std::numeric_limits<double>::max();
        Settings bestSettings;
    } context { problem, settings, bands, upper, std::numeric_limits<double>::max(), settings };

    const auto objective = [] (const std::vector<double>& values, std::vector<double>& gradient, void* data) -> double
    {
        auto& c = *static_cast<Context*> (data);
        size_t i = 0;

        for (const auto band : c.bands)
        {
            const Scales scales (band);
            auto& b = c.trial[(size_t) band];
            b.frequency = scales.frequencyAt (values[i++]);
            b.q = scales.qAt (values[i++]);

            if (usesGain (b.type))
                b.gainDb = scales.gainAt (values[i++]);
        }

        const auto value =
            gradient.empty() ? c.problem.cost (c.trial, c.bands) : c.problem.costAndGradient (c.trial, c.bands, values, c.upper, gradient);

        if (value < c.best)
        {
            c.best = value;
            c.bestSettings = c.trial;
        }

        return value;
    };

    // Sequential quadratic programming on the differenced gradient: it converges in far fewer
    // evaluations than a derivative-free method, and as tightly as the precise designs allow.
    nlopt::opt optimiser (nlopt::LD_SLSQP, (unsigned) x.size());
    optimiser.set_lower_bounds (lower);
    optimiser.set_upper_bounds (upper);
    optimiser.set_min_objective (+objective, &context);
    optimiser.set_xtol_abs (Budget::stepTolerance);
    optimiser.set_ftol_rel (Budget::relativeCostTolerance);
    optimiser.set_maxeval (maxEvaluations);
    optimiser.set_initial_step (Budget::initialStep);

    double value = 0.0;

    try
    {
        optimiser.optimize (x, value);
    }
    catch (const std::exception&)
    {
        // A round-off stop still leaves the best point seen, which is all we use.
    }

    if (context.best < std::numeric_limits<double>::max())
        settings = context.bestSettings;

    // The error that counts is that of the sections played.
    problem.precise = false;
    problem.setBackground (settings, bands);
    return problem.cost (settings, bands);
}

} // namespace EqualiserFit
