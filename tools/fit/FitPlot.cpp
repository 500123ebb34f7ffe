/*
 * Draws a fit as an image, in layers from back to front: background and grid, the difference and
 * the target, the fitted curve, then the legend and the outline. The target and the difference
 * come from the result's grid points through gridCurve, while the fitted curve is computed afresh
 * from the caller's response function across the full width.
 */
#include "FitPlot.h"

#include <NumberText.h>
#include <ResponseGraph.h>
#include <suite/Colors.h>
#include <suite/Fonts.h>

namespace FitPlot
{
namespace
{
    // A curve only where the grid has values, interpolated between its points.
    juce::Path gridCurve (const std::vector<double>& frequencies, const std::vector<double>& levels, int width, int height)
    {
        const EqualiserFit::Target curve { frequencies, levels };
        juce::Path path;
        auto started = false;

        for (int x = 0; x < width; ++x)
        {
            // Works from pixel to frequency, so there is one point per column however dense the
            // grid is.
            const auto frequency = (double) ResponseGraph::xToFrequency (x, width);

            // Columns beyond the grid are skipped, so nothing is drawn where the fit had no
            // target. Both vectors must hold a point, which draw makes sure of.
            if (frequency < frequencies.front() || frequency > frequencies.back())
                continue;

            const auto y = ResponseGraph::levelToY ((float) EqualiserFit::levelAt (curve, frequency), height);

            if (! started)
                path.startNewSubPath ((float) x, y);
            else
                path.lineTo ((float) x, y);

            started = true;
        }

        return path;
    }

    // Labels and colours are matched by index. Rows are 14 pixels apart, at 6, 20 and 34 for three
    // labels.
    void legend (juce::Graphics& g, int width, const juce::StringArray& labels, const juce::Array<juce::Colour>& colours)
    {
        g.setFont (suite::Fonts::getMeter());
        auto y = 6;

        for (int i = 0; i < labels.size(); ++i)
        {
            g.setColour (colours[i]);
            g.fillRect (width - 190, y + 5, 14, 2);
            g.setColour (suite::Colors::text);
            g.drawText (labels[i], width - 170, y, 165, 12, juce::Justification::left, true);
            y += 14;
        }
    }
} // namespace

juce::Image draw (const EqualiserFit::Result& result, const std::function<float (float)>& responseDbAt, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);

    ResponseGraph::paintBackground (g, width, height);
    ResponseGraph::paintGrid (g, width, height);

    std::vector<double> differenceDb;

    // Positive where the fit lies above the target. fittedDb needs a value for each one in
    // targetDb.
    for (size_t i = 0; i < result.targetDb.size(); ++i)
        differenceDb.push_back (result.fittedDb[i] - result.targetDb[i]);

    // The response function gives the bands alone, so the fader's level is added to compare with
    // the target.
    const auto level = (float) result.levelDb;
    const auto fitted = ResponseGraph::createCurve ([&] (float frequency) { return responseDbAt (frequency) + level; }, width, height);

    // gridCurve reads the first and last frequency, which an empty grid does not have.
    if (! result.gridFrequencies.empty())
    {
        ResponseGraph::strokeCurve (g, gridCurve (result.gridFrequencies, differenceDb, width, height), suite::Colors::meterYellow);
        ResponseGraph::strokeCurve (g, gridCurve (result.gridFrequencies, result.targetDb, width, height), suite::Colors::textDim);
    }

    ResponseGraph::strokeCurve (g, fitted, suite::Colors::accent);

    legend (g, width,
            { "target", "fit, level " + NumberText::fixed (result.levelDb, 1) + " dB",
              "difference, " + NumberText::fixed (result.rmsErrorDb, 2) + " dB RMS" },
            { suite::Colors::textDim, suite::Colors::accent, suite::Colors::meterYellow });

    ResponseGraph::paintOutline (g, width, height);
    return image;
}
} // namespace FitPlot
