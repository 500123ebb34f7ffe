#pragma once

#include <PluginProcessor.h>

#include <juce_audio_formats/juce_audio_formats.h>

/** Runs one audio file through the equaliser into another, safely: the result is written to a
    temporary file beside the destination and renamed only once complete, so a failure leaves no
    partial output behind, and an existing file is replaced only when allowed.
*/
class AudioFileRenderer
{
public:
    struct Request
    {
        juce::File input, output;
        juce::String format; // empty: the input's container
        int bits = 0; // 0: the input's bit depth
        bool overwrite = false;
    };

    using ProgressCallback = std::function<void (double proportion)>;

    AudioFileRenderer();

    /** The container an output gets: the requested one, or the input's. Empty when unknown. */
    juce::String formatFor (const Request&) const;

    /** Renders; returns an error message, or an empty string on success. The processor's settings are
        used as they stand; its filters are prepared afresh for each file.
    */
    juce::String render (TarnovaAudioProcessor&, const Request&, const ProgressCallback& progress);

private:
    juce::AudioFormat* formatNamed (const juce::String& name) const;

    juce::AudioFormatManager formats;
};
