#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Numbers as text, the same under every locale: a host may set a comma-decimal locale for the whole
    process (C's and C++'s), and the values typed, shown, saved and exchanged in files must not follow
    it. Built on the C library's "C" locale reader, which Apple's libc++ has at any deployment target.
*/
namespace NumberText
{
/** The whole text (surrounding white space aside) as one finite decimal number: an optional minus,
    digits with at most one point, an optional exponent. Anything else, including a comma, is no number.
*/
std::optional<double> parse (const juce::String& text);

/** Whether the text is written as a number, finite or not ("1e999", "nan", "-inf" are): a data line
    holding one is a bad value, not a line of column names.
*/
bool looksLikeNumber (const juce::String& text);

/** The fewest digits that read back as the same value: "1.46", "2945", "-0.5", "1e-07". */
juce::String shortest (double value);
juce::String shortest (float value);

/** A fixed number of decimals ("-24.0", "1.46"); with none, six significant digits, as JUCE's own
    juce::String (value, 0) writes in the C locale ("2945"), without its thousands separator.
*/
juce::String fixed (double value, int decimals);
} // namespace NumberText
