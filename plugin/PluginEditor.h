#pragma once

#include "BandControls.h"
#include "PluginProcessor.h"
#include "ProgramSelector.h"
#include "SpectrumAnalyzer.h"

#include <suite/PluginHeader.h>
#include <suite/VornikLookAndFeel.h>

/** The plug-in's window, 1000 by 695 and fixed: the header, the response display, five band strips,
    and a bottom row with the program selector and the bypass button.

    The editor only draws its background. The strips and the bypass button follow the parameters
    through attachments, the display repaints itself, and the selector talks to the processor's
    program interface and shows its current program, whoever chose it.
*/
class TarnovaAudioProcessorEditor final
    : public juce::AudioProcessorEditor
    , private juce::ChangeListener
{
public:
    explicit TarnovaAudioProcessorEditor (TarnovaAudioProcessor&);
    ~TarnovaAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void setupBand (BandControls& band, int bandNumber);
    void describeForScreenReaders();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showCurrentProgram();
    void applySelectedProgram();

    static constexpr auto presetTitle = "Preset";

    // Held first so that every knob lets go of it before it can go away.
    suite::SharedVornikLookAndFeel vornikLookAndFeel;

    suite::PluginHeader header { "Tarnova", "5-Band Parametric EQ" };
    SpectrumAnalyzer analyzer;
    std::array<BandControls, Parameters::numBands> bands;

    juce::ToggleButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    ProgramSelector presetBox;
    juce::Label presetLabel;

    TarnovaAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnovaAudioProcessorEditor)
};
