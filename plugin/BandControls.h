#pragma once

#include "Knob.h"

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

    /** What a screen reader finds: each control under its parameter's name, the knobs' values in the
        read-outs' words (also when typed), and the controls in reading order from the given focus
        order on. The captions and read-outs are left out: their controls carry them. The Freq knob's
        increments are ones a listener hears, and the Gain knob of a high or low pass says that it has
        no effect there. Call it once the attachments are made, as they set the knobs' texts of their
        own.
    */
    void makeAccessible (juce::AudioProcessorValueTreeState& state, int bandNumber, int firstFocusOrder);

    /** The controls in the order the keyboard and a screen reader visit them. */
    std::array<juce::Component*, 5> focusOrder() { return { &enableButton, &typeBox, &freqSlider, &qSlider, &gainSlider }; }

    juce::ComboBox typeBox;
    Knob freqSlider, qSlider, gainSlider;
    juce::ToggleButton enableButton;
    suite::ParamLabel freqLabel { "Freq" }, qLabel { "Q" }, gainLabel { "Gain" };
    juce::Label freqValue, qValue, gainValue;

    // After the controls they bind, so they are destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> freqAttachment, qAttachment, gainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;

private:
    void describeGain();

    JUCE_DECLARE_NON_COPYABLE (BandControls)
};
