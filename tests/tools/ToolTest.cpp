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

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return { (int) process.getExitCode(), output };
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

    names.sort (false);
    return names;
}
