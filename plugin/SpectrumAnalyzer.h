#pragma once

#include "PluginProcessor.h"

/** The graph of the equaliser's combined magnitude response over 20 Hz to 20 kHz and -24 to +24 dB.

    It analyses no audio: every paint recomputes the curve from the current band parameters with the
    audio path's own band design, and a timer repaints about 30 times a second so the curve follows
    knobs, automation and program changes.

    To a screen reader it is an image whose description names the bands that shape the curve; the
    reader is told when they change, not at every repaint.
*/
class SpectrumAnalyzer final
    : public juce::Component
    , public juce::Timer
{
public:
    SpectrumAnalyzer (juce::AudioProcessorValueTreeState& state, TarnovaAudioProcessor& processor);
    ~SpectrumAnalyzer() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** The curve in one line: "Band 1 High Pass 80 Hz, Band 3 Peak 1.5 kHz +5.0 dB, ...". */
    juce::String describeCurve() const;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    static constexpr int valuesPerBand = 4;
    using BandValues = std::array<float, Parameters::numBands * valuesPerBand>;

    juce::Path createCurve (double sampleRate) const;
    BandValues readBandValues() const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    TarnovaAudioProcessor& audioProcessor;

    // Each band's enabled, type, frequency and gain, looked up once; what was last described.
    std::array<std::atomic<float>*, Parameters::numBands * valuesPerBand> bandParameters {};
    BandValues describedValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
