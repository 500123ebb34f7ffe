#pragma once

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

/** What a run of a built tool printed, standard output and standard error together. */
struct ToolRun
{
    int exitCode;
    juce::String output;
};

/** Runs a built tool with the arguments, in a working folder when one is given. */
ToolRun runTool (const juce::String& path, const juce::StringArray& arguments, const juce::File& workingFolder = {});

/** WAV, AIFF and FLAC, for the tests' own audio files. */
juce::AudioFormatManager& audioFormats();

/** Writes samples to an audio file of the format its extension names, replacing any file there. */
void writeAudio (const juce::File&, const juce::AudioBuffer<float>& samples, int bits = 32, double rate = 48000.0);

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
