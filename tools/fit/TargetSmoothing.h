#pragma once

#include "EqualiserFit.h"

/** Fractional-octave smoothing of a target in dB. */
namespace TargetSmoothing
{
/** The target's mean level over a window a fraction of an octave wide, centred on each point on a
    log-frequency axis, with the target read as levelAt reads it (straight lines over log frequency
    between its points). Near the ends the window narrows equally on both sides, so that a slope
    stays where it is. The result is on a log grid of ResponseGrid::densePointsPerOctave over the
    target's range.
*/
EqualiserFit::Target smooth (const EqualiserFit::Target&, double octaves);
} // namespace TargetSmoothing
