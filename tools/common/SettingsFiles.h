#pragma once

#include "SharedOptions.h"
#include "ToolRun.h"

#include <PluginProcessor.h>

#include <juce_graphics/juce_graphics.h>

/** The shared options' files: the settings to start from, and the state, plot and presets that
    save the result. Both tools take the same steps in the same order, so a file means the same in both.
*/
namespace SettingsFiles
{
/** --state, then --program, then each --set, problems reported; false when one cannot be honoured. */
bool applyStartingSettings (TarnovaAudioProcessor&, const SharedOptions&, Reporter&);

/** Every file the options ask for checked before any is written: an existing one needs --force, a
    preset name must suit the presets. An error message, or an empty string.
*/
juce::String checkOutputs (const SharedOptions&);

/** Writes the state, the plot (when asked for, drawn by drawPlot) and the presets, each failure
    reported; the written presets are listed on standard output when announced. False when any failed.
*/
bool writeOutputs (TarnovaAudioProcessor&, const SharedOptions&, const std::function<juce::Image()>& drawPlot, bool announcePresets,
                   Reporter&);
} // namespace SettingsFiles
