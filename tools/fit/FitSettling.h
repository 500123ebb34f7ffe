#pragma once

#include "FitProblem.h"

#include <optional>

namespace EqualiserFit
{
/** The found settings on the parameters' steps: rounded (a band that ignores its gain gets 0 dB),
    pairs of bands that oppose brought within the rule unless the options allow them, then each band
    moved a step or two at a time while that lowers the error, then the bands that do not help
    switched off. Given a budget of cost, the moves lower the total gain instead, within the budget
    (or the cost, while it is beyond).
*/
Settings settle (Problem&, const Settings&, const std::vector<int>& freeBands, std::optional<double> budget = std::nullopt);

/** Of the settings whose error is within a little of the best's (see Budget::lighterErrorRatio), the
    one with the least total gain found from the best: the best itself when none is lighter.
*/
Settings lightest (Problem&, const Settings& best, const std::vector<int>& freeBands);
} // namespace EqualiserFit
