#pragma once

#include "Presets.h"

/** The host formats and the filter text, each in a file of its own. Messages are a few words about the data
    ("is a truncated VST3 preset"); the caller puts the file's path in front.
*/
namespace Presets
{
/** One file of a preset, relative to the folder the preset goes into. */
struct PresetFile
{
    juce::String relativePath;
    juce::MemoryBlock contents;
};

/** The plug-in's name, company and codes, as the plug-in's build states them. */
namespace Identity
{
    juce::String lv2Uri();
    juce::String lv2StateKey();
    juce::String vst3ClassId();
    juce::uint32 auType();
    juce::uint32 auSubtype();
    juce::uint32 auManufacturer();

    /** 'Trnv' for 0x54726e76; four-character codes are how AU hosts show them. */
    juce::String fourCharacterCode (juce::uint32);
} // namespace Identity

/** The state as the format's client hands it over, checked to be Tarnova's. */
ReadResult checkedState (juce::MemoryBlock state);

namespace Lv2
{
    /** The bundle's manifest.ttl and the preset's own .ttl, inside the folder named bundleName. */
    std::vector<PresetFile> write (const juce::MemoryBlock& state, const juce::String& name, const juce::String& bundleName);

    /** Reads a preset's Turtle; baseUri resolves its relative references. */
    ReadResult read (const juce::MemoryBlock& turtle, const juce::String& baseUri);

    /** The file's URI, the base a .ttl's relative references resolve against. */
    juce::String uriOf (const juce::File&);

    /** Reads the one Tarnova preset of a bundle folder. */
    ReadResult readBundle (const juce::File& bundle);
} // namespace Lv2

namespace Vst3
{
    juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name);
    ReadResult read (const juce::MemoryBlock& file);
} // namespace Vst3

namespace Au
{
    juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name);
    ReadResult read (const juce::MemoryBlock& file);
} // namespace Au

namespace Apo
{
    /** The Equalizer APO text of the state's bands, as Presets.h describes it. */
    juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name);

    /** The state of a filter text the bands play exactly, with the note on what reading it changed. */
    ReadResult read (const juce::MemoryBlock& text);
} // namespace Apo
} // namespace Presets
