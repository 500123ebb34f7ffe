#pragma once

#include <PluginProcessor.h>

/** Draws the editor's response display for the processor's current settings into a PNG file, at
    the given size and sample rate. Returns an error message, or an empty string.
*/
juce::String plotResponse (TarnovaAudioProcessor&, const juce::File& pngFile, int width, int height, double sampleRate);
