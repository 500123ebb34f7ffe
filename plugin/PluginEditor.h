#pragma once

#include "PluginProcessor.h"

/** The plug-in's window. */
class TarnovaAudioProcessorEditor final : public juce::GenericAudioProcessorEditor
{
public:
    explicit TarnovaAudioProcessorEditor (TarnovaAudioProcessor&);
    ~TarnovaAudioProcessorEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnovaAudioProcessorEditor)
};
