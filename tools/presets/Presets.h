#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Tarnova's settings as presets that hosts list in their own preset menus, and back.

    Every preset holds the plug-in's state bytes exactly as the processor's getStateInformation writes
    them, wrapped the way JUCE's client for that format hands them back to the processor:
    - LV2: a bundle (manifest.ttl plus the preset's .ttl) with the state as base64 text under
      "urn:vornik:tarnova:StateString", the key JUCE's LV2 client restores from.
    - VST3: a .vstpreset file: header, the component's class ID, the component state chunk ("Comp")
      as JUCE's VST3 client reads it, a meta-info chunk ("Info") and the chunk list.
    - AU: an .aupreset XML property list with the state under "jucePluginState", plus the keys an
      AU host checks (version, type, subtype, manufacturer, name).

    The Equalizer APO filter text is not a preset of the plug-in but the bands as filters, both ways:
    - Written as NAME.txt: "# Tarnova: NAME", "Preamp: X dB" taking back the bands' largest boost
      (on a 1/24-octave grid from 20 Hz to 20 kHz at 48 kHz, rounded down to 0.1 dB; 0 when nothing
      is boosted) and one "Filter N:" line per band: PK, LSC, HSC, HPQ or LPQ, the codes whose
      sections are Tarnova's designs, with Fc in whole Hz, Gain to 0.1 dB (none on the passes, which
      have no gain) and Q to 0.01, as the parameters' steps keep them. A disabled band is an OFF line
      with its values; the bypass is all five lines OFF, followed by a comment naming the bands that
      are on, which only Tarnova reads.
    - Read when the content is filter text (a line starting with "Filter" or "Preamp:"), whatever the
      file's name, into the state the bands play exactly (see ExactMapping.h): a file Tarnova wrote
      reads back as the same 26 values, except that a pass band's gain, which plays no part, comes
      back as 0; the program is the default one, as a new instance has it.
      Anything else is refused in one line that names why and tarnova-fit.
*/
namespace Presets
{
enum class Format
{
    lv2,
    vst3,
    au,
    apo
};

using Formats = std::vector<Format>;

/** "lv2", "vst3", "au" or "apo". */
juce::String formatName (Format);

/** Parses a comma-separated list such as "lv2,vst3,au,apo" (any case, any order, no repeats). */
struct FormatList
{
    Formats formats;
    juce::String error; // one line; empty when the list is good
};

FormatList parseFormats (const juce::String& commaSeparated);

/** Where a host looks for presets of this format when no folder is given:
    ~/.lv2, ~/.vst3/presets/Vornik/Tarnova, ~/Library/Audio/Presets/Vornik/Tarnova. No program reads
    the APO text from a fixed place, so it goes to Tarnova's own folder in the user's settings
    (~/.config/Vornik/Tarnova/apo on Linux, ~/Library/Vornik/Tarnova/apo on a Mac, where JUCE puts
    application data), never the current folder; --preset-dir puts it elsewhere.
*/
juce::File defaultFolder (Format);

/** The file (or, for LV2, the bundle folder) a preset of this name is written to inside a folder. */
juce::File presetLocation (Format, const juce::String& name, const juce::File& folder);

struct WriteResult
{
    juce::String error; // one line; empty when every preset was written
    juce::Array<juce::File> written; // the files and LV2 bundles, in the order of the formats

    bool ok() const noexcept { return error.isEmpty(); }
};

/** Writes one preset per format from the plug-in's state bytes. An empty folder means each format's
    default folder. Everything is checked before the first byte is written (the state, the name, the
    folders, existing presets unless force is set); each file goes to a temporary name and is renamed
    when complete. On any error nothing is written.
*/
WriteResult writePresets (const juce::MemoryBlock& state, const juce::String& name, const Formats& formats, const juce::File& folder,
                          bool force);

struct ReadResult
{
    juce::MemoryBlock state; // the plug-in's state bytes, for setStateInformation
    juce::String error; // one line; empty when the state was read

    /** One line for the user about what reading changed, empty for presets and states. For filter text:
        the largest change in dB that rounding to the parameters' steps makes to the response, the
        preamp to set on the fader, whether it is bypassed and what was not followed ("Include:").
    */
    juce::String note {};

    bool ok() const noexcept { return error.isEmpty(); }
};

/** Reads the plug-in's state from a state saved by the plug-in or tarnova-render --save-state, a
    .vstpreset, an .aupreset, an LV2 preset .ttl, an LV2 preset bundle folder or Equalizer APO filter
    text. The state must be Tarnova's, of a version this build knows.
*/
ReadResult readStateFromFileOrPreset (const juce::File& fileOrBundle);

/** The same for bytes already in memory; the file name's extension picks the format (.vstpreset,
    .aupreset, .ttl; anything else is taken for a state file). A .ttl's relative references are
    resolved against bundleFolder. Used by the reader above and by the fuzzer.
*/
ReadResult readStateFromData (const juce::MemoryBlock& data, const juce::String& fileName, const juce::File& bundleFolder = {});

/** The file's bytes, read to its end as a pipe or standard input must be (their size reads as 0), at
    most largest + 1 of them so that the caller can tell a file too large; nothing when it cannot be read.
*/
std::optional<juce::MemoryBlock> readToEnd (const juce::File&, juce::int64 largest);
} // namespace Presets
