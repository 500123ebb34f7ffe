#pragma once

#include <BandDesign.h>

#include <juce_core/juce_core.h>

#include <span>
#include <vector>

/** The Equalizer APO parametric filter text: "Preamp: -6.3 dB" and lines such as
    "Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1.41", read into the sections they describe.

    Every code read is an Audio EQ Cookbook second-order section with the given Q, which is what
    Tarnova's band designs are (see ParametricFilters.cpp): PK and PEQ a peak, LSC and HSC the shelves,
    LPQ and HPQ the passes, LP and HP the passes with Q 0.7071. "BW Oct B" is turned into a Q by the
    cookbook's analogue relation Q = sqrt (2^B) / (2^B - 1). Keywords are read in any case. A filter
    line's numbers may have a decimal comma instead of a point, as REW writes them on a computer set to
    such a language (no field holds a thousands separator); one file holds one kind.

    REW's "Export filter settings as text" is the same text after a header block, from its
    "Filter Settings file" line up to the first Filter line (version, date, notes, "Equaliser:" and the
    measurement's name), which is skipped. Its unused slots ("Filter 6: ON None") are empty, and
    filter numbers that start again begin the next channel's section.
*/
namespace ParametricFilters
{
/** One section as Tarnova designs it; a pass's gain is 0. */
struct Section
{
    BandType type = BandType::Peak;
    double frequency = 1000.0, q = 1.0, gainDb = 0.0;
};

struct Filter
{
    int line = 0; // in the file, from 1
    bool on = true;
    Section section;
};

struct FilterSet
{
    std::vector<Filter> filters; // in the file's order, OFF ones included
    double preampDb = 0.0; // all Preamp: lines added up
    int firstPerChannelLine = 0; // the first filter after a "Channel:" line that picks some channels only, or 0
    juce::String perChannelBy; // what made that line per-channel, for perChannelText
    juce::String equaliser; // REW's "Equaliser:" in its header, or empty
    juce::StringArray warnings; // what was read but not followed, a line each ("line 3: Include: is not followed; ...")
    juce::StringArray comments; // the text after '#' of each comment line
};

struct ParseResult
{
    FilterSet set;
    juce::String error; // "line 4: ...", one line; empty when the text was read

    bool ok() const noexcept { return error.isEmpty(); }
};

/** Reads the text. A filter whose Fc is at or above half of sampleRate is refused, as are unknown
    codes, lines that are not filter text, numbers that are missing, not finite or out of bounds
    (Fc and Q above 0, gain within +-30 dB), decimal commas and points in one file, and a text without
    filters. "Include:" is not followed, "Device:" is ignored.
*/
ParseResult parse (const juce::String& text, double sampleRate = 48000.0);

/** "line 9: the filters differ per channel (Channel:)": why the set is per-channel, or empty when it is not. */
juce::String perChannelText (const FilterSet&);

/** A note naming REW's equaliser when the export is for one other than "Generic", whose filters may
    be defined otherwise than the cookbook's that Tarnova plays; empty when there is nothing to say.
*/
juce::String equaliserNote (const FilterSet&);

/** True for text that has a line starting with "Filter" or "Preamp:" (any case, after spaces). */
bool looksLikeFilterText (const juce::MemoryBlock&);

/** The text without the byte order mark some editors put first. */
juce::String withoutByteOrderMark (const juce::String&);

/** The level in dB of sections in series at a frequency, from Tarnova's precise band designs at the
    sample rate: what the filter text plays.
*/
double levelDb (std::span<const Section>, const FrequencyTerms&, double sampleRate);

/** The Q of a bandwidth in octaves. */
double qOfBandwidth (double octaves) noexcept;
} // namespace ParametricFilters
