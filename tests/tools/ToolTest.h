#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** What a run of a built tool printed, standard output and standard error together. */
struct ToolRun
{
    int exitCode;
    juce::String output;
};

/** Runs a built tool with the arguments, in a working folder when one is given. */
ToolRun runTool (const juce::String& path, const juce::StringArray& arguments, const juce::File& workingFolder = {});

/** A fresh folder per test, removed afterwards, for the tools' inputs and outputs. */
struct ToolFolderTest : ::testing::Test
{
    juce::File folder = juce::File::createTempFile ("tarnova-tool-test");

    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Every file below the folder, hidden ones too (a temporary file left behind is a fault), by
        path relative to it, sorted.
    */
    juce::StringArray filesInFolder() const;
};
