/*
 * Turns text into a target curve or an error message. Control narrows from a file to bytes to
 * text: read() loads the data and puts the file's name in front of errors and remarks, parseData()
 * refuses bytes that aren't text, and parse() picks a reader by content. Rows of columns are read
 * here, while the two Equalizer APO forms go to ApoTarget. Column rows pass one by one through a
 * Points object, which keeps the running lowest and highest level and must see them in file order,
 * with checkCount() called after the last.
 */
#include "CurveFile.h"

#include "ApoTarget.h"

#include <NumberText.h>
#include <ParametricFilters.h>
#include <PluginState.h>
#include <Presets.h>

namespace CurveFile
{
namespace
{
    // The order of the candidates matters: "20;1,5" splits at the semicolon, so its comma stays
    // inside the second field. Space is the fallback, even for a line with a single field.
    juce::juce_wchar separatorOf (const juce::String& line)
    {
        for (const auto candidate : { '\t', ';', ',' })
            if (line.containsChar (candidate))
                return candidate;

        return ' ';
    }

    juce::StringArray split (const juce::String& line, juce::juce_wchar separator)
    {
        juce::StringArray fields;

        // Runs of blanks give empty tokens, which are dropped below. With the other separators
        // empty fields stay, so "100,,3" still has its third value at index 2.
        if (separator == ' ')
            fields.addTokens (line, " \t", "\"");
        else
            fields.addTokens (line, juce::String::charToString (separator), "\"");

        if (separator == ' ')
            fields.removeEmptyStrings();

        for (auto& field : fields)
            field = field.trim().unquoted();

        return fields;
    }

    std::optional<double> numberIn (const juce::String& field)
    {
        return NumberText::parse (field);
    }

    Parsed parseColumns (const juce::String& text, const juce::String& column)
    {
        Parsed result;
        Points points;

        // Line number 0 means the fault belongs to the whole text, and the message then has no
        // line prefix.
        const auto fail = [&result] (int lineNumber, const juce::String& message)
        {
            result.curve = {};
            result.error = (lineNumber > 0 ? "line " + juce::String (lineNumber) + ": " : juce::String()) + message;
            return result;
        };

        juce::StringArray lines;
        lines.addLines (text);

        juce::StringArray header;
        auto separator = juce::juce_wchar (0);
        auto levelColumn = 1;
        auto sawData = false;

        for (int index = 0; index < lines.size(); ++index)
        {
            const auto lineNumber = index + 1;
            const auto line = lines[index].trim();

            if (line.isEmpty() || line.startsWithChar ('#') || line.startsWithChar ('*'))
                continue;

            // Set once, by the first line that is neither blank nor a comment, so a header decides
            // for the data under it.
            if (separator == 0)
                separator = separatorOf (line);

            const auto fields = split (line, separator);

            // Only the first such line can be a header. A later line of words falls through and is
            // reported as a bad frequency.
            if (! sawData && header.isEmpty() && ! NumberText::looksLikeNumber (fields[0]))
            {
                header = fields;

                if (column.isNotEmpty())
                {
                    // -1 stands for not found. The search starts at 1 because field 0 is read as
                    // the frequency, and of several columns with the same name the last is taken.
                    levelColumn = -1;

                    for (int i = 1; i < header.size(); ++i)
                        if (header[i].equalsIgnoreCase (column.trim()))
                            levelColumn = i;

                    if (levelColumn < 0)
                        return fail (lineNumber, "no column '" + column + "' (the columns are " + header.joinIntoString (", ") + ")");
                }

                continue;
            }

            if (column.isNotEmpty() && header.isEmpty())
                return fail (lineNumber, "--column needs a first line of column names");

            sawData = true;

            // Fields past the level column are ignored; a level column of 2 needs three fields.
            if (fields.size() <= levelColumn)
                return fail (lineNumber, "expected at least " + juce::String (levelColumn + 1) + " columns");

            const auto frequency = numberIn (fields[0]);
            const auto level = numberIn (fields[levelColumn]);

            if (! frequency.has_value())
                return fail (lineNumber, "'" + fields[0] + "' is not a frequency");

            if (! level.has_value())
                return fail (lineNumber, "'" + fields[levelColumn] + "' is not a level in dB");

            if (const auto error = points.add (*frequency, *level); error.isNotEmpty())
                return fail (lineNumber, error);
        }

        if (const auto error = points.checkCount(); error.isNotEmpty())
            return fail (0, (points.curve.frequencies.empty() ? "no data rows: " : "") + error);

        result.curve = std::move (points.curve);
        return result;
    }
} // namespace

// Every check comes before the first write, so a refused point leaves the curve and its extremes
// as they were.
juce::String Points::add (double frequencyHz, double levelDb)
{
    if (! std::isfinite (frequencyHz) || frequencyHz <= 0.0)
        return "frequencies must be above 0 Hz";

    if (! std::isfinite (levelDb))
        return "levels must be finite";

    // Equal frequencies are refused too: levelAt() divides by the log of the ratio of neighbours,
    // which would be zero.
    if (! curve.frequencies.empty() && frequencyHz <= curve.frequencies.back())
        return "frequencies must increase (" + NumberText::shortest (frequencyHz) + " Hz follows "
               + NumberText::shortest (curve.frequencies.back()) + " Hz)";

    // The first point sets both extremes. Measured from their initial 0, a lone level of 130 dB
    // would already count as a span of 130 and be refused.
    const auto first = curve.frequencies.empty();
    const auto lower = first ? levelDb : std::min (lowest, levelDb), upper = first ? levelDb : std::max (highest, levelDb);

    if (upper - lower > largestSpanDb)
        return "level " + NumberText::shortest (levelDb) + " dB takes the levels from " + NumberText::shortest (lower) + " to "
               + NumberText::shortest (upper) + " dB, more than the " + NumberText::shortest (largestSpanDb) + " dB a response spans";

    lowest = lower;
    highest = upper;
    curve.frequencies.push_back (frequencyHz);
    curve.levelsDb.push_back (levelDb);
    return {};
}

juce::String Points::checkCount() const
{
    const auto count = curve.frequencies.size();
    return count < 2 ? "a curve needs at least 2 points, found " + juce::String ((int) count) : juce::String();
}

Parsed parse (const juce::String& text, const juce::String& column, const Range& range)
{
    // GraphicEQ is tested first, so text that also holds filter lines is read as a graphic curve.
    const auto format = ApoTarget::hasGraphicEq (text)                                                            ? Format::graphicEq
                        : ParametricFilters::looksLikeFilterText ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }) ? Format::filterText
                                                                                                                  : Format::columns;

    if (format != Format::columns && column.isNotEmpty())
        return { {}, "--column reads a file of columns, not Equalizer APO text", format, {} };

    auto result = format == Format::graphicEq    ? ApoTarget::parseGraphicEq (text)
                  : format == Format::filterText ? ApoTarget::filterResponse (text, range)
                                                 : parseColumns (text, column);
    result.format = format;
    return result;
}

// The size is checked before it is narrowed to int. Zero bytes need a test of their own, as they
// are valid UTF-8 but end a string early.
Parsed parseData (const void* data, size_t size, const juce::String& column, const Range& range)
{
    const auto* text = static_cast<const char*> (data);

    // JUCE's own check lets some malformed sequences through, and its string functions then read
    // past the end of them.
    if (size > (size_t) std::numeric_limits<int>::max() || ! PluginState::isWellFormedUtf8 (text, size)
        || std::find (text, text + size, '\0') != text + size)
        return { {}, "not a text file", Format::columns, {} };

    return parse (juce::String::fromUTF8 (text, (int) size), column, range);
}

Parsed read (const juce::File& file, const juce::String& column, const Range& range)
{
    const auto name = file.getFullPathName();
    const auto data = file.existsAsFile() ? Presets::readToEnd (file, std::numeric_limits<int>::max()) : std::nullopt;

    if (! data.has_value())
        return { {}, name + ": cannot read the file", Format::columns, {} };

    auto result = parseData (data->getData(), data->getSize(), column, range);

    if (result.error.isNotEmpty())
        result.error = name + ": " + result.error;

    // The name goes in after the first ": ", so "note: skipped" from a.txt becomes "note: a.txt:
    // skipped" and the kind of remark still comes first.
    for (auto& remark : result.remarks)
        remark = remark.upToFirstOccurrenceOf (": ", true, false) + name + ": " + remark.fromFirstOccurrenceOf (": ", false, false);

    return result;
}
} // namespace CurveFile
