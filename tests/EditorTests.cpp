/*
 * Opens real editors on real processors and checks the layout, the read-outs, the links between
 * controls and parameters, the preset selector and the life of the shared look. A typical check
 * changes one end, a parameter, a program or a control, and reads the other. Tests in which the
 * host changes the program while the editor is open handle the posted messages before they look at
 * the selector. Controls are reached through EditorChildren, which relies on the order in which
 * the editor adds them.
 */
#include "EditorChildren.h"
#include "TestSignals.h"

#include <FactoryPrograms.h>
#include <gtest/gtest.h>
#include <thread>

using namespace TestSignals;
using namespace Parameters;

namespace
{
// Googletest builds a new fixture for each test, so each starts with a new processor and a freshly
// opened editor, and no edit carries over.
struct EditorTest
    : ::testing::Test
    , OpenEditor
{
};

using SharedLook = juce::SharedResourcePointer<suite::VornikLookAndFeel>;

bool sharedLookExists()
{
    // Asks without creating: constructing a SharedLook here would bring the object to life and the
    // answer would always be true. The returned optional goes at the end of the statement, so the
    // check doesn't keep the look alive.
    return SharedLook::getSharedObjectWithoutCreating().has_value();
}

/** Counts the parameter changes the host is told of while it lives. */
struct ParameterChanges final : juce::AudioProcessorListener
{
    // Must go before the processor does, as the destructor takes the listener off it.
    explicit ParameterChanges (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~ParameterChanges() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int count = 0;
};

/** A combo box's list is placed on the display it would show on, so it needs one even when it pops
    up inside the editor, as it does here to keep a window of its own out of the test.
*/
bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** While it lives, a combo box pops its list up inside its parent. */
struct ListInsideParent final : juce::LookAndFeel_V4
{
    explicit ListInsideParent (juce::ComboBox& boxToUse)
        : box (boxToUse)
    {
        box.setLookAndFeel (this);
    }

    // The box only refers to its look, so it must let go before this object is destroyed; with
    // nullptr it goes back to the look it inherits from its parent.
    ~ListInsideParent() override { box.setLookAndFeel (nullptr); }

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& comboBox, juce::Label& label) override
    {
        // The standard options are kept, as they preselect the item the box shows and
        // chooseFromList counts its steps down from there. Only the parent is added, which puts
        // the list inside that component and not in a desktop window.
        return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (comboBox, label).withParentComponent (comboBox.getParentComponent());
    }

    juce::ComboBox& box;
};

/** Opens the box's list as a screen reader does, goes down the given number of items from the one
    shown and presses Return; then lets the list close and the box tell of a change.
*/
void chooseFromList (juce::ComboBox& box, int itemsDown)
{
    // A list left open by a failed check closes all the same.
    const juce::ScopeGuard closeList { []
                                       {
                                           // Dismissing only starts the closing; the posted
                                           // messages finish it, so that no modal list is left for
                                           // the next test.
                                           juce::PopupMenu::dismissAllActiveMenus();
                                           handlePostedMessages();
                                       } };

    // A failed ASSERT returns from this function only, so the caller's own checks still run.
    ASSERT_TRUE (box.createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press));

    // An open list is modal, which is how it can be found without a handle from the box.
    auto* list = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (list, nullptr) << "no list popped up";

    for (int i = 0; i < itemsDown; ++i)
        list->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    list->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The list closes in one turn; the box reports a new selection in the next.
    ASSERT_TRUE (handlePostedMessages());
    ASSERT_TRUE (handlePostedMessages());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the list stayed open";
}
} // namespace

TEST_F (EditorTest, WindowIsFixedAt1000By695)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 695));
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (editor->getNumChildComponents(), EditorChildren::numChildren) << "no resize corner, nothing extra";
}

TEST_F (EditorTest, ChildrenSitWhereTheLayoutPutsThem)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &children.header, { 0, 0, 1000, 55 } },          { &children.analyzer, { 20, 75, 960, 280 } },
        { &children.presetLabel, { 20, 635, 60, 40 } },    { &children.presetBox, { 85, 635, 235, 40 } },
        { &children.bypassButton, { 575, 635, 150, 40 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
}

TEST_F (EditorTest, EveryStripLaysOutItsControlsAlike)
{
    for (int number = 1; number <= numBands; ++number)
    {
        SCOPED_TRACE ("band " + std::to_string (number));
        // Strips are 185 pixels apart, so band 1 starts at x = 40 and band 3 at 410. The
        // rectangles below are relative to that corner: band 3's freqSlider at (5, 65) is expected
        // at (415, 440) in the editor.
        const juce::Point<int> origin { 40 + 185 * (number - 1), 375 };
        auto& strip = children.strip (number);

        const std::pair<const char*, std::pair<juce::Component*, juce::Rectangle<int>>> expected[] {
            { "enableButton", { &strip.enableButton, { 5, 0, 170, 22 } } }, { "typeBox", { &strip.typeBox, { 5, 24, 170, 18 } } },
            { "freqLabel", { &strip.freqLabel, { 0, 49, 87, 16 } } },       { "freqSlider", { &strip.freqSlider, { 5, 65, 77, 70 } } },
            { "freqValue", { &strip.freqValue, { 0, 135, 87, 18 } } },      { "qLabel", { &strip.qLabel, { 92, 49, 88, 16 } } },
            { "qSlider", { &strip.qSlider, { 97, 65, 78, 70 } } },          { "qValue", { &strip.qValue, { 92, 135, 88, 18 } } },
            { "gainLabel", { &strip.gainLabel, { 46, 147, 87, 16 } } },     { "gainSlider", { &strip.gainSlider, { 51, 163, 77, 70 } } },
            { "gainValue", { &strip.gainValue, { 46, 233, 87, 18 } } },
        };

        for (const auto& [name, item] : expected)
            EXPECT_EQ (item.first->getBounds(), item.second + origin) << name;
    }
}

TEST_F (EditorTest, StripsShowTheirBandAsBuilt)
{
    auto& band3 = children.strip (3);

    EXPECT_EQ (band3.enableButton.getButtonText(), "3");
    EXPECT_TRUE (band3.enableButton.getToggleState());
    EXPECT_EQ (band3.typeBox.getText(), "Peak");
    EXPECT_EQ (band3.freqLabel.getText(), "Freq");
    EXPECT_EQ (band3.qLabel.getText(), "Q");
    EXPECT_EQ (band3.gainLabel.getText(), "Gain");
    EXPECT_EQ (band3.freqValue.getText(), "1.5kHz");
    EXPECT_EQ (band3.qValue.getText(), "1.00");
    EXPECT_EQ (band3.gainValue.getText(), "0.0dB");

    // Item ids start at 1 because JUCE's combo box uses 0 for nothing selected.
    juce::StringArray items;
    for (int i = 0; i < band3.typeBox.getNumItems(); ++i)
        items.add (band3.typeBox.getItemText (i) + "=" + juce::String (band3.typeBox.getItemId (i)));
    EXPECT_EQ (items.joinIntoString (" "), "HP=1 LS=2 Peak=3 HS=4 LP=5");

    EXPECT_EQ (children.strip (1).freqValue.getText(), "80Hz");
    EXPECT_EQ (children.strip (5).freqValue.getText(), "10.0kHz");
    EXPECT_EQ (children.strip (1).qValue.getText(), "0.71");
}

TEST_F (EditorTest, ReadOutsFollowTheHostsValues)
{
    struct Case
    {
        const char* prefix;
        int band;
        float value;
        const char* text;
    };

    // The formats are tried at their edges: whole hertz up to 999, kHz with one decimal from 1000,
    // two decimals for Q (0.707 becomes 0.71), and a plus sign for gains above zero but none for
    // 0.0.
    const Case cases[] {
        { Prefix::freq, 1, 20.0f, "20Hz" },       { Prefix::freq, 3, 200.0f, "200Hz" },   { Prefix::freq, 3, 999.0f, "999Hz" },
        { Prefix::freq, 3, 1000.0f, "1.0kHz" },   { Prefix::freq, 3, 8000.0f, "8.0kHz" }, { Prefix::freq, 5, 12000.0f, "12.0kHz" },
        { Prefix::freq, 5, 20000.0f, "20.0kHz" }, { Prefix::q, 2, 0.1f, "0.10" },         { Prefix::q, 2, 0.707f, "0.71" },
        { Prefix::q, 2, 10.0f, "10.00" },         { Prefix::gain, 4, -24.0f, "-24.0dB" }, { Prefix::gain, 4, -4.0f, "-4.0dB" },
        { Prefix::gain, 4, 0.0f, "0.0dB" },       { Prefix::gain, 4, 0.1f, "+0.1dB" },    { Prefix::gain, 4, 24.0f, "+24.0dB" },
    };

    for (const auto& c : cases)
    {
        // No messages are handled between this and the check, so the read-out has to change within
        // the call.
        setPlain (processor, bandId (c.prefix, c.band), c.value);

        auto& strip = children.strip (c.band);
        // c.prefix is a plain character pointer, so it is wrapped in a juce::String to compare
        // text and not addresses.
        const auto& readOut = juce::String (c.prefix) == Prefix::freq ? strip.freqValue
                              : juce::String (c.prefix) == Prefix::q  ? strip.qValue
                                                                      : strip.gainValue;
        EXPECT_EQ (readOut.getText(), c.text) << bandId (c.prefix, c.band) << " = " << c.value;
    }
}

TEST_F (EditorTest, ControlsFollowTheHostAndWriteBack)
{
    auto& band2 = children.strip (2);

    setPlain (processor, "enabled2", 0.0f);
    setPlain (processor, "type2", (float) BandType::HighShelf);
    setPlain (processor, bypass, 1.0f);

    EXPECT_FALSE (band2.enableButton.getToggleState());
    EXPECT_TRUE (band2.gainSlider.isEnabled()) << "a band switched off keeps its knobs usable";
    EXPECT_EQ (band2.typeBox.getText(), "HS");
    EXPECT_TRUE (children.bypassButton.getToggleState());

    // Synchronous notification runs the listeners of the slider, and of the box below, before the
    // call returns, so the parameters can be read at once.
    band2.gainSlider.setValue (-6.0, juce::sendNotificationSync);
    band2.typeBox.setSelectedId (1, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (plain (processor, "gain2"), -6.0f);
    EXPECT_EQ (plain (processor, "type2"), (float) BandType::HighPass);
    EXPECT_EQ (band2.gainValue.getText(), "-6.0dB");
}

TEST_F (EditorTest, PresetSelectorListsThePrograms)
{
    auto& box = children.presetBox;
    juce::StringArray items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));

    EXPECT_EQ (items.joinIntoString (", "), "1 Init, 2 Bright Air, 3 Warm Body, 4 Vocal Clarity, 5 Bass Tighten");
    EXPECT_EQ (box.getText(), "Init");
    EXPECT_EQ (children.presetLabel.getText(), "Preset:");
    EXPECT_EQ (children.bypassButton.getButtonText(), "BYPASS");
}

TEST (EditorPrograms, OpensOnTheProgramTheHostChose)
{
    TarnovaAudioProcessor processor;
    // Chosen before an editor exists, so no change notice can reach one: the editor has to ask the
    // processor as it is built. Program 2 has id 3 in the selector, as ids are program numbers
    // plus one.
    processor.setCurrentProgram (2);

    const std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    EditorChildren children { *editor };

    EXPECT_EQ (children.presetBox.getSelectedId(), 3);
    EXPECT_EQ (children.presetBox.getText(), "Warm Body");
}

TEST_F (EditorTest, PickingAProgramAppliesIt)
{
    // Bypass goes on first so that the load can be seen to clear it; a program sets more than the
    // bands.
    setPlain (processor, bypass, 1.0f);
    ASSERT_TRUE (children.bypassButton.getToggleState());

    // Id 4 is program 3, Vocal Clarity.
    children.presetBox.setSelectedId (4, juce::sendNotificationSync);

    auto& band2 = children.strip (2);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_FALSE (children.bypassButton.getToggleState());
    EXPECT_EQ (band2.typeBox.getText(), "Peak");
    EXPECT_EQ (band2.freqSlider.getValue(), 250.0);
    EXPECT_NEAR (band2.qSlider.getValue(), 1.5, 1.0e-6);
    EXPECT_NEAR (band2.gainSlider.getValue(), -3.0, 1.0e-6);
    EXPECT_EQ (band2.freqValue.getText(), "250Hz");
    EXPECT_EQ (band2.qValue.getText(), "1.50");
    EXPECT_EQ (band2.gainValue.getText(), "-3.0dB");
}

TEST_F (EditorTest, SelectorShowsTheProgramWhicheverThreadChoseIt)
{
    struct Case
    {
        bool fromAnotherThread;
        int program;
    };

    // Covers both threads, program 0 and, in the last row, a program chosen again while it is
    // already shown.
    const Case cases[] { { false, 3 }, { true, 1 }, { true, 0 }, { false, 4 }, { true, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fromAnotherThread ? "another thread" : "message thread") + ", program " + juce::String (c.program));

        // Joining at once puts the program change wholly before the edit below, so the cases
        // differ only in the thread the change comes from.
        if (c.fromAnotherThread)
            std::thread ([&] { processor.setCurrentProgram (c.program); }).join();
        else
            processor.setCurrentProgram (c.program);

        // An edit after the program, which the selector must not undo by loading it again.
        setPlain (processor, "gain3", 7.0f);

        // If bringing the selector up to date loaded the program again, gain3 would lose its 7 dB,
        // which the check below would show.
        ASSERT_TRUE (handlePostedMessages());
        EXPECT_EQ (children.presetBox.getSelectedId(), c.program + 1);
        EXPECT_EQ (children.presetBox.getText(), processor.getProgramName (c.program));
        EXPECT_FLOAT_EQ (plain (processor, "gain3"), 7.0f);
        EXPECT_EQ (processor.getCurrentProgram(), c.program);
    }

    // A restored state brings its program along.
    TarnovaAudioProcessor saved;
    // A second processor makes the state, so the one under test meets program 2 only through
    // setStateInformation.
    saved.setCurrentProgram (2);
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    ASSERT_TRUE (handlePostedMessages());
    EXPECT_EQ (children.presetBox.getText(), "Warm Body");
}

TEST_F (EditorTest, ChoosingFromTheListLoadsTheProgramAgainOrAnother)
{
    struct Case
    {
        // Program numbers count from 0, and loaded is shown plus itemsDown: { 2, 2, 4 } opens on
        // program 2 and takes the second item below it. JUCE's combo box reports no change when
        // the selected item is picked again, so the rows with 0 steps check that the editor loads
        // the program all the same.
        int shown, itemsDown, loaded;
    };

    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // From a program the host chose, so the box did not choose it itself. The shown one is loaded
    // again over the edits made since.
    const Case cases[] { { 3, 0, 3 }, { 0, 0, 0 }, { 1, 1, 2 }, { 4, 0, 4 }, { 2, 2, 4 } };
    const ListInsideParent listInside { children.presetBox };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("shown " + juce::String (c.shown) + ", " + juce::String (c.itemsDown) + " down");
        std::thread ([&] { processor.setCurrentProgram (c.shown); }).join();
        ASSERT_TRUE (handlePostedMessages());

        setPlain (processor, bypass, 1.0f);
        setPlain (processor, "freq4", 600.0f);
        setPlain (processor, "gain2", 6.0f);

        // Starts after the edits, so it counts only what the choice writes. Loading twice would
        // give double the number of parameters.
        ParameterChanges changes { processor };
        chooseFromList (children.presetBox, c.itemsDown);

        EXPECT_EQ (processor.getCurrentProgram(), c.loaded);
        EXPECT_EQ (children.presetBox.getText(), processor.getProgramName (c.loaded));
        EXPECT_EQ (plain (processor, bypass), 0.0f);
        // Parameter ids count bands from 1 and the program's array from 0, so freq4 is bands[3]
        // and gain2 is bands[1].
        EXPECT_EQ (plain (processor, "freq4"), FactoryPrograms::get (c.loaded).bands[3].frequency);
        EXPECT_FLOAT_EQ (plain (processor, "gain2"), FactoryPrograms::get (c.loaded).bands[1].gain);
        EXPECT_EQ (changes.count, processor.getParameters().size()) << "loaded once: each parameter written once";
    }
}

TEST (EditorLifetime, TwoEditorsShareOneLookAndCloseInEitherOrder)
{
    for (const auto firstClosed : { 0, 1 })
    {
        SCOPED_TRACE ("first closed: editor " + std::to_string (firstClosed));
        TarnovaAudioProcessor processorA, processorB;
        std::array<std::unique_ptr<juce::AudioProcessorEditor>, 2> editors {
            std::unique_ptr<juce::AudioProcessorEditor> (processorA.createEditor()),
            std::unique_ptr<juce::AudioProcessorEditor> (processorB.createEditor())
        };

        // The EditorChildren is a temporary, but the look it leads to is shared and lives as long
        // as one editor does, so lookA can still be compared after its own editor has closed.
        auto& lookA = EditorChildren (*editors[0]).strip (1).freqSlider.getLookAndFeel();
        auto& lookB = EditorChildren (*editors[1]).strip (5).gainSlider.getLookAndFeel();
        EXPECT_EQ (&lookA, &lookB);
        EXPECT_NE (dynamic_cast<suite::VornikLookAndFeel*> (&lookA), nullptr);

        editors[(size_t) firstClosed].reset();
        ASSERT_TRUE (sharedLookExists()) << "the other editor still uses it";

        auto& survivor = *editors[(size_t) (1 - firstClosed)];
        EXPECT_EQ (&EditorChildren (survivor).strip (3).qSlider.getLookAndFeel(), &lookA);
        // Painting draws with the look, so the snapshot checks that the open editor can still use
        // it after the other has closed.
        EXPECT_TRUE (survivor.createComponentSnapshot (survivor.getLocalBounds()).isValid());

        editors[(size_t) (1 - firstClosed)].reset();
        EXPECT_FALSE (sharedLookExists()) << "released with the last editor, long before the module unloads";
    }
}

TEST (EditorLifetime, OpeningAndClosingAHundredTimes)
{
    TarnovaAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 256);
    auto buffer = noise (2, 256);

    for (int round = 0; round < 100; ++round)
    {
        {
            // Unlike createEditor, this records the editor as the processor's active one. That is
            // why editorBeingDeleted has to be called before the pointer deletes it; the check
            // after the block sees that the record is gone.
            const std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };
            EditorChildren children { *editor };
            auto& strip = children.strip (round % numBands + 1);

            // The program goes in before the gain, as loading it writes the gains too.
            processor.setCurrentProgram (round % processor.getNumPrograms());
            // Runs from -24 to 24 dB in steps of 1: round 0 gives -24, round 24 gives 0, round 48
            // gives 24 and round 49 starts over.
            setPlain (processor, bandId (Prefix::gain, round % numBands + 1), (float) (round % 49 - 24));
            strip.freqSlider.setValue (strip.freqSlider.getMinimum(), juce::sendNotificationSync);
            process (processor, buffer, 64);

            // An image in memory takes the painting, so each round draws the editor without
            // needing a window.
            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);

            // As a host's wrapper does before it deletes the editor.
            processor.editorBeingDeleted (editor.get());
        }

        ASSERT_EQ (processor.getActiveEditor(), nullptr);
    }

    // One reference left behind in any of the hundred rounds would keep the look alive here.
    EXPECT_FALSE (sharedLookExists());
}
