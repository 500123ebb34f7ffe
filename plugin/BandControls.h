#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <suite/ParamLabel.h>

/** One band's strip of controls: an on/off toggle, the type selector and rotary knobs for frequency,
    Q and gain, each with a caption above and a read-out below.

    A plain holder, not a component: the editor adds the controls as its own children, configures
    them in setupBand and places them with setBounds.
*/
struct BandControls
{
    BandControls() = default;

    /** Places the controls inside the strip's rectangle, top to bottom. The gain group keeps its full
        height even where the strip has less room left, and then reaches past the strip's bottom edge.
    */
    void setBounds (juce::Rectangle<int> strip);

    /** Makes each read-out follow its knob, and shows the current values at once. */
    void showValuesInReadOuts();

    juce::ComboBox typeBox;
    juce::Slider freqSlider, qSlider, gainSlider;
    juce::ToggleButton enableButton;
    suite::ParamLabel freqLabel { "Freq" }, qLabel { "Q" }, gainLabel { "Gain" };
    juce::Label freqValue, qValue, gainValue;

    // After the controls they bind, so they are destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> freqAttachment, qAttachment, gainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;

    JUCE_DECLARE_NON_COPYABLE (BandControls)
};
