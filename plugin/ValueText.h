#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** How the knobs' values read: in the strips' read-outs ("1.5kHz", "+5.0dB") and to a screen reader
    ("1.5 kHz", "+5.0 dB"), and how a typed value in those words is read back.
*/
namespace ValueText
{
struct Text
{
    juce::String number, unit;

    /** As the read-out shows it: the unit right after the number. */
    juce::String shown() const { return number + unit; }

    /** As it is spoken: the unit as a word of its own. */
    juce::String spoken() const { return unit.isEmpty() ? number : number + " " + unit; }
};

Text frequency (float hertz);
Text q (double q);
Text gain (float decibels);

/** A typed value, with or without its unit and in any case ("2.5 kHz", "2.5k", "2500", "-3 dB");
    nothing when the text is not one number in those words.
*/
std::optional<double> readFrequency (const juce::String& text);
std::optional<double> readQ (const juce::String& text);
std::optional<double> readGain (const juce::String& text);
} // namespace ValueText
