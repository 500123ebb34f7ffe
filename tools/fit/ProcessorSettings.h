#pragma once

#include "EqualiserFit.h"

#include <PluginProcessor.h>

/** Band settings to and from the plug-in's own parameters, which saving, plotting and presets use. */
namespace ProcessorSettings
{
EqualiserFit::Settings read (TarnovaAudioProcessor&);
void apply (TarnovaAudioProcessor&, const EqualiserFit::Settings&);
} // namespace ProcessorSettings
