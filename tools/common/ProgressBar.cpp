/*
 * Draws a text bar on standard error by printing over one terminal line: each update starts with a
 * carriage return, and finish erases the line if a bar was drawn. The destructor calls finish, so
 * a bar going out of scope leaves the line clear.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
constexpr juce::uint32 delayBeforeShowingMs = 300;
constexpr int width = 30;
} // namespace

ProgressBar::ProgressBar (bool shouldShow)
    : enabled (shouldShow && isatty (STDERR_FILENO) != 0)
    , startTime (juce::Time::getMillisecondCounter())
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (const juce::String& label, double proportion)
{
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    if (! enabled || juce::Time::getMillisecondCounter() - startTime < delayBeforeShowingMs)
        return;

    const auto filled = juce::jlimit (0, width, juce::roundToInt (proportion * width));
    const auto line = "\r[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (" ", width - filled) + "] "
                      + juce::String (juce::roundToInt (proportion * 100.0)).paddedLeft (' ', 3) + "% " + label;

    std::fputs (line.substring (0, 100).toRawUTF8(), stderr);
    std::fflush (stderr);
    shown = true;
}

void ProgressBar::finish()
{
    if (shown)
        std::fputs ("\r\033[K", stderr);

    shown = false;
}
