/*
 * Turns Equalizer APO filter text, or REW's export of it, into band sections or one error message.
 * parse sorts the lines by the word before the colon, splits the rest into tokens and hands them
 * to a LineReader, from which readFilter fills a Filter. The reader keeps the first error of its
 * line, parse copies it into the result, and a non-empty error ends the loop. What spans lines
 * (the decimal mark, the channel state, the filter numbers seen) lives in parse's locals. levelDb
 * goes the other way and tells what given sections play.
 */
#include "ParametricFilters.h"

#include <NumberText.h>
#include <Parameters.h>
#include <PluginState.h>

#include <cmath>
#include <optional>
#include <set>

// Why the codes read here play as Tarnova's bands (plugin/BandDesign.cpp), with the cookbook's
// w0 = 2 pi Fc / Fs, A = 10^(gain/40) and alpha = sin (w0) / (2 Q):
// - PK: the peak is b = 1 +- alpha A, a = 1 +- alpha / A, b1 = a1 = -2 cos (w0), exactly.
// - LSC, HSC: the shelves use beta = sin (w0) sqrt (A) / Q, which is the cookbook's 2 sqrt (A) alpha,
//   in the cookbook's shelf formulas with Q, term for term.
// - LPQ, HPQ: the passes are written with n = tan (w0 / 2) (or its inverse) instead of sin and cos;
//   with cos (w0) = (1 - n^2) / (1 + n^2) and sin (w0) = 2 n / (1 + n^2) the cookbook's sections
//   divided by a0 are the same, coefficient for coefficient. LP and HP are these with Q 0.7071.
namespace ParametricFilters
{
namespace
{
    // Inclusive, for both signs: 30 and -30 are read, 30.5 is refused. readFilter's message spells
    // the number out by hand, so the two change together.
    constexpr double largestGainDb = 30.0;
    constexpr double butterworthQ = 0.7071;

    struct Code
    {
        const char* text;
        BandType type;
        bool takesQ; // LP and HP have their Q built in
    };

    // Codes are matched whole, so LP and LPQ do not get in each other's way and the order is free.
    // The refusal in readFilter lists the codes by hand; one added here belongs there too.
    constexpr std::array codes { Code { "PK", BandType::Peak, true },      Code { "PEQ", BandType::Peak, true },
                                 Code { "LSC", BandType::LowShelf, true }, Code { "HSC", BandType::HighShelf, true },
                                 Code { "LPQ", BandType::LowPass, true },  Code { "HPQ", BandType::HighPass, true },
                                 Code { "LP", BandType::LowPass, false },  Code { "HP", BandType::HighPass, false } };

    // REW's title line, which starts its export's header block.
    constexpr auto rewTitle = "Filter Settings file";

    // No field of a filter line holds a thousands separator, so a comma can only be a decimal one.
    juce::String withDecimalPoint (const juce::String& text)
    {
        return text.replaceCharacter (',', '.');
    }

    // The decimal mark a file's filter lines use, set by the first number that has one.
    struct DecimalMark
    {
        // 0 until a filter number has a mark; whole numbers such as 1000 leave it unset.
        juce::juce_wchar mark = 0;
        int line = 0;
    };

    juce::String quoted (const juce::String& text)
    {
        constexpr int longest = 40;
        return "'" + (text.length() > longest ? text.substring (0, longest) + "..." : text) + "'";
    }

    // "1000Hz" and "-3dB" are the number and its unit.
    juce::StringArray tokensOf (const juce::String& text)
    {
        juce::StringArray tokens;

        for (const auto& token : juce::StringArray::fromTokens (text, " \t", ""))
        {
            // Runs of spaces and tabs give empty tokens, which would be taken for a keyword or a
            // number.
            if (token.isEmpty())
                continue;

            // The unit is split off when what remains parses as a number; other words ending in
            // these letters stay whole. "3,5dB" gives "3,5" and "dB": the comma is swapped just
            // for this test, so that LineReader::number still sees it.
            const auto lower = token.toLowerCase();
            const auto unitLength = lower.endsWith ("hz") || lower.endsWith ("db") ? 2 : 0;
            const auto number = token.dropLastCharacters (unitLength);

            if (unitLength > 0 && NumberText::parse (withDecimalPoint (number)).has_value())
                tokens.add (number), tokens.add (token.getLastCharacters (unitLength));
            else
                tokens.add (token);
        }

        return tokens;
    }

    // A cursor over one line's tokens. The tokens are held by reference and must outlive the
    // reader; the decimal mark is shared by the filter lines of one text, and number may set it.
    class LineReader
    {
    public:
        LineReader (const juce::StringArray& lineTokens, int lineNumber, DecimalMark* decimalMark = nullptr)
            : tokens (lineTokens)
            , line (lineNumber)
            , fileMark (decimalMark)
        {
        }

        bool atEnd() const noexcept { return next >= tokens.size(); }
        // An index past the end gives an empty string, as juce::StringArray defines it, so
        // typeText can look ahead without asking atEnd.
        juce::String peek (int ahead = 0) const { return tokens[next + ahead]; }
        juce::String take() { return tokens[next++]; }

        // Takes the unit after a number when it is there.
        void skipWord (const char* word)
        {
            if (! atEnd() && peek().equalsIgnoreCase (word))
                ++next;
        }

        // Takes the next token as a number; what names the field in messages. Without a fileMark,
        // as for Preamp:, the token goes to the parser as written, comma and all.
        std::optional<double> number (const juce::String& what)
        {
            if (atEnd())
                return fail (what + " needs a number");

            const auto text = take();

            if (fileMark != nullptr)
            {
                // In "1,234.5" one mark would have to be a thousands separator, so the number is
                // refused before either mark is recorded.
                if (text.containsChar (',') && text.containsChar ('.'))
                    return fail (what + " " + quoted (text) + " has both a decimal comma and a point");

                if (const juce::juce_wchar mark = text.containsChar (',') ? ',' : text.containsChar ('.') ? '.' : 0; mark != 0)
                {
                    if (fileMark->mark == 0)
                        *fileMark = { mark, line };
                    else if (fileMark->mark != mark)
                        return fail (what + " " + quoted (text) + " has a decimal " + (mark == ',' ? "comma" : "point") + " where line "
                                     + juce::String (fileMark->line) + " has a " + (mark == ',' ? "point" : "comma")
                                     + ": a file writes its numbers one way");
                }
            }

            if (const auto value = NumberText::parse (fileMark != nullptr ? withDecimalPoint (text) : text))
                return value;

            return fail (what + " " + quoted (text) + " is not a finite number");
        }

        // Returns nullopt so that a caller can report and leave in one statement. A later message
        // does not replace the first, which is nearest the cause.
        std::nullopt_t fail (const juce::String& message)
        {
            if (error.isEmpty())
                error = "line " + juce::String (line) + ": " + message;

            return std::nullopt;
        }

        juce::String error;

    private:
        const juce::StringArray& tokens;
        int line, next = 0;
        DecimalMark* fileMark;
    };

    // REW writes a slope after some codes ("LS 6dB", "HS 12dB"), which tokensOf splits as a number
    // and its unit: the type is then all three, named as written.
    juce::String typeText (LineReader& reader)
    {
        auto type = reader.take();

        // "LS 6dB" arrives as LS, 6 and dB and leaves in one piece. No code has that form, so
        // readFilter refuses it by its full name instead of stumbling over the 6. In "PK Fc 1000"
        // the next token is no number and stays for the key loop.
        if (NumberText::parse (withDecimalPoint (reader.peek())).has_value() && reader.peek (1).equalsIgnoreCase ("dB"))
        {
            type << " " << reader.take();
            type << reader.take();
        }

        return type;
    }

    // Nothing, with no error, is one of REW's empty slots ("None"), read when emptySlots is true.
    std::optional<Filter> readFilter (LineReader& reader, int line, double sampleRate, bool emptySlots)
    {
        // State and type come first, then keys and values in any order, then the checks that need
        // the whole line. A nullopt is either an error or an empty slot; parse tells them apart by
        // the reader's error.
        Filter filter;
        filter.line = line;

        const auto state = reader.atEnd() ? juce::String() : reader.take();

        if (! state.equalsIgnoreCase ("ON") && ! state.equalsIgnoreCase ("OFF"))
            return reader.fail ("ON or OFF expected" + (state.isEmpty() ? juce::String() : ", not " + quoted (state)));

        filter.on = state.equalsIgnoreCase ("ON");

        if (reader.atEnd())
            return reader.fail ("the filter type is missing");

        const auto type = typeText (reader);
        const auto* code = std::find_if (codes.begin(), codes.end(), [&] (const Code& c) { return type.equalsIgnoreCase (c.text); });

        // None is not in the table, so it has to be caught before the look-up's failure is
        // reported. Without emptySlots it falls through to that refusal.
        if (emptySlots && type.equalsIgnoreCase ("None"))
        {
            if (! reader.atEnd())
                return reader.fail ("unexpected " + quoted (reader.peek()) + " after None");

            return std::nullopt;
        }

        if (code == codes.end())
            return reader.fail ("filter type " + quoted (type) + " is not read (PK, PEQ, LSC, HSC, LPQ, HPQ, LP and HP are"
                                + (type.equalsIgnoreCase ("None")
                                       ? juce::String ("; None is an empty slot in REW's export with its header)")
                                       : juce::String (")")));

        // Optional, so that a field left out differs from one given as 0 and a repeated one is
        // noticed.
        std::optional<double> fc, gain, q, bandwidth;

        while (! reader.atEnd() && reader.error.isEmpty())
        {
            const auto key = reader.take();
            const auto set = [&] (std::optional<double>& value, const juce::String& name, const char* unit)
            {
                if (value.has_value())
                    return (void) reader.fail (name + " is given twice");

                // BW has its unit before the number: "BW Oct 0.5". A line that ends right after BW
                // is left to number, which reports what is missing.
                if (name == "BW" && ! reader.atEnd() && ! reader.take().equalsIgnoreCase ("Oct"))
                    return (void) reader.fail ("BW is given as BW Oct B");

                value = reader.number (name);

                if (unit != nullptr)
                    reader.skipWord (unit);
            };

            if (key.equalsIgnoreCase ("Fc"))
                set (fc, "Fc", "Hz");
            else if (key.equalsIgnoreCase ("Gain"))
                set (gain, "Gain", "dB");
            else if (key.equalsIgnoreCase ("Q"))
                set (q, "Q", nullptr);
            else if (key.equalsIgnoreCase ("BW"))
                set (bandwidth, "BW", nullptr);
            else
                reader.fail ("unexpected " + quoted (key));
        }

        // Has to come before the fields are looked at: one that failed to parse is as empty as one
        // not given, and would be reported as missing.
        if (reader.error.isNotEmpty())
            return std::nullopt;

        const auto name = juce::String (code->text);
        const auto nyquist = sampleRate / 2;
        filter.section.type = code->type;

        if (! fc.has_value())
            return reader.fail (name + " needs Fc");

        // Both ends are excluded. At 48000 Hz, an Fc of 24000 would make w0 equal to pi, where the
        // sine that alpha is built from is 0.
        if (*fc <= 0 || *fc >= nyquist)
            return reader.fail ("Fc " + NumberText::shortest (*fc) + " Hz is not between 0 and half the sample rate ("
                                + NumberText::shortest (nyquist) + " Hz)");

        filter.section.frequency = *fc;

        if (! code->takesQ)
        {
            if (q.has_value() || bandwidth.has_value())
                return reader.fail (name + " takes no Q (" + name + "Q does)");

            filter.section.q = butterworthQ;
        }
        else if (q.has_value() && bandwidth.has_value())
        {
            return reader.fail ("both Q and BW are given");
        }
        else if (bandwidth.has_value())
        {
            if (code->type == BandType::LowShelf || code->type == BandType::HighShelf)
                return reader.fail (name + " takes Q, not BW");

            if (*bandwidth <= 0)
                return reader.fail ("BW " + NumberText::shortest (*bandwidth) + " Oct is not above 0");

            filter.section.q = qOfBandwidth (*bandwidth);

            // At 1024 octaves 2^B overflows to infinity, and the quotient is not a number; it is
            // stopped here, before it reaches a band design.
            if (! (std::isfinite (filter.section.q) && filter.section.q > 0))
                return reader.fail ("BW " + NumberText::shortest (*bandwidth) + " Oct is too wide");
        }
        else if (q.has_value())
        {
            if (*q <= 0)
                return reader.fail ("Q " + NumberText::shortest (*q) + " is not above 0");

            filter.section.q = *q;
        }
        else
        {
            return reader.fail (name + " needs Q");
        }

        // Checked even where the code does not use a gain: there, Gain 5 is read and gainDb stays
        // 0, while Gain 40 is refused.
        if (gain.has_value() && std::abs (*gain) > largestGainDb)
            return reader.fail ("Gain " + NumberText::shortest (*gain) + " dB is beyond +-30 dB");

        if (usesGain (code->type))
        {
            if (! gain.has_value())
                return reader.fail (name + " needs Gain");

            filter.section.gainDb = *gain;
        }

        return filter;
    }
} // namespace

juce::String withoutByteOrderMark (const juce::String& text)
{
    // With the mark left in, the first line would not match REW's title or start with a keyword.
    return text.startsWithChar ((juce::juce_wchar) 0xfeff) ? text.substring (1) : text;
}

double levelDb (std::span<const Section> sections, const FrequencyTerms& terms, double sampleRate)
{
    // Sections in series multiply their powers, so their levels in dB add up; no sections give 0
    // dB. A Section knows neither the preamp nor whether its filter is on, so the caller has to
    // account for both.
    auto total = 0.0;

    for (const auto& s : sections)
        total +=
            10 * std::log10 (bandPower (normalise (designBandPrecisely ((int) s.type, s.frequency, s.q, s.gainDb, sampleRate)), terms));

    return total;
}

juce::String perChannelText (const FilterSet& set)
{
    if (set.firstPerChannelLine == 0)
        return {};

    return "line " + juce::String (set.firstPerChannelLine) + ": the filters differ per channel (" + set.perChannelBy + ")";
}

juce::String equaliserNote (const FilterSet& set)
{
    if (set.equaliser.isEmpty() || set.equaliser.equalsIgnoreCase ("Generic"))
        return {};

    return "the export is for REW's equaliser " + quoted (set.equaliser)
           + ", whose filters may be defined otherwise than the cookbook's sections Tarnova plays";
}

double qOfBandwidth (double octaves) noexcept
{
    // One octave gives sqrt (2) / 1 = 1.414, two give 2 / 3 = 0.667. At 0 octaves the divisor is
    // 0, so readFilter refuses such a width before it calls this.
    const auto ratio = std::exp2 (octaves);
    return std::sqrt (ratio) / (ratio - 1);
}

ParseResult parse (const juce::String& text, double sampleRate)
{
    ParseResult result;
    auto& set = result.set;
    auto someChannelsOnly = false;
    DecimalMark decimalMark;
    const auto lines = juce::StringArray::fromLines (withoutByteOrderMark (text));

    // REW's export: its header block is skipped, and its filter numbers tell its channels apart.
    auto firstLine = 0;

    while (firstLine < lines.size() && lines[firstLine].trim().isEmpty())
        ++firstLine;

    // For a blank text firstLine is past the end; the index then gives an empty string, which is
    // not the title.
    const auto fromRew = lines[firstLine].trim().equalsIgnoreCase (rewTitle);
    auto inHeader = fromRew;
    std::set<juce::String> numbersSeen;
    auto sawEmptySlot = false;

    for (int index = 0; index < lines.size() && result.ok(); ++index)
    {
        const auto line = index + 1;
        const auto trimmed = lines[index].trim();
        const auto fail = [&] (const juce::String& message) { result.error = "line " + juce::String (line) + ": " + message; };

        if (trimmed.isEmpty())
            continue;

        // Without a colon this is -1: head is empty, isFilter is false, and the substring from
        // colon + 1 below is the whole line.
        const auto colon = trimmed.indexOfChar (':');
        const auto head = trimmed.substring (0, juce::jmax (0, colon)).trim();
        const auto word = head.toLowerCase();
        // 6 is the length of "filter": "Filter 12" leaves 12, a bare "Filter:" leaves nothing and
        // still counts, and "Filters:" leaves an s, which does not.
        const auto number = head.substring (6).trim();
        const auto isFilter = colon >= 0 && word.startsWith ("filter") && number.containsOnly ("0123456789");

        // Header lines are dropped unjudged, so a date or a note with a colon in it raises no
        // error. The first filter line ends the header and is itself read below.
        if (inHeader && ! isFilter)
        {
            if (colon >= 0 && (word == "equaliser" || word == "equalizer"))
                set.equaliser = trimmed.substring (colon + 1).trim();

            continue;
        }

        inHeader = false;

        // Comes before the test for a missing colon, since a comment need not have one.
        if (trimmed.startsWithChar ('#'))
        {
            set.comments.add (trimmed.substring (1).trim());
            continue;
        }

        const auto tokens = tokensOf (trimmed.substring (colon + 1));
        LineReader reader (tokens, line, isFilter ? &decimalMark : nullptr);

        if (colon < 0)
        {
            fail (quoted (trimmed) + " is not a filter line");
        }
        else if (isFilter)
        {
            // REW writes each channel's filters as a section of its own, numbered from 1 again.
            const auto again = fromRew && number.isNotEmpty() && ! numbersSeen.insert (number.trimCharactersAtStart ("0")).second;

            // The number decides, before the slot is read: Filter 1, Filter 2, Filter 1 marks the
            // third line even if it is None. Leading zeros are ignored, and the first such line is
            // kept.
            if (again && set.firstPerChannelLine == 0)
                set.firstPerChannelLine = line, set.perChannelBy = "Filter " + number + " again: a section per channel";

            if (auto filter = readFilter (reader, line, sampleRate, fromRew))
            {
                set.filters.push_back (*filter);

                // A Channel: line marks nothing by itself; it takes a filter read after it.
                if (someChannelsOnly && set.firstPerChannelLine == 0)
                    set.firstPerChannelLine = line, set.perChannelBy = "Channel:";
            }
            else
            {
                // Also reached on an error, which does no harm: the flag is looked at only when
                // the whole text was read without one.
                sawEmptySlot = true;
            }
        }
        else if (word == "preamp")
        {
            if (const auto gain = reader.number ("Preamp"))
            {
                reader.skipWord ("dB");

                // The gain counts once the rest of the line is known to be empty. Lines of -6 dB
                // and 2 dB add up to -4 dB.
                if (! reader.atEnd())
                    reader.fail ("unexpected " + quoted (reader.peek()));
                else
                    set.preampDb += *gain;
            }
        }
        else if (word == "include")
        {
            set.warnings.add ("line " + juce::String (line) + ": Include: is not followed; only this file's filters are read");
        }
        else if (word == "channel")
        {
            // Whatever is not the single word "all" picks channels, and holds until the next
            // Channel: line.
            someChannelsOnly = ! (tokens.size() == 1 && tokens[0].equalsIgnoreCase ("all"));
        }
        else if (word != "device")
        {
            fail (quoted (head + ":") + " is not read (Filter, Preamp:, Channel:, Include: and Device: are)");
        }

        if (result.ok() && reader.error.isNotEmpty())
            result.error = reader.error;
    }

    if (result.ok() && set.filters.empty())
        result.error = sawEmptySlot ? "holds no filters, only empty (None) slots" : "holds no Filter lines";

    // A failed read hands out no filters, so a caller cannot go on with the first half of a text.
    if (! result.ok())
        result.set = {};

    return result;
}

bool looksLikeFilterText (const juce::MemoryBlock& data)
{
    // toString below decodes UTF-8, so other data is turned away first. A match is a guess from
    // one line; parse decides whether the text can be read.
    if (! PluginState::isWellFormedUtf8 (data.getData(), data.getSize()))
        return false;

    for (const auto& line : juce::StringArray::fromLines (withoutByteOrderMark (data.toString())))
    {
        const auto start = line.trimStart().toLowerCase();

        if (start.startsWith ("filter") || start.startsWith ("preamp:"))
            return true;
    }

    return false;
}
} // namespace ParametricFilters
