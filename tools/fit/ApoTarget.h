#pragma once

#include "CurveFile.h"

/** Equalizer APO text as a target: a "GraphicEQ:" line, or parametric filter text.

    A graphic line is pairs of frequency in Hz and level in dB, separated by ';' (a trailing one is
    allowed): "GraphicEQ: 20 6.0; 22 6.0; 23 5.9". One such line per file; '#' comments, "Device:"
    and "Channel:" lines are ignored, "Include:" is not followed (a warning says so), and "Preamp:"
    is reported in a note, not added to the curve: a preamp moves the level, which the fit finds
    itself.
*/
namespace ApoTarget
{
/** True for text with a line starting with "GraphicEQ:" (any case, after spaces). */
bool hasGraphicEq (const juce::String& text);

CurveFile::Parsed parseGraphicEq (const juce::String& text);

/** The combined response, in dB, of the text's ON filters as Tarnova's band designs play them at the
    range's sample rate, on a log grid over the range. The preamp is reported in a note.
*/
CurveFile::Parsed filterResponse (const juce::String& text, const CurveFile::Range&);
} // namespace ApoTarget
