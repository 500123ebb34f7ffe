/*
 * Turns command-line text into changes to the audio processor, and its current settings back into
 * text, state files and presets. The processor holds all the state and nothing is kept here
 * between calls, so saving or computing the response must come after the changes it should show.
 * Functions that change or save settings answer with a list of lines, empty when there is nothing
 * to say. A line need not mean refusal: notes and clamping warnings come after the change was
 * made.
 */
#include "EqualiserSettings.h"

#include <FactoryPrograms.h>
#include <NumberText.h>
#include <ResponseCurve.h>

namespace EqualiserSettings
{
namespace
{
    // A type by name ("Peak", "high shelf"), a switch as on/off/true/false, or any parameter as a number.
    std::optional<double> parsePlainValue (juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            // The index is the plain value of a choice. Text that matches no name goes on to the
            // number parser below, so an index can be typed as well.
            for (int index = 0; index < choice->choices.size(); ++index)
                if (choice->choices[index].equalsIgnoreCase (text.trim()))
                    return index;
        }

        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        {
            // Other words go on to the number parser, which is how 0 and 1 are read.
            const auto word = text.trim().toLowerCase();

            if (word == "on" || word == "true")
                return 1.0;

            if (word == "off" || word == "false")
                return 0.0;
        }

        return NumberText::parse (text);
    }

    juce::String describeRange (juce::RangedAudioParameter& parameter)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            // Each item is numbered with the index parsePlainValue returns for its name, so the
            // text shows both forms a user can type.
            juce::StringArray items;

            for (int index = 0; index < choice->choices.size(); ++index)
                items.add (juce::String (index) + "=" + choice->choices[index]);

            return items.joinIntoString (", ");
        }

        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            return "0=off, 1=on";

        const auto& range = parameter.getNormalisableRange();
        return NumberText::shortest (range.start) + " to " + NumberText::shortest (range.end) + ", step "
               + NumberText::shortest (range.interval);
    }

    juce::String formatValue (float value)
    {
        // Zeros are trimmed before the point: 1000.000 becomes 1000. and then 1000, and 0.500
        // becomes 0.5. Trimming both characters in one go would turn 1000.000 into 1.
        return NumberText::fixed (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }
} // namespace

juce::StringArray loadState (TarnovaAudioProcessor& processor, const juce::File& stateFile)
{
    const auto read = Presets::readStateFromFileOrPreset (stateFile);

    if (! read.ok())
        return { read.error };

    // Reached only after a good read, so an unreadable file leaves the processor as it was.
    processor.setStateInformation (read.state.getData(), (int) read.state.getSize());

    // Filter text says what rounding it to the parameters' steps changed, and the preamp to set.
    if (read.note.isNotEmpty())
        return { "note: " + stateFile.getFileName() + ": " + read.note };

    return {};
}

juce::StringArray saveState (TarnovaAudioProcessor& processor, const juce::File& stateFile)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);

    if (! stateFile.replaceWithData (data.getData(), data.getSize()))
        return { "cannot write state file " + stateFile.getFullPathName() };

    return {};
}

Presets::WriteResult savePresets (TarnovaAudioProcessor& processor, const juce::String& name, const Presets::Formats& formats,
                                  const juce::File& folder, bool force)
{
    // One snapshot is passed on for all the formats, so their presets come from the same settings.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return Presets::writePresets (state, name, formats, folder, force);
}

juce::StringArray selectProgram (TarnovaAudioProcessor& processor, const juce::String& nameOrIndex)
{
    const auto text = nameOrIndex.trim();

    for (int index = 0; index < processor.getNumPrograms(); ++index)
    {
        // The digit test is needed because getIntValue gives 0 for a word, which would let an
        // unknown name such as "Shiny" select program 0. Name and number are tried together at
        // each index, so the lowest match wins.
        if (processor.getProgramName (index).equalsIgnoreCase (text) || (text.containsOnly ("0123456789") && text.getIntValue() == index))
        {
            processor.setCurrentProgram (index);
            return {};
        }
    }

    return { "unknown program '" + nameOrIndex + "' (see --list)" };
}

juce::StringArray applySetting (TarnovaAudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);
    // The cast gives null for an unknown ID and also for a parameter without a range, so both end
    // in the same message.
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (id));

    if (parameter == nullptr)
        return { "unknown parameter '" + id + "' (see --list)" };

    const auto value = parsePlainValue (*parameter, text);

    if (! value.has_value())
        return { "'" + text + "' is not a value for " + id + " (" + describeRange (*parameter) + ")" };

    // The range is checked in the parameter's own single precision: 0.71 is inside though no float
    // is exactly 0.71, and 0.1 is the lowest Q though 0.1f lies a little above it.
    const auto& range = parameter->getNormalisableRange();
    // Casting a double beyond float's limits is undefined, so 1e300 is first cut to the largest
    // float and then clamped to the range like any other high value.
    constexpr auto largestFloat = (double) std::numeric_limits<float>::max();
    const auto asFloat = (float) juce::jlimit (-largestFloat, largestFloat, *value);
    const auto clamped = juce::jlimit (range.start, range.end, asFloat);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));

    // Compares the two floats and not the typed double, so rounding alone stays silent. For
    // gain1=40 with a range of -24 to 24, asFloat is 40 and clamped is 24, so the warning appears
    // although the parameter is already set. The last number is read back from the processor, so
    // it reports what is in force.
    if (! juce::exactlyEqual (clamped, asFloat))
        return { "warning: " + id + "=" + text.trim() + " is outside " + formatValue (range.start) + " to " + formatValue (range.end)
                 + "; clamped to " + formatValue (processor.parameters.getRawParameterValue (id)->load()) };

    return {};
}

juce::String listing (TarnovaAudioProcessor& processor)
{
    juce::String text ("Programs:\n");

    for (int index = 0; index < processor.getNumPrograms(); ++index)
        text << "  " << index << "  " << processor.getProgramName (index) << "\n";

    text << "\nParameters (ID, name, range, default):\n";

    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // The default is held on the 0 to 1 scale and must be converted to plain units to
            // match the range beside it.
            const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
            // Padding never cuts text, so an overlong entry only pushes the rest of its line to
            // the right.
            text << "  " << ranged->getParameterID().paddedRight (' ', 10) << ranged->getName (64).paddedRight (' ', 17)
                 << describeRange (*ranged).paddedRight (' ', 66) << "default " << formatValue (defaultValue) << "\n";
        }
    }

    return text;
}

juce::String response (TarnovaAudioProcessor& processor, const juce::Array<double>& frequencies, double sampleRate)
{
    // One curve serves all the frequencies; a level of 3 dB at 1000 Hz prints as "1000 Hz 3.00
    // dB".
    const ResponseCurve curve (processor.parameters, sampleRate);
    juce::String text;

    for (const auto frequency : frequencies)
        text << formatValue ((float) frequency) << " Hz " << NumberText::fixed (curve.levelDbAt ((float) frequency), 2) << " dB\n";

    return text;
}
} // namespace EqualiserSettings
