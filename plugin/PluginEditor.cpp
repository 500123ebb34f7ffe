#include "PluginEditor.h"

TarnovaAudioProcessorEditor::TarnovaAudioProcessorEditor (TarnovaAudioProcessor& owner)
    : GenericAudioProcessorEditor (owner)
{
}

TarnovaAudioProcessorEditor::~TarnovaAudioProcessorEditor() = default;
