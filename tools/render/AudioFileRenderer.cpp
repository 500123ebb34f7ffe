/*
 * Renders one audio file through the processor into a new file and returns a one-line error, or an
 * empty string on success. The checks on input, format, bit depth and output come first, so that a
 * refused request writes no audio. The samples then go block by block from the reader through
 * processBlock to a writer on a temporary file, which replaces the output only once the writer has
 * closed it. The formats registered in the constructor serve both the reading and the writing.
 */
#include "AudioFileRenderer.h"

#include <OutputFile.h>

namespace
{
// The largest block the processor is prepared for; the last one of a file may be shorter.
constexpr int blockSize = 4096;

// Goes by the extension alone, in any case. An empty result means unknown, which render turns into
// a request for --format.
juce::String containerOf (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav" || extension == ".wave")
        return "wav";

    if (extension == ".aif" || extension == ".aiff")
        return "aiff";

    if (extension == ".flac")
        return "flac";

    return {};
}
} // namespace

AudioFileRenderer::AudioFileRenderer()
{
    // The manager takes ownership of these objects; the flag marks WAV as its default format.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

// Any name but "wav" and "aiff" ends up as FLAC, so an empty name must be ruled out before the
// call, as render does.
juce::AudioFormat* AudioFileRenderer::formatNamed (const juce::String& name) const
{
    const auto extension = name == "wav" ? ".wav" : name == "aiff" ? ".aiff" : ".flac";
    return formats.findFormatForFileExtension (extension);
}

juce::String AudioFileRenderer::formatFor (const Request& request) const
{
    // A requested format wins over the input's extension; the output's own extension plays no
    // part.
    return request.format.isNotEmpty() ? request.format : containerOf (request.input);
}

juce::String AudioFileRenderer::render (TarnovaAudioProcessor& processor, const Request& request, const ProgressCallback& progress)
{
    const auto name = request.input.getFileName();

    if (! request.input.existsAsFile())
        return name + ": no such file";

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.input));

    if (reader == nullptr)
        return name + ": not a readable WAV, AIFF or FLAC file";

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return name + ": has " + juce::String (reader->numChannels) + " channels; only mono and stereo files can be equalised";

    if (reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return name + ": holds no audio";

    // Readers pad a file that ends early with silence; for uncompressed files the size gives it away.
    if (const auto container = containerOf (request.input); container == "wav" || container == "aiff")
        if (request.input.getSize() < reader->lengthInSamples * reader->numChannels * (reader->bitsPerSample / 8))
            return name + ": is truncated (" + juce::String (request.input.getSize()) + " bytes for "
                   + juce::String (reader->lengthInSamples) + " samples)";

    const auto container = formatFor (request);
    auto* format = container.isNotEmpty() ? formatNamed (container) : nullptr;

    if (format == nullptr)
        return name + ": cannot tell which format to write; give --format";

    // Without a requested depth the input's is kept, which the target may not offer: a 32-bit WAV
    // going to FLAC is refused here with a hint to give --bits.
    const auto bits = request.bits > 0 ? request.bits : (int) reader->bitsPerSample;

    if (const auto depths = format->getPossibleBitDepths(); ! depths.contains (bits))
    {
        juce::StringArray choices;

        for (const auto depth : depths)
            choices.add (juce::String (depth));

        return name + ": " + container.toUpperCase() + " cannot hold " + juce::String (bits) + "-bit samples; give --bits "
               + choices.joinIntoString (" or ");
    }

    // Refuses before the long work starts; the same test runs again after rendering, since the
    // file may appear meanwhile.
    if (request.output.exists() && ! request.overwrite)
        return OutputFile::existsMessage (request.output);

    const auto destination = request.output.getParentDirectory();

    // Jobs running side by side may create the same folder at once: it only has to exist afterwards.
    if (! destination.isDirectory() && ! destination.createDirectory() && ! destination.isDirectory())
        return destination.getFullPathName() + ": cannot create this folder";

    // Written beside the destination and moved into place only when complete.
    juce::TemporaryFile temporary (request.output, juce::TemporaryFile::useHiddenFile);
    const auto numChannels = (int) reader->numChannels;

    {
        // The stream and writer live only in this inner block: destroying the writer completes the
        // header and closes the file, which must happen before the move below. On an early return
        // the temporary file is deleted by its own destructor.
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr || stream->failedToOpen())
            return destination.getFullPathName() + ": cannot write into this folder";

        JUCE_BEGIN_IGNORE_DEPRECATION_WARNINGS
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), reader->sampleRate, (unsigned int) numChannels, bits, {}, 0));
        JUCE_END_IGNORE_DEPRECATION_WARNINGS

        if (writer == nullptr)
            return name + ": cannot write " + container.toUpperCase() + " at " + juce::String (bits) + " bits";

        stream.release(); // the writer owns it now

        processor.setRateAndBufferSizeDetails (reader->sampleRate, blockSize);
        processor.prepareToPlay (reader->sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        const auto length = reader->lengthInSamples;

        // 10000 samples, for example, run as blocks of 4096, 4096 and 1808.
        for (juce::int64 position = 0; position < length; position += blockSize)
        {
            const auto numSamples = (int) juce::jmin ((juce::int64) blockSize, length - position);
            // Shrinks the last block without reallocating, so processBlock sees just the samples
            // that exist. Old contents need no clearing, as the read overwrites them.
            buffer.setSize (numChannels, numSamples, false, false, true);

            if (! reader->read (&buffer, 0, numSamples, position, true, numChannels > 1))
                return name + ": could not be read completely (truncated or damaged?)";

            processor.processBlock (buffer, midi);

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
                return request.output.getFullPathName() + ": writing failed (disk full?)";

            // The fraction done, which reaches exactly 1 with the last block.
            if (progress != nullptr)
                progress ((double) (position + numSamples) / (double) length);
        }

        processor.releaseResources();
    }

    if (request.output.exists() && ! request.overwrite)
        return request.output.getFullPathName() + ": appeared while rendering; give --force to replace it";

    if (! temporary.overwriteTargetFileWithTemporary())
        return request.output.getFullPathName() + ": cannot move the finished file into place";

    return {};
}
