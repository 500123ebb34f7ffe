#pragma once

#include "EqualiserFit.h"

#include <juce_core/juce_core.h>

/** Reads a response curve from text: a frequency column in Hz and a level column in dB.

    Columns are separated by tabs, semicolons, commas or spaces (the first data line decides); lines
    starting with '#' or '*' are comments. A first line of names is a header; with one, a level
    column can be chosen by name (case does not matter). Without a name the second column is read.
*/
namespace CurveFile
{
struct Parsed
{
    EqualiserFit::Target curve;
    juce::String error; // empty when the curve was read
};

Parsed parse (const juce::String& text, const juce::String& column = {});

/** Reads raw bytes, which must be UTF-8 text. */
Parsed parseData (const void* data, size_t size, const juce::String& column = {});

/** Reads a file; errors name it. */
Parsed read (const juce::File&, const juce::String& column = {});

/** Beyond these a level is taken for a mistake rather than a response. */
constexpr double largestLevelDb = 60.0;
} // namespace CurveFile
