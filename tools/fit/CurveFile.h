#pragma once

#include "EqualiserFit.h"

#include <juce_core/juce_core.h>

/** Reads a target response from a text file, of whichever kind its content shows:

    - an Equalizer APO "GraphicEQ:" line of frequency and level pairs (see ApoTarget.h);
    - Equalizer APO parametric filter text, whose ON filters' combined response is the target;
    - columns of frequency in Hz and level in dB, as measurement tools export them (CSV, REW, FRD).
      Columns are separated by tabs, semicolons, commas or spaces (the first data line decides);
      lines starting with '#' or '*' are comments. A first line of names is a header; with one, a
      level column can be chosen by name (case does not matter). Without a name the second column
      is read, so a third (phase) column is ignored.

    Levels may be at any absolute level, as a measurement in SPL is; what no response can be is
    refused: levels that are not finite, and levels spanning more than largestSpanDb.
*/
namespace CurveFile
{
enum class Format
{
    columns,
    graphicEq,
    filterText
};

/** Where a target that is computed rather than read, a filter text's response, is computed: the
    fit's range and sample rate.
*/
struct Range
{
    double fromHz = 20.0, toHz = 20000.0, sampleRate = 48000.0;
};

struct Parsed
{
    EqualiserFit::Target curve;
    juce::String error; // empty when the curve was read
    Format format = Format::columns;
    /** What was read but is not part of the target, for the tool's reporter: lines starting with
        "note: " or "warning: " (after which read() puts the file's name).
    */
    juce::StringArray remarks;
};

Parsed parse (const juce::String& text, const juce::String& column = {}, const Range& = {});

/** Reads raw bytes, which must be UTF-8 text. */
Parsed parseData (const void* data, size_t size, const juce::String& column = {}, const Range& = {});

/** Reads a file, a named pipe or standard input ("/dev/stdin"); errors and remarks name it. */
Parsed read (const juce::File&, const juce::String& column = {}, const Range& = {});

/** Levels further apart than this, lowest to highest, are taken for a mistake rather than a
    response: a measurement's noise floor is rarely 120 dB below its loudest.
*/
constexpr double largestSpanDb = 120.0;

/** Gathers a curve read point by point, refusing what no response can be. */
class Points
{
public:
    /** Adds a point, or says why not (and adds nothing): a frequency not above 0 or not above the
        one before, a level that is not finite or that takes the span beyond largestSpanDb.
    */
    juce::String add (double frequencyHz, double levelDb);

    /** An error when there are fewer than 2 points: two are a straight line in log frequency between
        them, held flat outside, as every curve is.
    */
    juce::String checkCount() const;

    EqualiserFit::Target curve;

private:
    double lowest = 0.0, highest = 0.0;
};
} // namespace CurveFile
