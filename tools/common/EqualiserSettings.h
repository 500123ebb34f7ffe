#pragma once

#include <PluginProcessor.h>
#include <Presets.h>

/** Brings a processor to the settings the command line asks for, and reports on them. Every function
    returns the problems it found, one line each; warnings start with "warning: ", notes "note: ".
*/
namespace EqualiserSettings
{
juce::StringArray loadState (TarnovaAudioProcessor&, const juce::File& stateFile);

/** Writes the state into the file as it is; OutputFile decides whether it may be replaced. */
juce::StringArray saveState (TarnovaAudioProcessor&, const juce::File& stateFile);

/** Writes the settings as host presets; an empty folder means each format's usual folder. */
Presets::WriteResult savePresets (TarnovaAudioProcessor&, const juce::String& name, const Presets::Formats&, const juce::File& folder,
                                  bool force);
juce::StringArray selectProgram (TarnovaAudioProcessor&, const juce::String& nameOrIndex);

/** Applies "ID=VALUE" in plain units; a type also takes its name, a switch on/off. */
juce::StringArray applySetting (TarnovaAudioProcessor&, const juce::String& assignment);

/** The programs, then every parameter with its range and default. */
juce::String listing (TarnovaAudioProcessor&);

/** The combined level in dB of the enabled bands at each frequency, one "frequency level" line each. */
juce::String response (TarnovaAudioProcessor&, const juce::Array<double>& frequencies, double sampleRate);
} // namespace EqualiserSettings
