/*
 * Converts between numbers and text without following the process's locale. Reading has two steps:
 * scanDecimal checks the grammar and notes facts that the value alone can't show, then parse
 * passes accepted text to JUCE's reader and uses those notes to refuse what a double can't hold.
 * Writing uses streams pinned to the classic locale: shortestOf tries growing digit counts until
 * one reads back as the same value, and positional lays that one out. No state is shared between
 * calls.
 */
#include "NumberText.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace NumberText
{
namespace
{
    bool isDigit (juce::juce_wchar c)
    {
        return c >= '0' && c <= '9';
    }

    // Where a decimal number written as [-]digits[.digits][e[+-]digits] ends, or nullopt when the
    // text starts otherwise. Also tells whether any digit of the mantissa is other than 0.
    struct Scan
    {
        int end = 0;
        bool nonZeroMantissa = false;
        int exponentDigits = 0; // without leading zeros
    };

    // Stops at the first character that doesn't fit, so callers must compare end with the length:
    // "1,5" gives end 1. Digits on either side of the point will do, so "5." and ".5" pass.
    std::optional<Scan> scanDecimal (const juce::String& text)
    {
        Scan scan;
        auto i = 0;
        const auto length = text.length();

        if (i < length && text[i] == '-')
            ++i;

        auto digits = 0;
        auto pointSeen = false;

        for (; i < length; ++i)
        {
            const auto c = text[i];

            if (isDigit (c))
            {
                ++digits;
                scan.nonZeroMantissa = scan.nonZeroMantissa || c != '0';
            }
            else if (c == '.' && ! pointSeen)
            {
                pointSeen = true;
            }
            else
            {
                break;
            }
        }

        if (digits == 0)
            return std::nullopt;

        if (i < length && (text[i] == 'e' || text[i] == 'E'))
        {
            auto j = i + 1;

            if (j < length && (text[j] == '+' || text[j] == '-'))
                ++j;

            const auto exponentStart = j;

            while (j < length && isDigit (text[j]))
            {
                // Leading zeros don't count, so "1e00005" has one exponent digit and stays within
                // the limit in parse.
                if (scan.exponentDigits > 0 || text[j] != '0')
                    ++scan.exponentDigits;

                ++j;
            }

            // An e without digits spoils the whole text: "1e" gives nullopt, not the number 1.
            if (j == exponentStart)
                return std::nullopt;

            i = j;
        }

        scan.end = i;
        return scan;
    }

    std::ostringstream classicStream()
    {
        // A new stream starts with the global C++ locale, so it must be replaced before anything
        // is written.
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        return stream;
    }

    // Scientific notation with the given significant digits, e.g. "1.46e+00".
    std::string scientific (double value, int significantDigits)
    {
        auto stream = classicStream();
        stream << std::scientific;
        // Scientific precision counts the digits after the point, one fewer than the significant
        // ones.
        stream.precision (significantDigits - 1);
        stream << value;
        return stream.str();
    }

    // The digits and exponent of a scientific text, written out positionally where that is not
    // much longer: "1.46e+00" -> "1.46", "2.945e+03" -> "2945", "1e-07" stays.
    juce::String positional (const std::string& scientificText)
    {
        const auto text = juce::String (scientificText);
        const auto negative = text.startsWithChar ('-');
        const auto exponent = text.fromFirstOccurrenceOf ("e", false, false).getIntValue();
        auto digits = text.upToFirstOccurrenceOf ("e", false, false).removeCharacters ("-.");

        while (digits.length() > 1 && digits.endsWithChar ('0'))
            digits = digits.dropLastCharacters (1);

        const auto count = digits.length();
        juce::String result;

        // The point belongs after digit exponent + 1: "2e+04" is padded to "20000", "5e-02"
        // becomes "0.05" and "1.46e+00" splits into "1" and "46". Exponents below -5 or from 21 up
        // keep the e form.
        if (exponent < -5 || exponent >= 21)
            result = digits.substring (0, 1) + (count > 1 ? "." + digits.substring (1) : juce::String()) + (exponent < 0 ? "e-" : "e+")
                     + juce::String (std::abs (exponent)).paddedLeft ('0', 2);
        else if (exponent < 0)
            result = "0." + juce::String::repeatedString ("0", -exponent - 1) + digits;
        else if (exponent + 1 >= count)
            result = digits + juce::String::repeatedString ("0", exponent + 1 - count);
        else
            result = digits.substring (0, exponent + 1) + "." + digits.substring (exponent + 1);

        return negative ? "-" + result : result;
    }

    template <typename Value>
    juce::String shortestOf (Value value)
    {
        if (! std::isfinite (value))
            return std::isnan (value) ? "nan" : (value < 0 ? "-inf" : "inf");

        // Minus zero compares equal to zero, so its sign has to be read from the sign bit.
        if (juce::exactlyEqual (value, Value (0)))
            return std::signbit (value) ? "-0" : "0";

        // max_digits10, 9 for float and 17 for double, bounds the search. 1.46f fails as 1 and as
        // 1.5, then matches with three digits.
        for (auto digits = 1; digits <= std::numeric_limits<Value>::max_digits10; ++digits)
        {
            const auto text = scientific ((double) value, digits);

            auto reader = juce::CharPointer_ASCII (text.c_str());

            // The cast back to Value keeps float texts short: 1.46 as a double differs from 1.46f,
            // but narrows to it.
            if (juce::exactlyEqual ((Value) juce::CharacterFunctions::readDoubleValue (reader), value))
                return positional (text);
        }

        return positional (scientific ((double) value, std::numeric_limits<Value>::max_digits10));
    }
} // namespace

std::optional<double> parse (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto scan = scanDecimal (trimmed);

    // An exponent of five digits or more is beyond any double (and would overflow JUCE's reader).
    if (! scan.has_value() || scan->end != trimmed.length() || scan->exponentDigits > 4)
        return std::nullopt;

    auto start = trimmed.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (start);

    // Beyond the double's range either way: too large reads as infinite, too small as zero.
    if (! std::isfinite (value) || (juce::exactlyEqual (value, 0.0) && scan->nonZeroMantissa))
        return std::nullopt;

    return value;
}

bool looksLikeNumber (const juce::String& text)
{
    if (const auto scan = scanDecimal (text); scan.has_value() && scan->end == text.length())
        return true;

    // A single minus is dropped, so "-inf" counts and "--inf" does not. Unlike parse, this doesn't
    // trim white space.
    const auto word = text.startsWithChar ('-') ? text.substring (1) : text;
    return word.equalsIgnoreCase ("nan") || word.equalsIgnoreCase ("inf") || word.equalsIgnoreCase ("infinity");
}

juce::String shortest (double value)
{
    return shortestOf (value);
}

juce::String shortest (float value)
{
    return shortestOf (value);
}

juce::String fixed (double value, int decimals)
{
    auto stream = classicStream();

    if (decimals > 0)
    {
        // Without std::fixed the precision means significant digits, six by default, so 1234567 is
        // written as "1.23457e+06".
        stream << std::fixed;
        stream.precision (decimals);
    }

    stream << value;
    return juce::String (stream.str());
}
} // namespace NumberText
