#pragma once

#include "FitProblem.h"

#include <optional>
#include <vector>

namespace EqualiserFit
{
/** The found settings on the parameters' steps: rounded (a band that ignores its gain gets 0 dB),
    pairs of bands that oppose brought within the rule unless the options allow them, then each band
    moved a step or two at a time while that lowers the error, then the bands that do not help
    switched off. Given a budget of cost, the moves lower the total gain instead, within the budget
    (or the cost, while it is beyond).
*/
Settings settle (Problem&, const Settings&, const std::vector<int>& freeBands, std::optional<double> budget = std::nullopt);

/** The RMS error a setting may have for less gain, given the best error found (see
    Budget::lighterErrorRatio).
*/
double allowedError (double bestErrorDb);

/** The settings in the form that plays the same with the least total gain (see lightestEquivalent). */
Settings lightestShelves (Problem&, const Settings&);

/** Of settled candidates, the one with the least total gain whose error is within what the best
    error of them all allows, then the lightest setting within that error found from it, in its
    lightest form. Each counts by the gain of its lightest form. Candidates that break the problem's
    rules beyond what the first does are passed over.
*/
Settings lightestOf (Problem&, std::vector<Settings> candidates, const std::vector<int>& freeBands);
} // namespace EqualiserFit
