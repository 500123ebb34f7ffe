#pragma once

#include "FitCommandLine.h"

#include <ToolRun.h>

#include <variant>

/** The target a command asks tarnova-fit to follow, from its files. */
namespace FitTarget
{
/** The target's mean level over the fit's range: on the fit's error grid, equal weight per octave,
    as the fit finds its own level. 0 when the target covers none of the range.
*/
double averageLevelDb (const EqualiserFit::Target&, const EqualiserFit::Options&);

/** The target, or one line saying why not. A measurement and its goal lose their average levels,
    so only their shapes count; a curve is followed as written. --smooth is applied last. Notes and
    warnings about what was read go to the reporter.
*/
std::variant<EqualiserFit::Target, juce::String> load (const FitCommand&, Reporter&);
} // namespace FitTarget
