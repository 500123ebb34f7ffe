#include "ResponsePlot.h"

#include <SpectrumAnalyzer.h>

juce::String plotResponse (TarnovaAudioProcessor& processor, const juce::File& pngFile, int width, int height, double sampleRate)
{
    // The display draws its curve only for a processor that has been prepared.
    processor.prepareToPlay (sampleRate, 512);

    SpectrumAnalyzer display (processor.parameters, processor);
    display.setSize (width, height);
    const auto image = display.createComponentSnapshot (display.getLocalBounds());

    juce::TemporaryFile temporary (pngFile, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
            return pngFile.getFullPathName() + ": cannot write the plot";
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return pngFile.getFullPathName() + ": cannot write the plot";

    return {};
}
