#pragma once

#include "SharedOptions.h"
#include "ToolRun.h"

#include <PluginProcessor.h>

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The shared options' files: the settings to start from, and the state, plot and presets that
    save the result. Both tools take the same steps in the same order, so a file means the same in both.
*/
namespace SettingsFiles
{
/** Applies --state, then --program, then each --set, and checks every file the options write
    before any is: an existing one needs --force, a preset name must suit the presets. Problems are
    reported; returns the exit status to stop with (settings that cannot be honoured are a usage
    error, a file in the way a failure), or none to go on.
*/
std::optional<ExitCode> prepare (TarnovaAudioProcessor&, const SharedOptions&, Reporter&);

/** Writes the state, the plot (when asked for, drawn by drawPlot) and the presets, each failure
    reported; the written presets are listed on standard output when announced. False when any failed.
*/
bool writeOutputs (TarnovaAudioProcessor&, const SharedOptions&, const std::function<juce::Image()>& drawPlot, bool announcePresets,
                   Reporter&);
} // namespace SettingsFiles
