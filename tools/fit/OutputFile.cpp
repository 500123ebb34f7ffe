/*
 * Writes a file by way of a temporary one, so the target is replaced only after the writer has
 * succeeded. Errors come back as text, empty on success. The check can be asked for early, and
 * writing repeats it.
 */
#include "OutputFile.h"

namespace OutputFile
{
juce::String checkWritable (const juce::File& file, bool overwrite)
{
    if (file.isDirectory())
        return file.getFullPathName() + ": is a folder";

    if (file.exists() && ! overwrite)
        return file.getFullPathName() + ": exists (add --force to replace it)";

    if (! file.getParentDirectory().isDirectory())
        return file.getFullPathName() + ": no such folder";

    return {};
}

juce::String write (const juce::File& file, bool overwrite, const Writer& writer)
{
    if (const auto error = checkWritable (file, overwrite); error.isNotEmpty())
        return error;

    // On an early return its destructor deletes the temporary file.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    if (const auto error = writer (temporary.getFile()); error.isNotEmpty())
        return error;

    if (! temporary.overwriteTargetFileWithTemporary())
        return file.getFullPathName() + ": cannot write the file";

    return {};
}
} // namespace OutputFile
