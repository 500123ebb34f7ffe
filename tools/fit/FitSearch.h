#pragma once

#include "FitProblem.h"

/** The search for the bands' types and basins, on a grid coarser than the error's. */
namespace EqualiserFit
{
/** The best settings found from several starts: one band added at a time, the common shapes, and
    every combination of types screened briefly; the best of them improved by exchanges.
*/
Settings search (const Target&, const Options&, const Settings& start, const std::vector<int>& freeBands);

/** A short search under a lower boost limit than that of the settings found: the settings found with
    their boosts held to the limit, and one band added at a time under it; the better of the two.
    Single-threaded, so that several limits can share the threads.
*/
Settings searchUnderLimit (const Target&, const Options&, const Settings& start, const Settings& found, const std::vector<int>& freeBands);

/** One band's type changed at a time, its values kept, then all refined together; kept when better. */
Settings exchangeTypes (Problem&, Settings, const std::vector<int>& freeBands);
} // namespace EqualiserFit
