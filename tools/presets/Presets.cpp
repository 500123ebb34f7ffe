/*
 * Saves a plug-in state as presets in up to four formats and reads one back, leaving each format's
 * bytes to its own namespace. Writing goes in stages: check everything, write temporary files,
 * move them into place; a failure in a later stage undoes the earlier ones. Reading goes from a
 * file or bundle to its bytes, picks a reader by leading bytes and extension, and returns a state
 * or a one-line error. readStateFromFileOrPreset puts the path in front at the end, so the readers
 * need not know it.
 */
#include "ParametricFilters.h"
#include "PresetFormats.h"

#include <PluginState.h>

namespace Presets
{
namespace
{
    constexpr juce::int64 largestPresetFile = 16 * 1024 * 1024;
    constexpr int longestName = 100;

    // A name as a file name on any system, and inside a file URI as it is: letters, digits and a few
    // harmless marks stay; each run of anything else (slashes, quotes, colons, percent signs, non-ASCII,
    // a leading dot) becomes one '_', and then a short hash of the whole name keeps different names
    // apart ("Über/Bass" and "_ber_Bass" do not share a file).
    juce::String fileStem (const juce::String& name)
    {
        juce::String stem;
        auto replaced = false;
        juce::uint32 hash = 2166136261u; // FNV-1a over the name's UTF-8

        for (const auto* p = name.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;
            // Every byte goes into the hash, kept or replaced: "a/b" and "a:b" share the stem a_b
            // but not the hash. The unsigned product wraps at 32 bits, which the hash relies on.
            hash = (hash ^ c) * 16777619u;

            const auto safe =
                c < 0x80
                && (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String (" -_.()+,").containsChar ((juce::juce_wchar) c));

            // A dot stays except at the start, where it would hide the file: ".Lead" becomes _Lead
            // and a hash.
            if (safe && ! (stem.isEmpty() && c == '.'))
            {
                stem << (char) c;
                continue;
            }

            replaced = true;

            // Looking at the stem's end turns a run into one mark; both UTF-8 bytes of an "Ü" give
            // a single '_'.
            if (! stem.endsWithChar ('_'))
                stem << '_';
        }

        // A name that needed no change gets no hash: "Warm Bass" stays as it is.
        return replaced ? stem + "-" + juce::String::toHexString ((int) hash).paddedLeft ('0', 8) : stem;
    }

    juce::String problemWithName (const juce::String& name)
    {
        // The trimming serves this test alone; spaces around a name remain part of it.
        if (name.trim().isEmpty())
            return "the preset name is empty";

        for (auto p = name.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); c < 0x20 || c == 0x7f)
                return "the preset name holds control characters";

        if (name.length() > longestName)
            return "the preset name is longer than " + juce::String (longestName) + " characters";

        return {};
    }

    // presetLocation and filesOf both take the name from here, so the place checked for an
    // existing preset is the place written to.
    juce::String fileName (Format format, const juce::String& name)
    {
        switch (format)
        {
            case Format::lv2:
                return fileStem (name) + ".lv2";
            case Format::vst3:
                return fileStem (name) + ".vstpreset";
            case Format::au:
                return fileStem (name) + ".aupreset";
            case Format::apo:
                return fileStem (name) + ".txt";
        }

        return {};
    }

    std::vector<PresetFile> filesOf (Format format, const juce::MemoryBlock& state, const juce::String& name)
    {
        switch (format)
        {
            case Format::lv2:
                return Lv2::write (state, name, fileName (format, name));
            case Format::vst3:
                return { { fileName (format, name), Vst3::write (state, name) } };
            case Format::au:
                return { { fileName (format, name), Au::write (state, name) } };
            case Format::apo:
                return { { fileName (format, name), Apo::write (state, name) } };
        }

        return {};
    }

    /** Why nothing can be written into this folder (or the folders that would be made for it). */
    juce::String problemWithFolder (const juce::File& folder)
    {
        // Climbs to the nearest ancestor that exists, as the first new folder would be made there:
        // for /a/b/c with just /a present, /a is tested. The root is its own parent, which ends
        // the loop.
        auto existing = folder;

        while (! existing.exists() && existing.getParentDirectory() != existing)
            existing = existing.getParentDirectory();

        if (! existing.isDirectory())
            return folder.getFullPathName() + ": cannot create this folder (" + existing.getFullPathName() + " is a file)";

        if (! existing.hasWriteAccess())
            return folder.getFullPathName() + ": cannot write into this folder";

        return {};
    }
} // namespace

// These are also the words parseFormats accepts, since it compares against this function.
juce::String formatName (Format format)
{
    switch (format)
    {
        case Format::lv2:
            return "lv2";
        case Format::vst3:
            return "vst3";
        case Format::au:
            return "au";
        case Format::apo:
            return "apo";
    }

    return {};
}

FormatList parseFormats (const juce::String& commaSeparated)
{
    FormatList list;

    for (const auto& item : juce::StringArray::fromTokens (commaSeparated, ",", ""))
    {
        // " AU" is read as au. The empty item in "lv2,,au" is refused as unknown, and either
        // refusal returns an empty list, not the formats read so far.
        const auto word = item.trim().toLowerCase();
        const auto known = std::array { Format::lv2, Format::vst3, Format::au, Format::apo };
        const auto found = std::find_if (known.begin(), known.end(), [&] (Format f) { return formatName (f) == word; });

        if (found == known.end())
            return { {}, "unknown preset format '" + item.trim() + "' (lv2, vst3, au or apo)" };

        if (std::find (list.formats.begin(), list.formats.end(), *found) != list.formats.end())
            return { {}, "preset format '" + word + "' given twice" };

        list.formats.push_back (*found);
    }

    if (list.formats.empty())
        list.error = "no preset format given (lv2, vst3, au or apo)";

    return list;
}

juce::File defaultFolder (Format format)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto company = juce::String (JucePlugin_Manufacturer), product = juce::String (JucePlugin_Name);

    switch (format)
    {
        case Format::lv2:
            return home.getChildFile (".lv2");
        case Format::vst3:
            return home.getChildFile (".vst3/presets").getChildFile (company).getChildFile (product);
        case Format::au:
            return home.getChildFile ("Library/Audio/Presets").getChildFile (company).getChildFile (product);
        case Format::apo:
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile (company)
                .getChildFile (product)
                .getChildFile ("apo");
    }

    return {};
}

juce::File presetLocation (Format format, const juce::String& name, const juce::File& folder)
{
    // A default-constructed File means that no folder was given. For LV2 the result is the
    // bundle's folder, for the others the preset file.
    return (folder == juce::File() ? defaultFolder (format) : folder).getChildFile (fileName (format, name));
}

WriteResult writePresets (const juce::MemoryBlock& state, const juce::String& name, const Formats& formats, const juce::File& folder,
                          bool force)
{
    // Everything is checked before the first file is touched.
    if (const auto problem = problemWithName (name); problem.isNotEmpty())
        return { problem, {} };

    if (formats.empty())
        return { "no preset format given (lv2, vst3, au or apo)", {} };

    if (const auto problem = PluginState::problemWith (state.getData(), state.getSize()); problem.isNotEmpty())
        return { "the settings to save " + problem, {} };

    struct Planned
    {
        juce::File target;
        juce::MemoryBlock contents;
    };

    // Filled while the checks run. The contents are built in memory, so a check that fails for a
    // later format leaves the disk as it was.
    std::vector<Planned> planned;
    WriteResult result;

    for (const auto format : formats)
    {
        const auto base = folder == juce::File() ? defaultFolder (format) : folder;
        const auto location = presetLocation (format, name, folder);

        if (const auto problem = problemWithFolder (base); problem.isNotEmpty())
            return { problem, {} };

        if (location.exists() && ! force)
            return { location.getFullPathName() + ": exists; give --force", {} };

        // Even with force, a file does not give way to a bundle, nor, below, a folder to a file.
        if (format == Format::lv2 && location.existsAsFile())
            return { location.getFullPathName() + ": is a file, not an LV2 bundle", {} };

        if (format != Format::lv2 && location.isDirectory())
            return { location.getFullPathName() + ": is a folder", {} };

        for (auto& file : filesOf (format, state, name))
            planned.push_back ({ base.getChildFile (file.relativePath), std::move (file.contents) });

        result.written.add (location);
    }

    // Each file goes to a hidden temporary name beside its target; only when all of them are complete
    // are they renamed, so a failure leaves nothing behind but the folders made for them.
    juce::Array<juce::File> madeFolders;
    // Destroying a TemporaryFile deletes its file, so the temporaries go on any return from here
    // on; one that has been renamed leaves nothing to delete.
    std::vector<std::unique_ptr<juce::TemporaryFile>> temporaries;

    // The temporary files have to go first, because deleteFile removes a folder only when it is
    // empty. Walking madeFolders backwards takes inner folders before outer ones.
    const auto undo = [&]
    {
        temporaries.clear();

        for (int i = madeFolders.size(); --i >= 0;)
            madeFolders[i].deleteFile();
    };

    for (const auto& file : planned)
    {
        juce::Array<juce::File> missing;

        // Inserting at the front puts the outermost folder first, the order in which they can be
        // made. Creating them one level at a time lets madeFolders list exactly what this run
        // added, and undo leaves older folders alone.
        for (auto parent = file.target.getParentDirectory(); ! parent.exists(); parent = parent.getParentDirectory())
            missing.insert (0, parent);

        for (const auto& parent : missing)
        {
            if (! parent.createDirectory())
            {
                undo();
                return { parent.getFullPathName() + ": cannot create this folder", {} };
            }

            madeFolders.add (parent);
        }

        // The temporary file sits in the target's own folder, which makes the later move a rename
        // within one file system. That is why the folder has to exist by now.
        temporaries.push_back (std::make_unique<juce::TemporaryFile> (file.target, juce::TemporaryFile::useHiddenFile));

        if (! temporaries.back()->getFile().replaceWithData (file.contents.getData(), file.contents.getSize()))
        {
            undo();
            return { file.target.getFullPathName() + ": cannot be written", {} };
        }
    }

    // A file that --force replaces waits under a hidden name until every file is in place, so that a
    // failed rename can put back what was there before this run.
    struct Placed
    {
        juce::File target, previous;
    };

    // The targets touched so far, in order. An empty previous means there was no file to put back.
    std::vector<Placed> placed;

    const auto putBack = [&]
    {
        // A new file is deleted before the old one is moved back to its name. undo comes last,
        // since folders made for the targets can be removed only after the files in them.
        for (auto i = placed.rbegin(); i != placed.rend(); ++i)
        {
            if (i->target.existsAsFile())
                i->target.deleteFile();

            if (i->previous != juce::File())
                i->previous.moveFileTo (i->target);
        }

        undo();
    };

    for (size_t i = 0; i < temporaries.size(); ++i)
    {
        const auto& target = planned[i].target;
        // Entered before anything moves, so that putBack also covers this target if its rename
        // fails.
        auto& place = placed.emplace_back (Placed { target, {} });

        if (target.existsAsFile())
        {
            // Takes a name that is still free, so a file already waiting under the plain
            // ".previous" name is not overwritten.
            const auto previous = target.getSiblingFile ("." + target.getFileName() + ".previous").getNonexistentSibling (false);

            if (! target.moveFileTo (previous))
            {
                // The old file is still at target and its previous is empty: with the entry left
                // in, putBack would delete that file as if it were a new one.
                placed.pop_back();
                putBack();
                return { target.getFullPathName() + ": cannot be replaced", {} };
            }

            place.previous = previous;
        }

        if (! temporaries[i]->overwriteTargetFileWithTemporary())
        {
            putBack();
            return { target.getFullPathName() + ": cannot be written", {} };
        }
    }

    // The old files go only now that each new one is in place. Where there was none, previous is
    // an empty File and nothing is deleted.
    for (const auto& place : placed)
        place.previous.deleteFile();

    return result;
}

namespace
{
    // Messages quote bits of the file (a version, a URI), which may hold line breaks.
    ReadResult onOneLine (ReadResult result)
    {
        juce::String line;

        // Control characters are dropped, not replaced by spaces: "1.0", a line break and "beta"
        // become "1.0beta".
        for (auto p = result.error.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); c >= 0x20 && c != 0x7f)
                line += juce::String::charToString (c);

        result.error = line;
        return result;
    }

    ReadResult readUnchecked (const juce::MemoryBlock& data, const juce::String& fileName, const juce::File& bundleFolder);
} // namespace

ReadResult readStateFromData (const juce::MemoryBlock& data, const juce::String& fileName, const juce::File& bundleFolder)
{
    return onOneLine (readUnchecked (data, fileName, bundleFolder));
}

namespace
{
    ReadResult readUnchecked (const juce::MemoryBlock& data, const juce::String& fileName, const juce::File& bundleFolder)
    {
        const auto extension = fileName.fromLastOccurrenceOf (".", true, false).toLowerCase();
        // afterSpace lets white space precede the mark, as text formats may have it. The size is
        // compared before memcmp runs, so short or empty data is not read past its end.
        const auto startsWith = [&data] (const char* text, bool afterSpace)
        {
            const auto* bytes = static_cast<const char*> (data.getData());
            auto size = data.getSize();

            while (afterSpace && size > 0 && juce::CharacterFunctions::isWhitespace (*bytes))
                ++bytes, --size;

            return size >= std::strlen (text) && std::memcmp (bytes, text, std::strlen (text)) == 0;
        };

        // The file's own first bytes win over its name: a renamed preset still reads.
        if (startsWith ("VST3", false) || extension == ".vstpreset")
            return Vst3::read (data);

        if (extension == ".aupreset" || startsWith ("<?xml", true) || startsWith ("<plist", true))
            return Au::read (data);

        if (extension == ".ttl" || startsWith ("@prefix", true))
        {
            // Relative references in Turtle need a base to resolve against, even when the data
            // came without a folder; the made-up one serves for that.
            const auto folder = bundleFolder == juce::File() ? juce::File ("/preset.lv2") : bundleFolder;
            return Lv2::read (data, Lv2::uriOf (folder.getChildFile (fileName)));
        }

        // What is left is a bare state or filter text. The state is tried first, and data that
        // looks like neither gets the state's message.
        if (const auto problem = PluginState::problemWith (data.getData(), data.getSize()); problem.isNotEmpty())
            return ParametricFilters::looksLikeFilterText (data) ? Apo::read (data) : ReadResult { {}, problem };

        return { data, {} };
    }

} // namespace

ReadResult readStateFromFileOrPreset (const juce::File& file)
{
    const auto withPath = [&] (ReadResult result)
    {
        if (! result.ok())
            result.error = file.getFullPathName() + ": " + result.error;

        return result;
    };

    // Comes before the test for a file, which a folder would fail. readBundle's errors still need
    // onOneLine, while readStateFromData applies it itself; the path is added after it in both
    // cases.
    if (file.isDirectory())
        return withPath (onOneLine (Lv2::readBundle (file)));

    if (! file.existsAsFile())
        return withPath ({ {}, "no such file" });

    // Choosing a bundle's manifest means choosing the bundle. Other .ttl files are read by their
    // content further down.
    if (file.getFileName() == "manifest.ttl")
        return withPath (onOneLine (Lv2::readBundle (file.getParentDirectory())));

    const auto data = readToEnd (file, largestPresetFile);

    if (! data.has_value())
        return withPath ({ {}, "cannot be read" });

    // readToEnd stops one byte past the limit: a file of exactly 16 MiB passes, and a larger one
    // shows up as 16 MiB and 1 byte without being read in full.
    if ((juce::int64) data->getSize() > largestPresetFile)
        return withPath ({ {}, "is too large for a preset or state" });

    return withPath (readStateFromData (*data, file.getFileName(), file.getParentDirectory()));
}

// Reads up to one byte more than largest and does not itself refuse a larger file, so the caller
// has to compare the size.
std::optional<juce::MemoryBlock> readToEnd (const juce::File& file, juce::int64 largest)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return std::nullopt;

    juce::MemoryBlock data;

    {
        // The inner scope is needed: the stream trims data to the bytes written when it is
        // destroyed, and before that the size may be too large.
        juce::MemoryOutputStream out (data, false);
        out.writeFromInputStream (in, largest + 1);
    }

    // A read that fails halfway gives nullopt, not the part that was read.
    if (in.getStatus().failed())
        return std::nullopt;

    return data;
}
} // namespace Presets
