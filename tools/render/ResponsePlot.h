#pragma once

#include <PluginProcessor.h>

/** The editor's response display for the processor's current settings, drawn at the given size and
    sample rate.
*/
juce::Image drawResponse (TarnovaAudioProcessor&, int width, int height, double sampleRate);
