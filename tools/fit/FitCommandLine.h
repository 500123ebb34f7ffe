#pragma once

#include "EqualiserFit.h"

#include <Presets.h>

#include <juce_core/juce_core.h>

/** What the user asked tarnova-fit to do. */
struct FitCommand
{
    // The target: a curve, a measurement (and goal), or two recordings.
    juce::String curveFile, column, measuredFile, goalFile, referenceFile, sourceFile;
    double smoothingOctaves = 1.0 / 6.0, limitDb = 12.0;

    // Starting settings, for the bands kept as they are.
    juce::String stateFile, program;
    juce::StringArray settings;

    EqualiserFit::Options fit;

    juce::String saveStateFile, plotFile;
    juce::String presetName, presetFolder; // presets are saved when the name is given
    Presets::Formats presetFormats;
    int plotWidth = 960, plotHeight = 280;
    bool force = false, help = false;
};

/** Parses the arguments (without the program name). Returns an error message, or an empty string. */
juce::String parseFitCommandLine (const juce::StringArray& arguments, FitCommand&);

juce::String fitUsageText();
