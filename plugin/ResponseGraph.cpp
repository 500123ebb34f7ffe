/*
 * Maps frequencies and levels to pixels and draws the graph in separate layers. The curve and the
 * grid share the same frequency mapping, which keeps them aligned at any size. Callers paint the
 * background first, since it fills the whole panel.
 */
#include "ResponseGraph.h"

#include "NumberText.h"

#include <suite/Colors.h>
#include <suite/Fonts.h>

namespace ResponseGraph
{
namespace
{
    constexpr float lowestFrequency = 20.0f;
    // A ratio, not a difference: 20 Hz times 1000 is 20 kHz.
    constexpr float frequencySpan = 1000.0f; // 20 Hz to 20 kHz
    constexpr float levelSpanDb = 48.0f; // -24 dB to +24 dB
    constexpr int labelHeight = 12;
    constexpr int frequencyLabelWidth = 40;

    constexpr std::array<float, 10> gridFrequencies { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };

    struct GridLevel
    {
        int decibels;
        float heightFraction;
    };

    // These fractions must agree with levelToY: +12 dB lies at 0.5 - 12 / 48 = 0.25 of the height.
    constexpr std::array<GridLevel, 5> gridLevels { { { -24, 1.0f }, { -12, 0.75f }, { 0, 0.5f }, { 12, 0.25f }, { 24, 0.0f } } };

    juce::String frequencyLabel (float frequency)
    {
        if (frequency < 1000.0f)
            return juce::String ((int) frequency);

        // "1k", "10k", whatever the locale.
        return NumberText::shortest (frequency / 1000.0f) + "k";
    }
} // namespace

float frequencyToX (float frequency, int width)
{
    // Equal ratios take equal widths: 200 Hz on 600 pixels gives 600 * ln 10 / ln 1000 = 200. The
    // frequency must be above zero.
    return (float) width * std::log (frequency / lowestFrequency) / std::log (frequencySpan);
}

float xToFrequency (int x, int width)
{
    // Inverse of frequencyToX; the width must not be zero.
    return lowestFrequency * std::pow (frequencySpan, (float) x / (float) width);
}

float levelToY (float levelDb, int height)
{
    const auto h = (float) height;
    // Pixels count downwards, so a boost is subtracted: at height 480, +12 dB gives 240 - 120 =
    // 120, and +30 dB would give -60 and is held at 0.
    return juce::jlimit (0.0f, h, h * 0.5f - levelDb * (h / levelSpanDb));
}

void paintBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (suite::Colors::panelDark);
    g.fillRect (0, 0, width, height);
}

void paintGrid (juce::Graphics& g, int w, int h)
{
    const auto frequencyLabelTop = h - 15;

    for (const auto frequency : gridFrequencies)
    {
        const auto x = (int) frequencyToX (frequency, w);

        g.setColour (suite::Colors::border);
        g.fillRect (x, 0, 1, h);

        // A label sits right of its line; the last line is the panel's edge, so its label goes left.
        juce::Rectangle<int> label (x + 2, frequencyLabelTop, frequencyLabelWidth, labelHeight);
        auto justification = juce::Justification::left;

        // On a narrow panel other labels flip too: at width 400 the 10 kHz line is at 359 and its
        // label would end at 401.
        if (label.getRight() > w)
        {
            label.setX (x - 2 - frequencyLabelWidth);
            justification = juce::Justification::right;
        }

        g.setFont (suite::Fonts::getMeter());
        g.setColour (suite::Colors::textDim);
        g.drawText (frequencyLabel (frequency), label, justification, true);
    }

    // Level labels are centred on their lines, except at the top and bottom edges: there they stay
    // inside the panel and above the row of frequency labels.
    const juce::Rectangle<int> levelLabelArea (0, 1, w, frequencyLabelTop - 2);

    for (const auto& level : gridLevels)
    {
        const auto y = (int) ((float) h * level.heightFraction);

        g.setColour (suite::Colors::border);
        g.fillRect (0, y, w, 1);

        // At height 300 the top label moves from -6 to 1, and the bottom one from 294 to 272.
        const auto label = juce::Rectangle<int> (5, y - labelHeight / 2, 50, labelHeight).constrainedWithin (levelLabelArea);

        g.setFont (suite::Fonts::getMeter());
        g.setColour (suite::Colors::textDim);
        g.drawText (juce::String (level.decibels) + " dB", label, juce::Justification::left, true);
    }

    // Drawn after the grid so that the brighter 0 dB line covers the plain one.
    g.setColour (suite::Colors::border.brighter (0.5f));
    g.fillRect (0, h / 2, w, 1);
}

void paintOutline (juce::Graphics& g, int width, int height)
{
    g.setColour (suite::Colors::border.brighter (0.3f));
    g.drawRect (juce::Rectangle<int> (width, height).toFloat(), 1.0f);
}

juce::Path createCurve (const std::function<float (float frequency)>& levelDbAt, int w, int h)
{
    juce::Path curve;
    curve.preallocateSpace (3 * w);

    // A width of zero skips the loop, so xToFrequency never divides by it and the path stays
    // empty.
    for (int x = 0; x < w; ++x)
    {
        const auto y = levelToY (levelDbAt (xToFrequency (x, w)), h);

        if (x == 0)
            curve.startNewSubPath (0.0f, y);
        else
            curve.lineTo ((float) x, y);
    }

    return curve;
}

void strokeCurve (juce::Graphics& g, const juce::Path& curve, juce::Colour colour)
{
    // The glow goes first, leaving one pixel visible on each side of the solid line.
    g.setColour (colour.withAlpha ((juce::uint8) 0x4C));
    g.strokePath (curve, juce::PathStrokeType (4.0f));
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}
} // namespace ResponseGraph
