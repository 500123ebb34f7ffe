#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** How a tool's run ended, as its exit status. */
enum ExitCode
{
    success = 0,
    failure = 1, // a file could not be read or written
    usageError = 2 // the command line or the settings asked for the impossible
};

/** Problems on standard error, one line each, as "tool: message", "tool: warning: message" or
    "tool: note: message".
*/
class Reporter
{
public:
    explicit Reporter (const juce::String& toolName);

    /** A line from the settings code: a warning or a note when it starts with "warning: " or "note: ",
        else an error.
    */
    void report (const juce::String& problem);
    void report (const juce::StringArray& problems);

    /** A command line the tool cannot follow; returns usageError for the tool to end with. */
    ExitCode usage (const juce::String& problem);

    /** Whether anything other than a warning or a note was reported. */
    bool failed() const noexcept { return anyError; }

private:
    juce::String prefix;
    bool anyError = false;
};

/** A tool's main: JUCE started, the arguments as UTF-8 text, the exit status from the run. */
int runTool (const juce::String& toolName, int argc, char* argv[],
             const std::function<ExitCode (const juce::StringArray& arguments, Reporter&)>& run);
