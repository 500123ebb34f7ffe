#include "SpectrumAnalyzer.h"

#include "BandDesign.h"
#include "ResponseCurve.h"
#include "ResponseGraph.h"
#include "ValueText.h"

#include <suite/Colors.h>

SpectrumAnalyzer::SpectrumAnalyzer (juce::AudioProcessorValueTreeState& state, TarnovaAudioProcessor& processor)
    : valueTreeState (state)
    , audioProcessor (processor)
{
    using namespace Parameters;

    for (int number = 1; number <= numBands; ++number)
    {
        auto* values = bandParameters.data() + (number - 1) * valuesPerBand;

        for (const auto* prefix : { Prefix::enabled, Prefix::type, Prefix::freq, Prefix::gain })
            *values++ = state.getRawParameterValue (bandId (prefix, number));
    }

    setTitle ("Frequency response");
    describedValues = readBandValues();
    startTimer (33);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::timerCallback()
{
    repaint();

    if (const auto values = readBandValues(); values != describedValues)
    {
        describedValues = values;

        // JUCE has no event for a changed description; a changed title makes readers fetch both.
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
    }
}

SpectrumAnalyzer::BandValues SpectrumAnalyzer::readBandValues() const
{
    BandValues values;

    for (size_t index = 0; index < values.size(); ++index)
        values[index] = bandParameters[index]->load();

    return values;
}

juce::String SpectrumAnalyzer::describeCurve() const
{
    const auto values = readBandValues();
    const auto typeNames = Parameters::typeChoices();
    juce::StringArray bands;

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        // In the order the constructor looked them up: enabled, type, frequency, gain.
        const auto* value = values.data() + band * valuesPerBand;

        if (value[0] <= 0.5f)
            continue;

        const auto type = (int) value[1];
        auto text = "Band " + juce::String (band + 1) + " " + typeNames[type] + " " + ValueText::frequency (value[2]).spoken();

        if (usesGain (static_cast<BandType> (type)))
            text << " " << ValueText::gain (value[3]).spoken();

        bands.add (text);
    }

    return bands.isEmpty() ? "All bands off: flat" : bands.joinIntoString (", ");
}

std::unique_ptr<juce::AccessibilityHandler> SpectrumAnalyzer::createAccessibilityHandler()
{
    // The description is made when a reader asks for it, so it is never out of date.
    struct CurveHandler final : juce::AccessibilityHandler
    {
        explicit CurveHandler (SpectrumAnalyzer& display)
            : AccessibilityHandler (display, juce::AccessibilityRole::image)
            , analyzer (display)
        {
        }

        juce::String getDescription() const override { return analyzer.describeCurve(); }

        SpectrumAnalyzer& analyzer;
    };

    return std::make_unique<CurveHandler> (*this);
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    ResponseGraph::paintBackground (g, getWidth(), getHeight());
    ResponseGraph::paintGrid (g, getWidth(), getHeight());

    // The host prepares the processor, and so sets the rate, on a thread of its choosing, which need
    // not be this one; the processor publishes the rate atomically.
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
