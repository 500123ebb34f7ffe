/*
 * Converts between the plug-in's saved state and a text of parametric filters. Reading parses the
 * text, has ExactMapping place the filters on the bands, sets them on a temporary processor and
 * takes that processor's state as the result, with a note on what rounding changed and what the
 * state leaves out. Writing restores a state into a temporary processor and prints one Filter line
 * per band in band order, the layout ExactMapping maps back line by line. Since both directions go
 * through a real processor, ranges, steps and state format are the plug-in's own.
 */
#include "ExactMapping.h"
#include "PresetFormats.h"
#include "ResponseGrid.h"

#include <NumberText.h>
#include <PluginProcessor.h>
#include <ResponseCurve.h>

namespace Presets::Apo
{
namespace
{
    using ParametricFilters::Section;

    // write indexes this by the type parameter's value and clamps the index to the table, so a
    // type added to BandType without a code here would be written as the last one.
    constexpr std::array<const char*, 5> codeOfType { "HPQ", "LSC", "PK", "HSC", "LPQ" }; // in BandType order

    juce::RangedAudioParameter& parameter (TarnovaAudioProcessor& processor, const juce::String& id)
    {
        auto* found = processor.parameters.getParameter (id);
        jassert (found != nullptr);
        return *found;
    }

    // Through the parameter itself, so the value is rounded to its step as the plug-in stores it.
    void set (TarnovaAudioProcessor& processor, const juce::String& id, float value)
    {
        auto& p = parameter (processor, id);
        // The host-facing setter takes the normalised 0 to 1 value, so the plain value is
        // converted first.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float valueOf (TarnovaAudioProcessor& processor, const char* prefix, int number)
    {
        // The raw value is the plain one, not the normalised: Hz for a frequency, an index for the
        // type, 0 or 1 for a switch.
        return processor.parameters.getRawParameterValue (Parameters::bandId (prefix, number))->load();
    }

    // Both in double precision: the difference is the rounding's alone, not the single-precision
    // designs' own (which reaches a few hundredths of a dB at low frequencies and high Q).
    double largestDifferenceDb (TarnovaAudioProcessor& processor, const ExactMapping::Result& bands)
    {
        // The rounded side is read back from the processor, so read must have set every band
        // before it calls this.
        std::vector<Section> file, rounded;

        for (int number = 1; number <= Parameters::numBands; ++number)
        {
            const auto& band = bands.bands[(size_t) number - 1];

            if (! band.has_value() || ! band->on)
                continue;

            using namespace Parameters;
            file.push_back (band->section);
            rounded.push_back ({ band->section.type, valueOf (processor, Prefix::freq, number), valueOf (processor, Prefix::q, number),
                                 valueOf (processor, Prefix::gain, number) });
        }

        auto largest = 0.0;

        for (const auto frequency : ResponseGrid::frequencies())
        {
            const FrequencyTerms terms (frequency, ResponseGrid::sampleRate);
            // Whole chains are compared, not band by band, because the rounding errors of
            // overlapping bands can add up or cancel.
            largest = std::max (largest, std::abs (ParametricFilters::levelDb (file, terms, ResponseGrid::sampleRate)
                                                   - ParametricFilters::levelDb (rounded, terms, ResponseGrid::sampleRate)));
        }

        return largest;
    }

    juce::String noteOn (const ParametricFilters::FilterSet& set, double differenceDb, bool bypass)
    {
        juce::StringArray parts;
        parts.add ("rounding to the parameters' steps changes the response by at most " + NumberText::fixed (differenceDb, 2) + " dB");

        if (bypass)
            parts.add ("bypassed");

        // read sets no parameter from the preamp, so a preamp other than zero has to reach the
        // user through this note.
        if (! juce::exactlyEqual (set.preampDb, 0.0))
            parts.add ("preamp " + NumberText::shortest (set.preampDb) + " dB: set it on the fader");

        if (const auto note = ParametricFilters::equaliserNote (set); note.isNotEmpty())
            parts.add (note);

        parts.addArray (set.warnings);
        return parts.joinIntoString ("; ");
    }

    juce::String decimal (float value, int places)
    {
        // No "-0.0": a value that rounds to zero is written as zero.
        const auto text = NumberText::fixed (value, places);
        // With one place, "-0.0" has nothing left once these characters are removed and becomes
        // "0.0"; "-0.1" leaves "1" and is kept.
        return text.removeCharacters ("-0.").isEmpty() ? NumberText::fixed (0.0f, places) : text;
    }
} // namespace

ReadResult read (const juce::MemoryBlock& text)
{
    const auto parsed = ParametricFilters::parse (text.toString(), ResponseGrid::sampleRate);

    if (! parsed.ok())
        return { {}, parsed.error };

    const auto bands = ExactMapping::assign (parsed.set);

    if (! bands.ok())
        return { {}, bands.error };

    TarnovaAudioProcessor processor;
    using namespace Parameters;

    for (int index = 0; index < numBands; ++index)
    {
        const auto number = index + 1;
        const auto& band = bands.bands[(size_t) index];

        // Set for every band, with or without a filter, so that no band stays on by the new
        // processor's defaults.
        set (processor, bandId (Prefix::enabled, number), band.has_value() && band->on ? 1.0f : 0.0f);

        if (! band.has_value())
            continue;

        const auto& s = band->section;
        set (processor, bandId (Prefix::type, number), (float) s.type);
        set (processor, bandId (Prefix::freq, number), (float) s.frequency);
        set (processor, bandId (Prefix::q, number), (float) s.q);
        set (processor, bandId (Prefix::gain, number), (float) s.gainDb);
    }

    set (processor, bypass, bands.bypass ? 1.0f : 0.0f);

    ReadResult result;
    // The state is a snapshot, so it is taken only after the last parameter is set.
    processor.getStateInformation (result.state);
    result.note = noteOn (parsed.set, largestDifferenceDb (processor, bands), bands.bypass);
    return result;
}

juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name)
{
    TarnovaAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    using namespace Parameters;
    const auto bypassed = processor.parameters.getRawParameterValue (bypass)->load() > 0.5f;

    // Under bypass every line below is OFF and nothing is boosted, so no headroom is needed.
    const auto preamp =
        bypassed ? 0.0f
                 : ResponseGrid::preampFor (ResponseGrid::largestBoostDb (ResponseCurve (processor.parameters, ResponseGrid::sampleRate)));

    juce::StringArray lines { "# Tarnova: " + name, "Preamp: " + decimal (preamp, 1) + " dB" };
    juce::StringArray enabledBands;

    for (int number = 1; number <= numBands; ++number)
    {
        const auto type = juce::jlimit (0, (int) codeOfType.size() - 1, (int) valueOf (processor, Prefix::type, number));
        const auto enabled = valueOf (processor, Prefix::enabled, number) > 0.5f;
        // A bypassed setting is written with all lines OFF; which bands were enabled survives only
        // in the closing comment. Bands 1 and 3 enabled under bypass give five OFF lines and "1 3"
        // after the bypass comment.
        auto line = "Filter " + juce::String (number) + ": " + (enabled && ! bypassed ? "ON " : "OFF ") + codeOfType[(size_t) type] + " Fc "
                    + juce::String (juce::roundToInt (valueOf (processor, Prefix::freq, number))) + " Hz";

        // The passes have no gain.
        if (usesGain ((BandType) type))
            line << " Gain " << decimal (valueOf (processor, Prefix::gain, number), 1) << " dB";

        lines.add (line + " Q " + decimal (valueOf (processor, Prefix::q, number), 2));

        if (enabled)
            enabledBands.add (juce::String (number));
    }

    if (bypassed)
        lines.add (juce::String ("# ") + ExactMapping::bypassComment + " "
                   + (enabledBands.isEmpty() ? juce::String ("none") : enabledBands.joinIntoString (" ")));

    const auto text = lines.joinIntoString ("\r\n") + "\r\n";
    // The block copies the bytes, so it outlives the local string; the count leaves out the
    // terminating null.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace Presets::Apo
