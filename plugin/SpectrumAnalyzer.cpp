#include "SpectrumAnalyzer.h"

#include "ResponseCurve.h"
#include "ResponseGraph.h"

#include <suite/Colors.h>

SpectrumAnalyzer::SpectrumAnalyzer (juce::AudioProcessorValueTreeState& state, TarnovaAudioProcessor& processor)
    : valueTreeState (state)
    , audioProcessor (processor)
{
    startTimer (33);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::timerCallback()
{
    repaint();
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    ResponseGraph::paintBackground (g, getWidth(), getHeight());
    ResponseGraph::paintGrid (g, getWidth(), getHeight());

    // The audio thread may set the rate while we paint; the processor publishes it atomically.
    const auto sampleRate = audioProcessor.getPreparedSampleRate();

    if (sampleRate <= 0.0)
        return;

    ResponseGraph::strokeCurve (g, createCurve (sampleRate), suite::Colors::accent);
    ResponseGraph::paintOutline (g, getWidth(), getHeight());
}

juce::Path SpectrumAnalyzer::createCurve (double sampleRate) const
{
    // Each band is read and designed once per paint rather than once per column: the same picture
    // unless a value changes during the paint, at a fifth of the cost.
    const ResponseCurve response (valueTreeState, sampleRate);

    return ResponseGraph::createCurve ([&response] (float frequency) { return response.levelDbAt (frequency); }, getWidth(), getHeight());
}
