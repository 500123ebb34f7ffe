#pragma once

#include "FitProblem.h"

namespace EqualiserFit
{
/** The found settings on the parameters' steps: rounded (a band that ignores its gain gets 0 dB),
    then each band moved a step or two at a time while that lowers the error, then the bands that
    do not help switched off.
*/
Settings settle (Problem&, const Settings&, const std::vector<int>& freeBands);
} // namespace EqualiserFit
