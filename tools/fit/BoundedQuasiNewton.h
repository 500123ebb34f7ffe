#pragma once

#include <functional>
#include <vector>

namespace EqualiserFit
{
/** A smooth function of a few values, its value and, when asked, its gradient. */
using SmoothFunction = std::function<double (const std::vector<double>& x, std::vector<double>* gradient)>;

/** When the minimiser stops: after this many evaluations, or when a step moves no value by more than
    stepTolerance or changes the value by less than relativeTolerance of it.
*/
struct Stopping
{
    int maxEvaluations = 100;
    double stepTolerance = 1.0e-9, relativeTolerance = 1.0e-14;
    // The largest move of any value on the first step, before there is any curvature to go by.
    double firstStep = 0.05;
    // After this many evaluations (never when 0) the minimiser stops if giveUp says so: for a trial
    // that only counts if it gets far enough.
    int giveUpAfter = 0;
    std::function<bool()> giveUp {};
};

/** Minimises a smooth function within bounds by a quasi-Newton method: damped BFGS curvature, the
    values at a bound that the gradient pushes outwards held there, the others stepped by the
    curvature, and the step projected onto the bounds and shortened until it gains enough.
    x starts within the bounds and becomes the last point accepted.
*/
void minimiseWithinBounds (const SmoothFunction&, std::vector<double>& x, const std::vector<double>& lower,
                           const std::vector<double>& upper, const Stopping&);
} // namespace EqualiserFit
