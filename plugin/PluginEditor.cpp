/*
 * Assembles the window and ties its controls to the processor. Parameter controls work through
 * attachments, which carry values both ways, while the program selector has a loop of its own: a
 * choice goes to setCurrentProgram, the processor broadcasts the change, and showCurrentProgram
 * then sets the box without a notification. The constructor creates and describes the children
 * before it sets the size, because setting the size lays them out.
 */
#include "PluginEditor.h"

#include <suite/Colors.h>
#include <suite/Fonts.h>

namespace
{
void setComboBoxColours (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, suite::Colors::panelLight);
    box.setColour (juce::ComboBox::textColourId, suite::Colors::text);
    box.setColour (juce::ComboBox::outlineColourId, suite::Colors::border);
    box.setColour (juce::ComboBox::arrowColourId, suite::Colors::accent);
}

void setToggleColours (juce::ToggleButton& button)
{
    button.setColour (juce::ToggleButton::textColourId, suite::Colors::text);
    button.setColour (juce::ToggleButton::tickColourId, suite::Colors::accent);
}
} // namespace

// The display is given owner, not processorRef: members are initialised in the order of their
// declaration, and the reference comes after the display.
TarnovaAudioProcessorEditor::TarnovaAudioProcessorEditor (TarnovaAudioProcessor& owner)
    : AudioProcessorEditor (owner)
    , analyzer (owner.parameters, owner)
    , processorRef (owner)
{
    addAndMakeVisible (header);
    addAndMakeVisible (analyzer);

    for (int index = 0; index < Parameters::numBands; ++index)
        setupBand (bands[(size_t) index], index + 1);

    describeForScreenReaders();

    bypassButton.setButtonText ("BYPASS");
    setToggleColours (bypassButton);
    addAndMakeVisible (bypassButton);
    bypassAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.parameters, Parameters::bypass, bypassButton);

    presetLabel.setText (juce::String (presetTitle) + ":", juce::dontSendNotification);
    presetLabel.setJustificationType (juce::Justification::centredRight);
    presetLabel.setColour (juce::Label::textColourId, suite::Colors::text);
    presetLabel.setFont (suite::Fonts::getParamLabel());
    addAndMakeVisible (presetLabel);

    // Item IDs are the program index plus 1, since a combo box uses ID 0 for "nothing selected".
    // showCurrentProgram and applySelectedProgram convert between the two.
    for (int index = 0; index < processorRef.getNumPrograms(); ++index)
        presetBox.addItem (processorRef.getProgramName (index), index + 1);

    showCurrentProgram();
    setComboBoxColours (presetBox);
    // Both callbacks lead to the same method, so the program loads whichever of them the selector
    // calls.
    presetBox.onChange = [this] { applySelectedProgram(); };
    presetBox.onShownItemChosen = [this] { applySelectedProgram(); };
    addAndMakeVisible (presetBox);

    // Told on the message thread whichever thread changed the program.
    processorRef.getProgramChanges().addChangeListener (this);

    setResizable (false, false);
    // Comes last because it calls resized() at once, which places all the children set up above.
    setSize (1000, 695);
}

TarnovaAudioProcessorEditor::~TarnovaAudioProcessorEditor()
{
    // The processor can outlive its editor, so a listener left registered would be called after
    // its destruction.
    processorRef.getProgramChanges().removeChangeListener (this);
}

//==============================================================================
void TarnovaAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (suite::Colors::background);
}

void TarnovaAudioProcessorEditor::resized()
{
    // The fixed size leaves no slack. Below the 55 px header, 640 px remain, or 600 within the
    // margins, and 280 + 20 + 240 + 20 + 40 uses them all. A change to one height has to be
    // matched by another or by setSize.
    auto bounds = getLocalBounds();
    header.setBounds (bounds.removeFromTop (55));

    auto area = bounds.reduced (20);
    analyzer.setBounds (area.removeFromTop (280));
    area.removeFromTop (20);

    // The strips keep their size and stay centred even on a row too small for them.
    constexpr int stripWidth = 180, stripHeight = 240, stripGap = 5;
    // Five strips and four gaps make 5 * 180 + 4 * 5 = 920 px, centred in the 960 px between the
    // margins. The first strip starts at x = 40 and the second at 40 + 185 = 225.
    constexpr int blockWidth = Parameters::numBands * stripWidth + (Parameters::numBands - 1) * stripGap;
    const auto block = area.removeFromTop (stripHeight).withSizeKeepingCentre (blockWidth, stripHeight);

    for (size_t index = 0; index < bands.size(); ++index)
        bands[index].setBounds ({ block.getX() + (int) index * (stripWidth + stripGap), block.getY(), stripWidth, stripHeight });

    area.removeFromTop (20);

    auto bottomRow = area.removeFromTop (40);
    auto presetArea = bottomRow.removeFromLeft (300);
    presetLabel.setBounds (presetArea.removeFromLeft (60));
    presetArea.removeFromLeft (5);
    presetBox.setBounds (presetArea.removeFromLeft (235));
    // Centred in what is left of the row beside the 300 px preset area, not in the window.
    bypassButton.setBounds (bottomRow.withSizeKeepingCentre (150, 40));
}

//==============================================================================
void TarnovaAudioProcessorEditor::setupBand (BandControls& band, int bandNumber)
{
    using namespace Parameters;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    auto& state = processorRef.parameters;

    // The items must exist before the attachment, which selects one by its position as soon as it
    // is made. They are short forms of Parameters::typeChoices and must keep its order and number.
    band.typeBox.addItemList ({ "HP", "LS", "Peak", "HS", "LP" }, 1);
    setComboBoxColours (band.typeBox);
    addAndMakeVisible (band.typeBox);
    band.typeAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, bandId (Prefix::type, bandNumber), band.typeBox);

    for (auto* knob : { &band.freqSlider, &band.qSlider, &band.gainSlider })
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setLookAndFeel (vornikLookAndFeel);
        knob->setOpaque (false);
        knob->setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*knob);
    }

    // Each attachment gives its knob the parameter's range and current value, so the read-outs are
    // filled in further down, once all three exist.
    band.freqAttachment = std::make_unique<SliderAttachment> (state, bandId (Prefix::freq, bandNumber), band.freqSlider);
    band.qAttachment = std::make_unique<SliderAttachment> (state, bandId (Prefix::q, bandNumber), band.qSlider);
    band.gainAttachment = std::make_unique<SliderAttachment> (state, bandId (Prefix::gain, bandNumber), band.gainSlider);

    for (auto* caption : { &band.freqLabel, &band.qLabel, &band.gainLabel })
        addAndMakeVisible (*caption);

    for (auto* readOut : { &band.freqValue, &band.qValue, &band.gainValue })
    {
        readOut->setJustificationType (juce::Justification::centred);
        readOut->setColour (juce::Label::textColourId, suite::Colors::text);
        readOut->setFont (suite::Fonts::getParamValue());
        addAndMakeVisible (*readOut);
    }

    band.showValuesInReadOuts();

    band.enableButton.setButtonText (juce::String (bandNumber));
    setToggleColours (band.enableButton);
    addAndMakeVisible (band.enableButton);
    band.enableAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, bandId (Prefix::enabled, bandNumber), band.enableButton);
}

void TarnovaAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Change messages are asynchronous and several may merge into one, so the program is asked for
    // afresh instead of being taken from the message.
    showCurrentProgram();
}

void TarnovaAudioProcessorEditor::showCurrentProgram()
{
    // Quietly, or the box would load the program once more.
    presetBox.setSelectedId (processorRef.getCurrentProgram() + 1, juce::dontSendNotification);
}

void TarnovaAudioProcessorEditor::applySelectedProgram()
{
    // With nothing selected the ID is 0, which the range check turns away.
    const auto id = presetBox.getSelectedId();

    if (id >= 1 && id <= processorRef.getNumPrograms())
        processorRef.setCurrentProgram (id - 1);
}

void TarnovaAudioProcessorEditor::describeForScreenReaders()
{
    // Tab and a screen reader go through the window in reading order: the header, the display, band by
    // band, then the bottom row. The strips sit side by side, so their order must be set.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle (processorRef.getName());

    // Starts at 1 because JUCE reads 0 as "no explicit order". The header and display take 1 and
    // 2, so band 1 begins at 3, and each band moves the counter on by the number of its focusable
    // controls.
    auto order = 1;
    header.setExplicitFocusOrder (order++);
    analyzer.setExplicitFocusOrder (order++);

    for (int index = 0; index < Parameters::numBands; ++index)
    {
        bands[(size_t) index].makeAccessible (processorRef.parameters, index + 1, order);
        order += (int) bands[(size_t) index].focusOrder().size();
    }

    presetBox.setTitle (presetTitle);
    presetBox.setDescription ("Loads one of the factory programs");
    presetBox.setExplicitFocusOrder (order++);
    // The box carries the same title itself, so a screen reader would otherwise meet the word
    // twice.
    presetLabel.setAccessible (false);

    bypassButton.setTitle (processorRef.parameters.getParameter (Parameters::bypass)->getName (64));
    bypassButton.setDescription ("Passes the sound through unchanged");
    bypassButton.setExplicitFocusOrder (order++);
}
