#include "BandControls.h"

#include "BandDesign.h"
#include "Parameters.h"
#include "ValueText.h"

namespace
{
constexpr int captionHeight = 16;
constexpr int knobHeight = 70;
constexpr int readOutHeight = 18;
constexpr int knobGroupHeight = captionHeight + knobHeight + readOutHeight;

/** A screen reader's Freq increment, as a share of the current frequency: about a sixth of an octave,
    so that the steps sound alike anywhere and cross any band's range in some thirty. It is at least
    120 Hz from 1 kHz on, where the value is spoken to 0.1 kHz, and at least 2 Hz below, where it is
    spoken to 1 Hz: every increment changes what is said.
*/
constexpr double freqIncrementShare = 0.12;

/** A caption, a knob and a read-out, top to bottom. */
void placeKnobGroup (juce::Rectangle<int> area, juce::Label& caption, juce::Slider& knob, juce::Label& readOut)
{
    caption.setBounds (area.removeFromTop (captionHeight));
    knob.setBounds (area.removeFromTop (knobHeight).reduced (5, 0));
    readOut.setBounds (area.removeFromTop (readOutHeight));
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
    freqSlider.onValueChange = [this]
    { freqValue.setText (ValueText::frequency ((float) freqSlider.getValue()).shown(), juce::dontSendNotification); };
    qSlider.onValueChange = [this] { qValue.setText (ValueText::q (qSlider.getValue()).shown(), juce::dontSendNotification); };
    gainSlider.onValueChange = [this]
    { gainValue.setText (ValueText::gain ((float) gainSlider.getValue()).shown(), juce::dontSendNotification); };

    freqSlider.onValueChange();
    qSlider.onValueChange();
    gainSlider.onValueChange();
}

void BandControls::makeAccessible (juce::AudioProcessorValueTreeState& state, int bandNumber, int firstFocusOrder)
{
    using namespace Parameters;

    const std::pair<juce::Component*, const char*> titled[] {
        { &enableButton, Prefix::enabled }, { &typeBox, Prefix::type }, { &freqSlider, Prefix::freq }, { &qSlider, Prefix::q },
        { &gainSlider, Prefix::gain },
    };

    for (const auto& [control, prefix] : titled)
        control->setTitle (state.getParameter (bandId (prefix, bandNumber))->getName (64));

    // The selector shows short names; the description spells them out, "HP: High Pass, ...".
    juce::StringArray typeNames;

    for (int index = 0; index < typeBox.getNumItems(); ++index)
    {
        const auto shortName = typeBox.getItemText (index), fullName = typeChoices()[index];
        typeNames.add (shortName == fullName ? fullName : shortName + ": " + fullName);
    }

    typeBox.setDescription (typeNames.joinIntoString (", "));

    const auto speak = [] (Knob& knob, auto format, auto read)
    {
        knob.textFromValueFunction = [format] (double value) { return format (value).spoken(); };
        // A text that is no value leaves the knob where it is.
        knob.valueFromTextFunction = [&knob, read] (const juce::String& text) { return read (text).value_or (knob.getValue()); };
    };

    speak (
        freqSlider, [] (double value) { return ValueText::frequency ((float) value); }, ValueText::readFrequency);
    speak (qSlider, ValueText::q, ValueText::readQ);
    speak (
        gainSlider, [] (double value) { return ValueText::gain ((float) value); }, ValueText::readGain);

    freqSlider.setAccessibleStep ([] (double hertz) { return hertz * freqIncrementShare; });

    // The type box tells of every change of type, the host's ones too, through its attachment.
    typeBox.onChange = [this] { describeGain(); };
    describeGain();

    for (auto* caption : std::initializer_list<juce::Component*> { &freqLabel, &qLabel, &gainLabel, &freqValue, &qValue, &gainValue })
        caption->setAccessible (false);

    auto order = firstFocusOrder;

    for (auto* control : focusOrder())
        control->setExplicitFocusOrder (order++);
}

void BandControls::describeGain()
{
    // The gain stays adjustable on a pass filter, kept for when the band becomes a shelf or a peak.
    const auto type = typeBox.getSelectedItemIndex();
    const auto isPass = type == (int) BandType::HighPass || type == (int) BandType::LowPass;

    gainSlider.setDescription (isPass ? "Gain has no effect on a " + Parameters::typeChoices()[type].toLowerCase() : juce::String());
}
