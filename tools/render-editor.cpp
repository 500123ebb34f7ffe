// Renders the whole editor to a PNG file without a display, for the README's screenshots.
//
//   render-editor <program name or number 0-4> <output.png>
//
// The processor is prepared at 48 kHz first, so the response display draws its curve.

#include <PluginEditor.h>

#include <iostream>

namespace
{
int findProgram (juce::AudioProcessor& processor, const juce::String& nameOrNumber)
{
    for (int index = 0; index < processor.getNumPrograms(); ++index)
        if (processor.getProgramName (index).equalsIgnoreCase (nameOrNumber) || juce::String (index) == nameOrNumber.trim())
            return index;

    return -1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: render-editor <program name or number 0-4> <output.png>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    TarnovaAudioProcessor processor;
    const auto program = findProgram (processor, argv[1]);

    if (program < 0)
    {
        std::cerr << "render-editor: no program \"" << argv[1] << "\"\n";
        return 2;
    }

    processor.prepareToPlay (48000.0, 512);
    processor.setCurrentProgram (program);

    const std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2]));
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "render-editor: could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Rendered \"" << processor.getProgramName (program) << "\" to " << file.getFullPathName() << "\n";
    return 0;
}
