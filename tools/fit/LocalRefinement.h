#pragma once

#include "FitProblem.h"

namespace EqualiserFit
{
/** Joint local refinement of some bands with their types fixed, from their current values, on the
    precise designs. The settings become the best point seen; the cost returned is that of the
    sections the equaliser plays.

    A trial that only counts when it ends below costToBeat, taking quasi-Newton steps, gives up when
    its error still lags far behind (see Budget::trialCheckEvaluations): it then returns the largest
    cost there is and leaves the settings as they were.
*/
double refine (Problem&, Settings&, const std::vector<int>& bands, int maxEvaluations,
               double costToBeat = std::numeric_limits<double>::max());

/** The least total gain (see totalGain) of some bands, types kept, whose cost on the precise designs
    stays within a budget: the settings become the lightest point seen within it, or stay.
*/
void lighten (Problem&, Settings&, const std::vector<int>& bands, double costBudget, int maxEvaluations);
} // namespace EqualiserFit
