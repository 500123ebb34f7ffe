#pragma once

#include "EqualiserFit.h"

#include <SharedOptions.h>

/** What the user asked tarnova-fit to do. */
struct FitCommand
{
    // The starting settings are for the bands kept as they are; the sample rate is the one the
    // bands are designed for.
    SharedOptions shared;

    // The target: a curve, a measurement (and goal), or two recordings.
    juce::String curveFile, column, measuredFile, goalFile, referenceFile, sourceFile;
    /** The --smooth fraction of an octave; none given, --match smooths by its own default and the
        other targets are not smoothed.
    */
    std::optional<double> smoothingOctaves;
    double limitDb = 12.0;

    EqualiserFit::Options fit;
};

/** Parses the arguments (without the program name). Returns an error message, or an empty string. */
juce::String parseFitCommandLine (const juce::StringArray& arguments, FitCommand&);

juce::String fitUsageText();
