#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The response display's graph paper, 20 Hz to 20 kHz on a log axis and -24 to +24 dB, with its
    grid, labels and curve stroke: the editor's display and the command-line plots draw with it, so
    a plot looks exactly like the display.
*/
namespace ResponseGraph
{
float frequencyToX (float frequency, int width);
float xToFrequency (int x, int width);

/** The y of a level, held within the graph: levels beyond the range run along its edges. */
float levelToY (float levelDb, int height);

void paintBackground (juce::Graphics&, int width, int height);
void paintGrid (juce::Graphics&, int width, int height);
void paintOutline (juce::Graphics&, int width, int height);

/** One point per column, from a level in dB at a frequency in Hz. */
juce::Path createCurve (const std::function<float (float frequency)>& levelDbAt, int width, int height);

/** The display's stroke: a wide translucent glow under a solid line. */
void strokeCurve (juce::Graphics&, const juce::Path&, juce::Colour);
} // namespace ResponseGraph
