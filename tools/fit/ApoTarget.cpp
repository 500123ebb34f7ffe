/*
 * Makes a target curve from Equalizer APO text in two ways: by reading the points of a GraphicEQ:
 * line, or by computing the combined response of parametric filters over a frequency grid.
 * hasGraphicEq tells which kind a text is. Both ways return either an error or a curve with
 * remarks, and both put the preamp in a remark and leave the curve's levels without it.
 */
#include "ApoTarget.h"

#include <NumberText.h>
#include <ParametricFilters.h>
#include <ResponseGrid.h>

namespace ApoTarget
{
namespace
{
    using ParametricFilters::withoutByteOrderMark;

    // "GraphicEQ: 20 6.0" gives "graphiceq". A line without a colon comes back whole, so the
    // caller has to test for the colon itself.
    juce::String headOf (const juce::String& line)
    {
        return line.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
    }

    juce::String preampNote (double preampDb)
    {
        return "note: preamp " + NumberText::shortest (preampDb) + " dB is not part of the target";
    }

    // "-6.3 dB", "-6.3dB" or "-6.3".
    std::optional<double> preampIn (const juce::String& body)
    {
        auto text = body.trim();

        if (text.endsWithIgnoreCase ("db"))
            text = text.dropLastCharacters (2).trim();

        return NumberText::parse (text);
    }

    // The pairs after "GraphicEQ:", or why not.
    juce::String readPairs (const juce::String& body, CurveFile::Points& points)
    {
        const auto pairs = juce::StringArray::fromTokens (body, ";", "");

        for (int index = 0; index < pairs.size(); ++index)
        {
            const auto pair = pairs[index].trim();

            // Only the last token may be blank: "20 6.0;" splits into "20 6.0" and "", and the
            // loop ends there. In "20 6;;22 6" the blank one is in the middle and is refused as
            // not being a pair.
            if (pair.isEmpty() && index == pairs.size() - 1)
                break;

            // Several spaces or tabs in a row make empty tokens, which would spoil the count of
            // two.
            auto numbers = juce::StringArray::fromTokens (pair, " \t", "");
            numbers.removeEmptyStrings();

            if (numbers.size() != 2)
                return "'" + pair + "' is not a frequency and a level";

            const auto frequency = NumberText::parse (numbers[0]);
            const auto level = NumberText::parse (numbers[1]);

            if (! frequency.has_value())
                return "'" + numbers[0] + "' is not a frequency";

            if (! level.has_value())
                return "'" + numbers[1] + "' is not a level in dB";

            if (const auto error = points.add (*frequency, *level); error.isNotEmpty())
                return error;
        }

        // A line with no pairs meets no error in the loop, so this check has to judge it.
        return points.checkCount();
    }
} // namespace

bool hasGraphicEq (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (withoutByteOrderMark (text)))
        if (line.trimStart().startsWithIgnoreCase ("graphiceq:"))
            return true;

    return false;
}

// Call it only for text where hasGraphicEq is true: the count of points is checked only when such
// a line is read, so other text could end with an empty curve and no error.
CurveFile::Parsed parseGraphicEq (const juce::String& text)
{
    CurveFile::Parsed result;
    CurveFile::Points points;
    // Lines are numbered from 1, so 0 means that no GraphicEQ: line has been met yet.
    auto graphicLine = 0;
    auto preampDb = 0.0;
    const auto lines = juce::StringArray::fromLines (withoutByteOrderMark (text));

    for (int index = 0; index < lines.size(); ++index)
    {
        const auto number = index + 1;
        // Remarks gathered before the failing line stay in the result beside the error.
        const auto fail = [&] (const juce::String& message)
        {
            result.error = "line " + juce::String (number) + ": " + message;
            result.curve = {};
            return result;
        };

        const auto line = lines[index].trim();
        const auto head = headOf (line);
        const auto body = line.fromFirstOccurrenceOf (":", false, false);

        // This comes before the colon test, because blank lines and comments need no colon.
        if (line.isEmpty() || line.startsWithChar ('#') || head == "device" || head == "channel")
            continue;

        if (! line.containsChar (':'))
            return fail ("'" + line.substring (0, 40) + "' is not a GraphicEQ: line");

        if (head == "graphiceq")
        {
            if (graphicLine != 0)
                return fail ("a second GraphicEQ: line (the first is line " + juce::String (graphicLine) + ")");

            graphicLine = number;

            if (const auto error = readPairs (body, points); error.isNotEmpty())
                return fail (error);
        }
        else if (head == "preamp")
        {
            const auto gain = preampIn (body);

            if (! gain.has_value())
                return fail ("'" + body.trim() + "' is not a preamp in dB");

            // Gains in dB add up, so preamps of -3 and -2 are reported as a single -5 dB.
            preampDb += *gain;
        }
        else if (head == "include")
        {
            result.remarks.add ("warning: line " + juce::String (number) + ": Include: is not followed; only this file's curve is read");
        }
        else
        {
            return fail ("'" + line.upToFirstOccurrenceOf (":", true, false).substring (0, 40)
                         + "' is not read with a GraphicEQ: line (Preamp:, Channel:, Device: and Include: are)");
        }
    }

    // Inserted at the front, so the note precedes any Include: warnings. Preamps that cancel out,
    // such as 3 and -3, give no note.
    if (! juce::exactlyEqual (preampDb, 0.0))
        result.remarks.insert (0, preampNote (preampDb));

    result.curve = std::move (points.curve);
    return result;
}

CurveFile::Parsed filterResponse (const juce::String& text, const CurveFile::Range& range)
{
    CurveFile::Parsed result;
    // The text is parsed for the range's sample rate, and the levels below must be computed at
    // that same rate.
    const auto parsed = ParametricFilters::parse (text, range.sampleRate);

    if (! parsed.ok())
    {
        result.error = parsed.error;
        return result;
    }

    const auto& set = parsed.set;

    // Summed, filters for different channels would make a response no channel has.
    if (set.firstPerChannelLine != 0)
    {
        result.error = ParametricFilters::perChannelText (set) + ", and a target is one response for every channel";
        return result;
    }

    std::vector<ParametricFilters::Section> sections;

    // Filters switched off add nothing to the response, so their sections are left out.
    for (const auto& filter : set.filters)
        if (filter.on)
            sections.push_back (filter.section);

    for (const auto frequency : ResponseGrid::logGrid (range.fromHz, range.toHz, ResponseGrid::densePointsPerOctave))
    {
        // At the frequency the terms are for, so that each level is exactly the filters' there.
        const auto single = (float) frequency;

        // Only a range narrower than a float's step could repeat a point.
        if (! result.curve.frequencies.empty() && single <= result.curve.frequencies.back())
            continue;

        // A frequency and its level are always added together, so the two lists keep the same
        // length and order.
        result.curve.frequencies.push_back (single);
        result.curve.levelsDb.push_back (
            ParametricFilters::levelDb (sections, FrequencyTerms (single, range.sampleRate), range.sampleRate));
    }

    if (! juce::exactlyEqual (set.preampDb, 0.0))
        result.remarks.add (preampNote (set.preampDb));

    if (const auto note = ParametricFilters::equaliserNote (set); note.isNotEmpty())
        result.remarks.add ("note: " + note);

    for (const auto& warning : set.warnings)
        result.remarks.add ("warning: " + warning);

    return result;
}
} // namespace ApoTarget
