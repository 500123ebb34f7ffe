/*
 * Writes files so that a writer that fails halfway leaves any old file alone. The target is
 * checked first, then the caller's writer fills a temporary file, and only if that succeeds does
 * it replace the target. Each step answers with an error line, and an empty string means success.
 */
#include "OutputFile.h"

namespace OutputFile
{
juce::String existsMessage (const juce::File& file)
{
    return file.getFullPathName() + ": exists; give --force to replace it";
}

juce::String checkWritable (const juce::File& file, bool overwrite)
{
    // Tested before existence, because a folder exists too and the advice to give --force would be
    // wrong for it.
    if (file.isDirectory())
        return file.getFullPathName() + ": is a folder";

    if (file.exists() && ! overwrite)
        return existsMessage (file);

    if (! file.getParentDirectory().isDirectory())
        return file.getFullPathName() + ": no such folder";

    return {};
}

juce::String write (const juce::File& file, bool overwrite, const Writer& writer)
{
    if (const auto error = checkWritable (file, overwrite); error.isNotEmpty())
        return error;

    // Its destructor deletes the temporary file, so an early return leaves none behind.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    if (const auto error = writer (temporary.getFile()); error.isNotEmpty())
        return error;

    if (! temporary.overwriteTargetFileWithTemporary())
        return file.getFullPathName() + ": cannot write the file";

    return {};
}

juce::String writePng (const juce::File& file, bool overwrite, const juce::Image& image)
{
    return write (file, overwrite,
                  [&] (const juce::File& temporary) -> juce::String
                  {
                      // Closed when the lambda returns, before the temporary file is moved over
                      // its target.
                      juce::FileOutputStream stream (temporary);

                      if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
                          return file.getFullPathName() + ": cannot write the plot";

                      return {};
                  });
}
} // namespace OutputFile
