/*
 * Decides which band plays which filter of a parsed text. The first attempt takes the text as one
 * the plug-in's own writer laid out, line N on band N, and restores a bypass from its comment. If
 * that does not apply, the ON filters alone are checked one at a time, so that an error can name
 * the line, and then tried on the bands in every order until one fits. Both routes judge a
 * placement by the same range test, and a failure comes back as text in the Result.
 */
#include "ExactMapping.h"

#include <NumberText.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace ExactMapping
{
namespace
{
    using ParametricFilters::Filter;
    using ParametricFilters::Section;

    constexpr auto fitHint = "; Tarnova's five bands cannot play this exactly (tarnova-fit fits them to its curve)";

    // In single precision, as the parameters hold their ranges: Q 0.1 is inside 0.1f to 10.
    bool inRange (const juce::NormalisableRange<float>& range, double value)
    {
        const auto single = (float) value;
        return single >= range.start && single <= range.end;
    }

    bool holdsFrequency (int band, const Section& section)
    {
        return inRange (Parameters::frequencyRange (band), section.frequency);
    }

    // A pass filter ignores its gain, so a gain outside the range is no reason to refuse one.
    bool fits (int band, const Section& section)
    {
        return holdsFrequency (band, section) && inRange (Parameters::qRange(), section.q)
               && (! usesGain (section.type) || inRange (Parameters::gainRange(), section.gainDb));
    }

    juce::String rangeText (const juce::NormalisableRange<float>& range, const char* unit)
    {
        return NumberText::shortest (range.start) + " to " + NumberText::shortest (range.end) + unit;
    }

    // The bands the bypass comment names, or nothing when no such comment is there.
    std::optional<std::array<bool, Parameters::numBands>> bypassedBands (const juce::StringArray& comments)
    {
        for (const auto& comment : comments)
        {
            if (! comment.startsWith (bypassComment))
                continue;

            // All bands start as off, so "none" needs no action of its own.
            std::array<bool, Parameters::numBands> on {};
            const auto words = juce::StringArray::fromTokens (comment.substring ((int) std::strlen (bypassComment)), " ", "");

            for (const auto& word : words)
            {
                const auto number = word.getIntValue();

                // The bypass comment ends at its colon, so the space after it makes the first word
                // empty.
                if (word == "none" || word.isEmpty())
                    continue;

                // getIntValue stops at the first character that is not a digit and would read "3x"
                // as 3, hence the separate test of the characters. One bad word discards the whole
                // comment.
                if (! word.containsOnly ("0123456789") || number < 1 || number > Parameters::numBands)
                    return std::nullopt;

                on[(size_t) number - 1] = true;
            }

            return on;
        }

        return std::nullopt;
    }

    // Returning nothing is not an error: it sends assign on to the general search.
    std::optional<Result> asWritten (const ParametricFilters::FilterSet& set)
    {
        const auto& filters = set.filters;

        if (filters.size() != (size_t) Parameters::numBands || set.firstPerChannelLine != 0)
            return std::nullopt;

        Result result;

        for (int band = 0; band < Parameters::numBands; ++band)
        {
            if (! fits (band, filters[(size_t) band].section))
                return std::nullopt;

            // OFF filters are copied as well, so a disabled band keeps its type, frequency, Q and
            // gain.
            result.bands[(size_t) band] = filters[(size_t) band];
        }

        const auto allOff = std::none_of (filters.begin(), filters.end(), [] (const Filter& f) { return f.on; });

        // Both conditions are needed: with any line ON the comment is ignored, and five OFF lines
        // without it are just five disabled bands.
        if (const auto on = bypassedBands (set.comments); allOff && on.has_value())
        {
            result.bypass = true;

            for (size_t band = 0; band < on->size(); ++band)
                result.bands[band]->on = (*on)[band];
        }

        return result;
    }
} // namespace

Result assign (const ParametricFilters::FilterSet& set)
{
    if (auto written = asWritten (set))
        return *written;

    const auto fail = [] (const juce::String& why) { return Result { {}, false, why + fitHint }; };

    if (set.firstPerChannelLine != 0)
        return fail (ParametricFilters::perChannelText (set) + ", and Tarnova plays one setting on every channel");

    // OFF filters do not sound, so they neither take up a band nor have to be in range.
    std::vector<Filter> on;
    std::copy_if (set.filters.begin(), set.filters.end(), std::back_inserter (on), [] (const Filter& f) { return f.on; });

    if (on.size() > (size_t) Parameters::numBands)
        return fail (juce::String ((int) on.size()) + " filters are ON, more than Tarnova's " + juce::String (Parameters::numBands)
                     + " bands");

    // Checked before the search, which could only tell that no order fits, not which line is to
    // blame.
    for (const auto& filter : on)
    {
        const auto line = "line " + juce::String (filter.line) + ": ";
        const auto& section = filter.section;

        if (! inRange (Parameters::qRange(), section.q))
            return fail (line + "Q " + NumberText::shortest (section.q) + " is outside Tarnova's " + rangeText (Parameters::qRange(), ""));

        if (usesGain (section.type) && ! inRange (Parameters::gainRange(), section.gainDb))
            return fail (line + "Gain " + NumberText::shortest (section.gainDb) + " dB is outside Tarnova's "
                         + rangeText (Parameters::gainRange(), " dB"));

        auto held = false;

        for (int band = 0; band < Parameters::numBands; ++band)
            held = held || holdsFrequency (band, section);

        if (! held)
            return fail (line + "no band's range holds Fc " + NumberText::shortest (section.frequency) + " Hz");
    }

    // next_permutation reaches all 120 orders of five bands only when it starts from the ascending
    // one.
    std::array<int, Parameters::numBands> bands {};
    std::iota (bands.begin(), bands.end(), 0);

    do
    {
        // Built afresh for each order, because a failed attempt leaves some bands filled.
        Result result;
        auto allFit = true;

        // Filter i goes to bands[i], and entries beyond the last filter are unused. Two filters
        // thus meet each placement six times over, which costs little; with no filter ON the first
        // order succeeds with all bands disabled.
        for (size_t i = 0; i < on.size() && allFit; ++i)
        {
            allFit = fits (bands[i], on[i].section);
            result.bands[(size_t) bands[i]] = on[i];
        }

        if (allFit)
            return result;
    } while (std::next_permutation (bands.begin(), bands.end()));

    // Each filter fits some band on its own here, but several compete for the same ones.
    return fail ("the bands' frequency ranges cannot hold all of these Fc at once");
}
} // namespace ExactMapping
