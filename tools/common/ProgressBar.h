#pragma once

#include <juce_core/juce_core.h>

/** A one-line progress bar on standard error. It shows only when standard error is a terminal and
    the work has already taken a moment, so quick jobs and pipelines stay quiet.
*/
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    void update (const juce::String& label, double proportion);
    void finish();

private:
    bool enabled;
    bool shown = false;
    juce::uint32 startTime;
};
