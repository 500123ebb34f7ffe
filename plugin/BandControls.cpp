#include "BandControls.h"

namespace
{
constexpr int captionHeight = 16;
constexpr int knobHeight = 70;
constexpr int readOutHeight = 18;
constexpr int knobGroupHeight = captionHeight + knobHeight + readOutHeight;

/** A caption, a knob and a read-out, top to bottom. */
void placeKnobGroup (juce::Rectangle<int> area, juce::Label& caption, juce::Slider& knob, juce::Label& readOut)
{
    caption.setBounds (area.removeFromTop (captionHeight));
    knob.setBounds (area.removeFromTop (knobHeight).reduced (5, 0));
    readOut.setBounds (area.removeFromTop (readOutHeight));
}

juce::String frequencyText (float hertz)
{
    if (hertz >= 1000.0f)
        return juce::String (hertz / 1000.0f, 1) + "kHz";

    return juce::String ((int) hertz) + "Hz";
}

juce::String qText (double q)
{
    return juce::String (q, 2);
}

juce::String gainText (float decibels)
{
    // A negative value brings its own sign.
    return (decibels > 0.0f ? "+" : "") + juce::String (decibels, 1) + "dB";
}
} // namespace

void BandControls::setBounds (juce::Rectangle<int> strip)
{
    auto area = strip;

    enableButton.setBounds (area.removeFromTop (22).reduced (5, 0));
    typeBox.setBounds (area.removeFromTop (22).reduced (5, 2));
    area.removeFromTop (5);

    auto knobRow = area.removeFromTop (knobGroupHeight);
    const auto columnWidth = (strip.getWidth() - 5) / 2;
    placeKnobGroup (knobRow.removeFromLeft (columnWidth), freqLabel, freqSlider, freqValue);
    knobRow.removeFromLeft (5);
    placeKnobGroup (knobRow, qLabel, qSlider, qValue);
    area.removeFromTop (5);

    const auto gainSlice = area.removeFromTop (knobGroupHeight);
    placeKnobGroup (gainSlice.withSizeKeepingCentre (columnWidth, knobGroupHeight), gainLabel, gainSlider, gainValue);
}

void BandControls::showValuesInReadOuts()
{
    freqSlider.onValueChange = [this] { freqValue.setText (frequencyText ((float) freqSlider.getValue()), juce::dontSendNotification); };
    qSlider.onValueChange = [this] { qValue.setText (qText (qSlider.getValue()), juce::dontSendNotification); };
    gainSlider.onValueChange = [this] { gainValue.setText (gainText ((float) gainSlider.getValue()), juce::dontSendNotification); };

    freqSlider.onValueChange();
    qSlider.onValueChange();
    gainSlider.onValueChange();
}
