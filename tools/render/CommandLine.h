#pragma once

#include <Presets.h>
#include <juce_core/juce_core.h>

/** What the user asked tarnova-render to do. */
struct RenderOptions
{
    juce::StringArray inputs;
    juce::String output;
    juce::String program;
    juce::StringArray settings; // "ID=VALUE", in the order given
    juce::String stateFile, saveStateFile;
    juce::String presetName; // --save-preset; empty when no preset is asked for
    bool savePreset = false;
    Presets::Formats presetFormats;
    juce::String presetFolder; // empty: each format's usual folder
    juce::String format; // "wav", "aiff" or "flac"; empty keeps the input's
    int bits = 0; // 0 keeps the input's
    juce::String responseFrequencies;
    double rate = 48000.0; // for --response and --plot
    juce::String plotFile;
    int plotWidth = 960, plotHeight = 280;
    bool list = false, force = false, quiet = false, help = false;
};

/** Parses the arguments (without the program name). Returns an error message, or an empty string. */
juce::String parseCommandLine (const juce::StringArray& arguments, RenderOptions& options);

juce::String usageText();
