/*
 * Checks what a host can learn from the processor before any audio runs: its fixed answers, the
 * bus layouts it takes or refuses, and its creation through the plug-in factory. Each test builds
 * a processor of its own, so nothing carries over from one to the next.
 */
#include "TestSignals.h"

#include <gtest/gtest.h>

TEST (HostContract, FixedAnswers)
{
    TarnovaAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Tarnova");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // Hosts offer the plug-in's own "bypass" as their bypass switch.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
    EXPECT_EQ (processor.getNumPrograms(), 5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // These two stop the test on failure, since the lines below dereference bus 0 on both sides.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "In");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Out");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (HostContract, LayoutsAcceptedAndRefused)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set input, output;
        bool accepted;
    };

    // The output decides: every accepted row ends in stereo, whatever its input, even a disabled
    // one. Mono to mono is refused although both sides match.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true },    { Set::mono(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), true },  { Set::create5point1(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },     { Set::stereo(), Set::create5point1(), false },
        { Set::stereo(), Set::disabled(), false }, { Set::mono(), Set::mono(), false },
    };

    TarnovaAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // This only asks about the layout and does not apply it, so the rows cannot influence each
        // other.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " in, " << c.output.getDescription() << " out";
    }
}

TEST (HostContract, CreatedThroughTheFactoryWithAnEditor)
{
    // The factory hands over a raw pointer that the caller owns.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getName(), "Tarnova");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    // The processor remembers its active editor, so it has to be told before the editor is
    // destroyed.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
