/*
 * Checks what the plug-in editor tells assistive technology and how it answers keys, typed values
 * and increments. Each test gets a fresh fixture, which brings its own editor and processor. A
 * test writes parameters in their own units with setPlain, then reads the result back from a
 * control's accessibility handler, or acts on a control and reads the parameter with plain. The
 * expected texts on a newly opened editor rest on the first program's settings. Within one test
 * the state carries over, so the order of its steps matters.
 */
#include "EditorChildren.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace TestSignals;
using namespace Parameters;

namespace
{
/** The editor asked what a screen reader would be told. */
struct AccessibilityTest
    : ::testing::Test
    , OpenEditor
{
    // Each component's own handler: the one a host window would hand out.
    static std::unique_ptr<juce::AccessibilityHandler> handlerOf (juce::Component& component)
    {
        // Every call builds a new handler that the caller owns. Interfaces fetched from it die
        // with it, so a caller must hold the handler for as long as it uses them.
        return component.createAccessibilityHandler();
    }

    static juce::String valueOf (juce::Component& component)
    {
        // The handler stays in a local because it owns the value interface read below. A control
        // without that interface yields "(no value)", so a comparison fails with a readable text
        // instead of dereferencing null.
        const auto handler = handlerOf (component);
        const auto* value = handler->getValueInterface();
        return value != nullptr ? value->getCurrentValueAsString() : "(no value)";
    }

    std::vector<juce::Component*> visitedBy (std::unique_ptr<juce::ComponentTraverser> traverser)
    {
        std::vector<juce::Component*> visited;

        // The traverser also returns captions and read-outs, which are marked as not accessible.
        // Filtering them out leaves the stops in the traverser's own order, which the focus test
        // compares element by element.
        for (auto* component : traverser->getAllComponents (editor.get()))
            if (component->isAccessible())
                visited.push_back (component);

        return visited;
    }
};
} // namespace

TEST_F (AccessibilityTest, EveryControlHasItsParametersNameAndReadsItsValueAsShown)
{
    struct Row
    {
        juce::Component& control;
        juce::AccessibilityRole role;
        const char *title, *value;
    };

    const auto check = [] (std::initializer_list<Row> rows)
    {
        for (const auto& row : rows)
        {
            // This handler serves the role and the title; valueOf builds another for the value.
            // The title is streamed into the other two checks because one table covers many
            // controls and a bare mismatch would not say which one failed.
            const auto handler = handlerOf (row.control);
            EXPECT_EQ (handler->getRole(), row.role) << row.title;
            EXPECT_EQ (handler->getTitle(), row.title);
            EXPECT_EQ (valueOf (row.control), row.value) << row.title;
        }
    };

    using enum juce::AccessibilityRole;

    for (int number = 1; number <= numBands; ++number)
    {
        auto& strip = children.strip (number);
        const auto band = "Band " + juce::String (number) + " ";
        // The tuples hold references to the controls, since components cannot be copied. This loop
        // covers role and title for every band; values differ from band to band, so they are left
        // to the tables below.
        const std::tuple<juce::Component&, juce::AccessibilityRole, juce::String> controls[] {
            { strip.enableButton, toggleButton, band + "Enabled" },
            { strip.typeBox, comboBox, band + "Type" },
            { strip.freqSlider, slider, band + "Freq" },
            { strip.qSlider, slider, band + "Q" },
            { strip.gainSlider, slider, band + "Gain" },
        };

        for (const auto& [control, role, title] : controls)
        {
            EXPECT_EQ (handlerOf (control)->getRole(), role) << title;
            EXPECT_EQ (handlerOf (control)->getTitle(), title);
        }
    }

    auto &band1 = children.strip (1), &band3 = children.strip (3), &band5 = children.strip (5);

    // As the editor opens, on the first program.
    check ({
        { band1.enableButton, toggleButton, "Band 1 Enabled", "On" },
        { band1.typeBox, comboBox, "Band 1 Type", "HP" },
        { band1.freqSlider, slider, "Band 1 Freq", "80 Hz" },
        { band1.qSlider, slider, "Band 1 Q", "0.71" },
        { band1.gainSlider, slider, "Band 1 Gain", "0.0 dB" },
        { band5.freqSlider, slider, "Band 5 Freq", "10.0 kHz" },
        { children.presetBox, comboBox, "Preset", "Init" },
        { children.bypassButton, toggleButton, "Bypass", "Off" },
    });

    // The new values reach both forms of the spoken text. A frequency of 1500 is at least 1000, so
    // it reads 1500 / 1000 = 1.5 with "kHz"; a gain of 5 gets a plus sign, while -12.5 already
    // carries its own sign.
    setPlain (processor, "enabled3", 0.0f);
    setPlain (processor, "type3", (float) BandType::HighShelf);
    setPlain (processor, "freq3", 1500.0f);
    setPlain (processor, "q3", 0.5f);
    setPlain (processor, "gain3", 5.0f);
    setPlain (processor, "gain5", -12.5f);
    setPlain (processor, bypass, 1.0f);

    check ({
        { band3.enableButton, toggleButton, "Band 3 Enabled", "Off" },
        { band3.typeBox, comboBox, "Band 3 Type", "HS" },
        { band3.freqSlider, slider, "Band 3 Freq", "1.5 kHz" },
        { band3.qSlider, slider, "Band 3 Q", "0.50" },
        { band3.gainSlider, slider, "Band 3 Gain", "+5.0 dB" },
        { band5.gainSlider, slider, "Band 5 Gain", "-12.5 dB" },
        { children.bypassButton, toggleButton, "Bypass", "On" },
    });

    // The box's value is only an abbreviation such as "HS", so its description has to spell the
    // abbreviations out.
    EXPECT_EQ (handlerOf (band3.typeBox)->getDescription(), "HP: High Pass, LS: Low Shelf, Peak, HS: High Shelf, LP: Low Pass");

    // Hosts show the parameters' own texts, which stay plain numbers.
    EXPECT_EQ (processor.parameters.getParameter ("freq3")->getCurrentValueAsText(), "1500");
    EXPECT_EQ (processor.parameters.getParameter ("gain3")->getCurrentValueAsText(), "5.0");
}

TEST_F (AccessibilityTest, CaptionsAndReadOutsAreLeftToTheirControlsAndTheHeaderIsOneText)
{
    for (int number = 1; number <= numBands; ++number)
    {
        auto& strip = children.strip (number);

        for (auto* label : { &strip.freqLabel, &strip.qLabel, &strip.gainLabel })
            EXPECT_FALSE (label->isAccessible()) << "band " << number << " " << label->getText();

        for (auto* readOut : { &strip.freqValue, &strip.qValue, &strip.gainValue })
            EXPECT_FALSE (readOut->isAccessible()) << "band " << number << " " << readOut->getText();
    }

    EXPECT_FALSE (children.presetLabel.isAccessible());

    // PluginHeader joins its title, subtitle and brand with ", " in its constructor, so one
    // component carries all three texts and none needs a stop of its own.
    const auto header = handlerOf (children.header);
    EXPECT_EQ (header->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_EQ (header->getTitle(), "Tarnova, 5-Band Parametric EQ, Vornik");
}

TEST_F (AccessibilityTest, FocusGoesBandByBandThenToThePresetAndBypass)
{
    std::vector<juce::Component*> controls;

    for (int number = 1; number <= numBands; ++number)
    {
        auto& strip = children.strip (number);
        // The insertion order is the expected order: within a strip, the enable button, type,
        // frequency, Q and gain, before the next band begins.
        controls.insert (controls.end(), { &strip.enableButton, &strip.typeBox, &strip.freqSlider, &strip.qSlider, &strip.gainSlider });
    }

    controls.insert (controls.end(), { &children.presetBox, &children.bypassButton });

    // The header and the graph are read out but take no keys, so they come first in the reading
    // order and are absent from the Tab order.
    auto readingOrder = controls;
    readingOrder.insert (readingOrder.begin(), { &children.header, &children.analyzer });

    EXPECT_TRUE (editor->isKeyboardFocusContainer());
    // Comparing whole vectors means an extra, missing or misplaced stop fails the test, not just a
    // wrong neighbour.
    EXPECT_EQ (visitedBy (editor->createFocusTraverser()), readingOrder) << "what a screen reader visits";
    EXPECT_EQ (visitedBy (editor->createKeyboardFocusTraverser()), controls) << "what the Tab key visits";
    EXPECT_FALSE (children.strip (1).freqSlider.getMouseClickGrabsKeyboardFocus()) << "a click leaves the host its shortcuts";
}

TEST_F (AccessibilityTest, DisplayIsAnImageDescribingTheBandsInUse)
{
    // One handler is kept while the parameters change below, so its description has to follow the
    // current values and must not be fixed when the handler is built.
    const auto display = handlerOf (children.analyzer);
    EXPECT_EQ (display->getRole(), juce::AccessibilityRole::image);
    EXPECT_EQ (display->getTitle(), "Frequency response");
    // High and low pass bands are listed without a gain, because gain does not shape them. Peaks
    // and shelves show theirs even at 0.0 dB.
    EXPECT_EQ (display->getDescription(), "Band 1 High Pass 80 Hz, Band 2 Low Shelf 250 Hz 0.0 dB, Band 3 Peak 1.5 kHz 0.0 dB, "
                                          "Band 4 High Shelf 4.0 kHz 0.0 dB, Band 5 Low Pass 10.0 kHz");

    processor.setCurrentProgram (3);
    // Switching off band 4 after the program change must remove it from the text while band 5
    // keeps its number.
    setPlain (processor, "enabled4", 0.0f);
    EXPECT_EQ (display->getDescription(), "Band 1 High Pass 80 Hz, Band 2 Peak 250 Hz -3.0 dB, Band 3 Peak 1.8 kHz +5.0 dB, "
                                          "Band 5 High Shelf 12.0 kHz +1.0 dB");

    for (int number = 1; number <= numBands; ++number)
        setPlain (processor, bandId (Prefix::enabled, number), 0.0f);

    EXPECT_EQ (display->getDescription(), "All bands off: flat");
}

TEST_F (AccessibilityTest, KeysMoveAFocusedControlByItsStep)
{
    struct Case
    {
        const char* id;
        juce::KeyPress key;
        float from, to;
    };

    constexpr auto shift = juce::ModifierKeys::shiftModifier;
    // Starting and expected values are in the parameter's units. Shift takes a larger step: gain
    // moves by 1.0 dB instead of 0.1. From 23.6 that would give 24.6, so the result stops at the
    // upper limit of 24.0. The rows that start at a lower limit expect no movement.
    const Case cases[] {
        { "freq3", juce::KeyPress (juce::KeyPress::upKey), 1500.0f, 1501.0f },
        { "freq3", juce::KeyPress (juce::KeyPress::leftKey), 1500.0f, 1499.0f },
        { "q2", juce::KeyPress (juce::KeyPress::rightKey), 0.71f, 0.72f },
        { "gain4", juce::KeyPress (juce::KeyPress::downKey), 0.0f, -0.1f },
        { "gain4", juce::KeyPress (juce::KeyPress::upKey, shift, 0), 0.0f, 1.0f },
        { "gain4", juce::KeyPress (juce::KeyPress::upKey, shift, 0), 23.6f, 24.0f },
        { "gain4", juce::KeyPress (juce::KeyPress::downKey), -24.0f, -24.0f },
        { "q2", juce::KeyPress (juce::KeyPress::downKey, shift, 0), 0.1f, 0.1f },
        // At the bottom of a skewed range the share of travel is less than a step: one step then.
        { "freq1", juce::KeyPress (juce::KeyPress::upKey, shift, 0), 20.0f, 21.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + juce::String (c.from) + ", " + c.key.getTextDescription());
        const auto id = juce::String (c.id);
        // The id selects the control: "freq3" ends in 3, which gives the strip, and its prefix
        // gives the knob. An id that starts with neither the frequency nor the Q prefix falls
        // through to gain.
        const auto band = id.getTrailingIntValue();
        auto& strip = children.strip (band);
        auto& knob = id.startsWith (Prefix::freq) ? strip.freqSlider : id.startsWith (Prefix::q) ? strip.qSlider : strip.gainSlider;

        setPlain (processor, id, c.from);
        // True means the knob used the key, and it is expected even where the value is already at
        // its limit. The next check reads the parameter, not the slider, so it also covers the
        // link between them.
        EXPECT_TRUE (knob.keyPressed (c.key));
        EXPECT_NEAR (plain (processor, id), c.to, 1.0e-4);
    }

    // A knob keeps to itself only the keys it uses; the host gets the rest.
    auto& knob = children.strip (1).gainSlider;
    // The last key is an arrow the knob does use on its own; with the command modifier it must be
    // passed on.
    for (const auto& key : { juce::KeyPress (' '), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier, 0) })
        EXPECT_FALSE (knob.keyPressed (key)) << key.getTextDescription();

    auto& typeBox = children.strip (2).typeBox;
    // Band 2 opens as a low shelf, and Peak is the entry after it in the box.
    EXPECT_TRUE (typeBox.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (typeBox.getText(), "Peak") << "the next type; the box tells its attachment later, as for a click";
}

TEST_F (AccessibilityTest, TypedValuesAreReadInTheirUnits)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expected;
    };

    // Units are matched in the order "khz", "hz", "k". The order matters because "2.5 khz" also
    // ends in "hz", which would leave "2.5 k" as the number. With "k", 2.5 becomes 2.5 * 1000 =
    // 2500. Numbers beyond the range are limited, so 99 kHz gives this band's maximum of 8000. "5
    // dB" has no frequency unit, so the whole text is tried as a number and refused.
    const Case cases[] {
        { "freq3", "2.5 kHz", 2500.0f },
        { "freq3", "2.5k", 2500.0f },
        { "freq3", "440 Hz", 440.0f },
        { "freq3", "1234", 1234.0f },
        { "freq3", "1.5 KHZ", 1500.0f },
        { "freq3", "99 kHz", 8000.0f },
        { "q3", "2.5", 2.5f },
        { "q3", "0.05", 0.1f },
        { "gain3", "-3 dB", -3.0f },
        { "gain3", "+4.5dB", 4.5f },
        { "gain3", "6", 6.0f },
        // Not a value: the knob stays where it was (500 Hz, Q 1, 0 dB).
        { "freq3", "loud", 500.0f },
        { "freq3", "5 dB", 500.0f },
        { "gain3", "+-3", 0.0f },
        { "q3", "", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed \"" + c.typed + "\"");
        // All three values are reset before each case, so a refused text shows up as the starting
        // value and not as a leftover from the case before.
        setPlain (processor, "freq3", 500.0f);
        setPlain (processor, "q3", 1.0f);
        setPlain (processor, "gain3", 0.0f);

        auto& strip = children.strip (3);
        const auto id = juce::String (c.id);
        auto& knob = id.startsWith (Prefix::freq) ? strip.freqSlider : id.startsWith (Prefix::q) ? strip.qSlider : strip.gainSlider;

        // The temporary handler lives until the end of this statement, which is just long enough
        // for the interface it owns.
        handlerOf (knob)->getValueInterface()->setValueAsString (c.typed);
        EXPECT_NEAR (plain (processor, id), c.expected, 1.0e-4);
    }
}

TEST_F (AccessibilityTest, AnIncrementMovesAKnobByWhatAListenerHears)
{
    // As the platforms do it: the value moves by the range's interval, within the range.
    const auto step = [] (juce::Component& knob, int direction)
    {
        const auto handler = handlerOf (knob);
        auto* value = handler->getValueInterface();
        // The range is fetched again for every step because a frequency knob's interval depends on
        // its current value. From 80, 12 % gives 89.6, rounded to 90; from 90 it gives 100.8,
        // rounded to 101. An interval kept from the first step would give the wrong second value.
        const auto range = value->getRange();
        value->setValue (
            juce::jlimit (range.getMinimumValue(), range.getMaximumValue(), value->getCurrentValue() + direction * range.getInterval()));
    };

    struct Case
    {
        const char* id;
        float from;
        int direction;
        std::vector<const char*> spokenAfterEach;
    };

    // A Freq increment is 12 % of the frequency, on the parameter's 1 Hz grid; Q and Gain keep their
    // parameter's step.
    const Case cases[] {
        { "freq1", 80.0f, 1, { "90 Hz", "101 Hz", "113 Hz" } },
        { "freq1", 20.0f, 1, { "22 Hz", "25 Hz" } },
        { "freq1", 20.0f, -1, { "20 Hz" } },
        { "freq2", 250.0f, -1, { "220 Hz", "194 Hz" } },
        { "freq2", 950.0f, 1, { "1.1 kHz", "1.2 kHz" } },
        { "freq3", 1500.0f, 1, { "1.7 kHz", "1.9 kHz", "2.1 kHz" } },
        { "freq3", 1500.0f, -1, { "1.3 kHz", "1.2 kHz", "1.0 kHz" } },
        { "freq4", 4000.0f, 1, { "4.5 kHz", "5.0 kHz" } },
        { "freq4", 500.0f, -1, { "500 Hz" } },
        { "freq5", 10000.0f, -1, { "8.8 kHz", "7.7 kHz" } },
        { "freq5", 19000.0f, 1, { "20.0 kHz", "20.0 kHz" } },
        { "q2", 0.71f, 1, { "0.72", "0.73" } },
        { "gain4", 0.0f, -1, { "-0.1 dB", "-0.2 dB" } },
    };

    for (const auto& c : cases)
    {
        const auto id = juce::String (c.id);
        auto& strip = children.strip (id.getTrailingIntValue());
        auto& knob = id.startsWith (Prefix::freq) ? strip.freqSlider : id.startsWith (Prefix::q) ? strip.qSlider : strip.gainSlider;
        // The start is set once per case, so the steps below build on each other.
        setPlain (processor, id, c.from);

        for (size_t index = 0; index < c.spokenAfterEach.size(); ++index)
        {
            SCOPED_TRACE (id + " from " + juce::String (c.from) + ", step " + juce::String ((int) index + 1) + " by "
                          + juce::String (c.direction));
            step (knob, c.direction);
            // The spoken text is rounded more coarsely than the value: 950 rises to 1064 and reads
            // "1.1 kHz". The check after it therefore compares the parameter with the knob's full
            // value.
            EXPECT_EQ (valueOf (knob), c.spokenAfterEach[index]);
            EXPECT_FLOAT_EQ (plain (processor, id), (float) knob.getValue()) << "the parameter follows";
        }
    }
}

TEST_F (AccessibilityTest, WindowHasItsNameAndAPassBandsGainSaysItDoesNothing)
{
    EXPECT_EQ (handlerOf (*editor)->getTitle(), "Tarnova");

    // Each call asks a new handler, so the answer reflects the band's type at that moment.
    const auto gainDescription = [this] (int band) { return handlerOf (children.strip (band).gainSlider)->getDescription(); };

    // As the editor opens: band 1 is a high pass, band 5 a low pass.
    EXPECT_EQ (gainDescription (1), "Gain has no effect on a high pass");
    EXPECT_EQ (gainDescription (3), "");
    EXPECT_EQ (gainDescription (5), "Gain has no effect on a low pass");

    struct Case
    {
        int band;
        BandType type;
        bool byTheUser;
        const char* description;
    };

    using enum BandType;
    // The cases run in order without a reset. Band 5 becomes a low shelf before it returns to low
    // pass, so its last case is a real change, and band 1 is left as a low pass for the steps
    // after the loop.
    const Case cases[] {
        { 1, Peak, false, "" },
        { 1, LowPass, false, "Gain has no effect on a low pass" },
        { 3, HighPass, true, "Gain has no effect on a high pass" },
        { 3, HighShelf, true, "" },
        { 5, LowShelf, true, "" },
        { 5, LowPass, false, "Gain has no effect on a low pass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("band " + juce::String (c.band) + " to type " + juce::String ((int) c.type)
                      + (c.byTheUser ? " by the user" : " by the host"));
        auto& strip = children.strip (c.band);

        // The synchronous notification delivers the choice before the call returns, so the
        // parameter can be checked at once. The item index is the type's enum value, which
        // requires the box to list the types in enum order.
        if (c.byTheUser)
            strip.typeBox.setSelectedItemIndex ((int) c.type, juce::sendNotificationSync);
        else
            setPlain (processor, bandId (Prefix::type, c.band), (float) c.type);

        // If the type never arrived, the description check would say nothing about the case, so
        // the test stops here.
        ASSERT_EQ (plain (processor, bandId (Prefix::type, c.band)), (float) c.type);
        EXPECT_EQ (gainDescription (c.band), c.description);
    }

    // Still adjustable on a pass band, and kept for when the band turns back.
    auto& band1 = children.strip (1);
    ASSERT_EQ (plain (processor, "type1"), (float) LowPass);
    EXPECT_TRUE (band1.gainSlider.isEnabled());
    // The gain is changed while it has no audible effect. The parameter must still take 6.0 and
    // hold it through the switch to Peak, where the description becomes empty again.
    band1.gainSlider.setValue (6.0, juce::sendNotificationSync);
    setPlain (processor, "type1", (float) Peak);
    EXPECT_FLOAT_EQ (plain (processor, "gain1"), 6.0f);
    EXPECT_EQ (gainDescription (1), "");
}
