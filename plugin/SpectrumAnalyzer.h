#pragma once

#include "PluginProcessor.h"

/** The graph of the equaliser's combined magnitude response over 20 Hz to 20 kHz and -24 to +24 dB.

    It analyses no audio: every paint recomputes the curve from the current band parameters with the
    audio path's own band design, and a timer repaints about 30 times a second so the curve follows
    knobs, automation and program changes.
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

private:
    juce::Path createCurve (double sampleRate) const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    TarnovaAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
