#include "ResponsePlot.h"

#include <SpectrumAnalyzer.h>

juce::Image drawResponse (TarnovaAudioProcessor& processor, int width, int height, double sampleRate)
{
    // The display draws its curve only for a processor that has been prepared.
    processor.prepareToPlay (sampleRate, 512);

    SpectrumAnalyzer display (processor.parameters, processor);
    display.setSize (width, height);
    return display.createComponentSnapshot (display.getLocalBounds());
}
