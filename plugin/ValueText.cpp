#include "ValueText.h"

#include "NumberText.h"
#include "Parameters.h"

namespace ValueText
{
namespace
{
    /** The number before a unit, if the text ends with one of the units (lower case); the text
        itself when it ends with none of them.
    */
    std::pair<juce::String, juce::String> splitUnit (const juce::String& text, std::initializer_list<const char*> units)
    {
        const auto lower = text.trim().toLowerCase();

        for (const auto* unit : units)
            if (lower.endsWith (unit))
                return { lower.dropLastCharacters ((int) std::strlen (unit)), unit };

        return { lower, {} };
    }

    std::optional<double> readNumber (juce::String text)
    {
        text = text.trim();

        // A gain is shown with its sign; the plain reader takes a minus only.
        if (text.startsWithChar ('+'))
        {
            text = text.substring (1);

            if (text.startsWithChar ('-'))
                return std::nullopt;
        }

        return NumberText::parse (text);
    }
} // namespace

Text frequency (float hertz)
{
    if (hertz >= 1000.0f)
        return { NumberText::fixed (hertz / 1000.0f, 1), "kHz" };

    return { juce::String ((int) hertz), "Hz" };
}

Text q (double value)
{
    return { NumberText::fixed (value, 2), {} };
}

Text gain (float decibels)
{
    // A negative value brings its own sign.
    return { (decibels > 0.0f ? "+" : "") + NumberText::fixed (decibels, 1), "dB" };
}

std::optional<double> readFrequency (const juce::String& text)
{
    const auto [number, unit] = splitUnit (text, { "khz", "hz", "k" });
    const auto value = readNumber (number);

    if (! value.has_value())
        return std::nullopt;

    return unit == "hz" || unit.isEmpty() ? *value : *value * 1000.0;
}

std::optional<double> readQ (const juce::String& text)
{
    return readNumber (text);
}

std::optional<double> readGain (const juce::String& text)
{
    return readNumber (splitUnit (text, { "db" }).first);
}
} // namespace ValueText
