#pragma once

#include "EqualiserFit.h"

#include <juce_graphics/juce_graphics.h>

/** Draws a fit on the response display's grid and in its colours: the target, the fitted curve (the
    equaliser's response with the level added) and their difference around 0 dB.
*/
namespace FitPlot
{
juce::Image draw (const EqualiserFit::Result&, const std::function<float (float frequency)>& responseDbAt, int width, int height);
} // namespace FitPlot
