#pragma once

#include <SharedOptions.h>

/** What the user asked tarnova-render to do. */
struct RenderOptions
{
    SharedOptions shared; // the sample rate is for --response and --plot
    juce::StringArray inputs;
    juce::String output;
    juce::String format; // "wav", "aiff" or "flac"; empty keeps the input's
    int bits = 0; // 0 keeps the input's
    juce::String responseFrequencies;
    int jobs = 0; // files rendered at once; 0: one per core
    bool list = false, quiet = false;
};

/** Parses the arguments (without the program name). Returns an error message, or an empty string. */
juce::String parseCommandLine (const juce::StringArray& arguments, RenderOptions& options);

juce::String usageText();
