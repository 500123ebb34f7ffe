#include "ToolRun.h"

#include <juce_events/juce_events.h>

#include <iostream>

Reporter::Reporter (const juce::String& toolName)
    : prefix (toolName + ": ")
{
}

void Reporter::report (const juce::String& problem)
{
    // One line each, so that scripts can read a problem per line.
    std::cerr << prefix << problem.replaceCharacters ("\r\n", "  ").trimEnd() << std::endl;
    anyError = anyError || ! (problem.startsWith ("warning: ") || problem.startsWith ("note: "));
}

void Reporter::report (const juce::StringArray& problems)
{
    for (const auto& problem : problems)
        report (problem);
}

ExitCode Reporter::usage (const juce::String& problem)
{
    report (problem + " (see --help)");
    return usageError;
}

int runTool (const juce::String& toolName, int argc, char* argv[],
             const std::function<ExitCode (const juce::StringArray& arguments, Reporter&)>& run)
{
    // The plots draw with JUCE's graphics, which need it started.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    Reporter reporter (toolName);
    return run (arguments, reporter);
}
