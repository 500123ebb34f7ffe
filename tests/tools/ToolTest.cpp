/*
 * Runs a built tool as a child process and returns its exit code and text, so that tests judge it
 * from outside. Around each test a temporary folder is created and then deleted with its contents,
 * and its file listing shows what a run left there. The working folder belongs to the whole
 * process, so runs must not overlap on different threads.
 */
#include "ToolTest.h"

ToolRun runTool (const juce::String& path, const juce::StringArray& arguments, const juce::File& workingFolder)
{
    auto command = arguments;
    command.insert (0, path);

    // A child starts in its parent's working folder; ours is put back once the child has started.
    const auto previous = juce::File::getCurrentWorkingDirectory();

    if (workingFolder != juce::File())
        workingFolder.setAsCurrentWorkingDirectory();

    juce::ChildProcess process;
    const auto started = process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    previous.setAsCurrentWorkingDirectory();

    if (! started)
        return { -1, "could not start " + path };

    // Reading comes first and lasts until the child closes its output; waiting first could hang a
    // child that has filled its pipe.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return { (int) process.getExitCode(), output };
}

juce::AudioFormatManager& audioFormats()
{
    static juce::AudioFormatManager manager;

    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();

    return manager;
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, int bits, double rate)
{
    // The output stream would otherwise append to an existing file.
    file.deleteFile();
    auto* format = audioFormats().findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    auto stream = file.createOutputStream();

    JUCE_BEGIN_IGNORE_DEPRECATION_WARNINGS
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    JUCE_END_IGNORE_DEPRECATION_WARNINGS

    ASSERT_NE (writer, nullptr);
    // A created writer owns the stream, so the pointer lets go only after the check above; had
    // creation failed, it would still delete the stream.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

void ToolFolderTest::SetUp()
{
    ASSERT_TRUE (folder.createDirectory());
}

void ToolFolderTest::TearDown()
{
    folder.deleteRecursively();
}

juce::StringArray ToolFolderTest::filesInFolder() const
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        names.add (entry.getFile().getRelativePathFrom (folder));

    // Directory order is not fixed, and the lists are compared whole.
    names.sort (false);
    return names;
}
