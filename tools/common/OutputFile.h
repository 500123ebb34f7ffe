#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Writes a result file safely: into a hidden temporary file beside it, renamed only once complete,
    so a failure leaves nothing half-written; an existing file is replaced only when allowed.
*/
namespace OutputFile
{
/** The writer fills the file it is given and returns an error message, or an empty string. */
using Writer = std::function<juce::String (const juce::File&)>;

/** The refusal of a file in the way, the same words for every file the tools write. */
juce::String existsMessage (const juce::File&);

/** An error when the file exists and may not be replaced, or its folder is missing; else empty. */
juce::String checkWritable (const juce::File&, bool overwrite);

juce::String write (const juce::File&, bool overwrite, const Writer&);

/** An image as a PNG file. */
juce::String writePng (const juce::File&, bool overwrite, const juce::Image&);
} // namespace OutputFile
