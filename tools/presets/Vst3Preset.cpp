// A .vstpreset: "VST3", the format version, the class ID as 32 ASCII characters and the offset of the
// chunk list; then the chunks; then the list ("List", a count, and per chunk its ID, offset and size).
// Integers are little-endian. The component state chunk ("Comp") holds what JUCE's VST3 client
// writes from getState: the plug-in's state followed by the client's own small private section.

#include "PresetFormats.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Presets::Vst3
{
namespace
{
    constexpr juce::int32 formatVersion = 1;
    constexpr int classIdLength = 32;
    constexpr int headerSize = 4 + 4 + classIdLength + 8;
    constexpr int listEntrySize = 4 + 8 + 8;

    // What JUCE's VST3 client appends to the plug-in's state, and strips again when it restores it.
    constexpr const char* clientSectionMagic = "JUCEPrivateData";

    juce::MemoryBlock withClientSection (const juce::MemoryBlock& state)
    {
        juce::MemoryOutputStream out;
        out.write (state.getData(), state.getSize());
        out.writeInt64 (0);

        juce::MemoryOutputStream section;
        juce::ValueTree privateData (clientSectionMagic);
        privateData.setProperty ("Bypass", false, nullptr);
        privateData.writeToStream (section);

        out.write (section.getData(), section.getDataSize());
        out.writeInt64 ((juce::int64) section.getDataSize());
        out.write (clientSectionMagic, std::strlen (clientSectionMagic));
        return out.getMemoryBlock();
    }

    // The same arithmetic as JUCE's client: a state ending in the magic text loses the section whose
    // size precedes the text, and the eight zero bytes before it.
    juce::MemoryBlock withoutClientSection (const juce::MemoryBlock& component)
    {
        const auto magicLength = std::strlen (clientSectionMagic);
        auto size = (juce::uint64) component.getSize();

        if (size < magicLength + 8 || std::memcmp (component.begin() + size - magicLength, clientSectionMagic, magicLength) != 0)
            return component;

        const auto sectionSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (component.begin() + size - magicLength - 8);
        const auto tail = (juce::uint64) magicLength + 8 + 8;

        if (sectionSize > size - tail)
            return {};

        size -= sectionSize + tail;
        return { component.getData(), (size_t) size };
    }

    juce::String metaInfo (const juce::String& name)
    {
        juce::XmlElement info ("MetaInfo");

        const auto add = [&] (const char* id, const juce::String& value)
        {
            auto* attribute = info.createNewChildElement ("Attr");
            attribute->setAttribute ("id", id);
            attribute->setAttribute ("value", value);
            attribute->setAttribute ("type", "string");
            attribute->setAttribute ("flags", "writeProtected");
        };

        add ("MediaType", "VstPreset");
        add ("PlugInName", JucePlugin_Name);
        add ("PlugInCategory", JucePlugin_Vst3Category);
        add ("Name", name);
        return info.toString();
    }
} // namespace

juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name)
{
    const auto component = withClientSection (state);
    const auto info = metaInfo (name);

    const auto componentOffset = (juce::int64) headerSize;
    const auto infoOffset = componentOffset + (juce::int64) component.getSize();
    const auto listOffset = infoOffset + (juce::int64) info.getNumBytesAsUTF8();

    struct Entry
    {
        const char* id;
        juce::int64 offset, size;
    };

    const Entry entries[] { { "Comp", componentOffset, (juce::int64) component.getSize() },
                            { "Info", infoOffset, (juce::int64) info.getNumBytesAsUTF8() } };

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (formatVersion);
    out.write (Identity::vst3ClassId().toRawUTF8(), classIdLength);
    out.writeInt64 (listOffset);
    out.write (component.getData(), component.getSize());
    out.write (info.toRawUTF8(), info.getNumBytesAsUTF8());
    out.write ("List", 4);
    out.writeInt ((int) std::size (entries));

    for (const auto& entry : entries)
    {
        out.write (entry.id, 4);
        out.writeInt64 (entry.offset);
        out.writeInt64 (entry.size);
    }

    jassert (out.getDataSize() == (size_t) listOffset + 8 + std::size (entries) * listEntrySize);
    return out.getMemoryBlock();
}

ReadResult read (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = (juce::int64) file.getSize();

    if (size < 4 || std::memcmp (bytes, "VST3", 4) != 0)
        return { {}, "is not a VST3 preset" };

    if (size < headerSize)
        return { {}, "is a truncated VST3 preset" };

    if (const auto version = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4); version != formatVersion)
        return { {}, "is a VST3 preset of unknown version " + juce::String (version) };

    // Only hexadecimal digits become text: a damaged file's bytes are no UTF-8 to decode.
    const auto* classIdBytes = bytes + 8;

    if (! std::all_of (classIdBytes, classIdBytes + classIdLength,
                       [] (char c) { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c) >= 0; }))
        return { {}, "is a VST3 preset with a damaged class ID" };

    const auto classId = juce::String (classIdBytes, (size_t) classIdLength);

    if (! classId.equalsIgnoreCase (Identity::vst3ClassId()))
        return { {}, "is a VST3 preset of another plug-in (class ID " + classId + ")" };

    const auto listOffset = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 8 + classIdLength);

    if (listOffset < headerSize || listOffset > size - 8 || std::memcmp (bytes + listOffset, "List", 4) != 0)
        return { {}, "is a truncated VST3 preset" };

    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + listOffset + 4);

    if (count < 0 || count > (size - listOffset - 8) / listEntrySize)
        return { {}, "is a truncated VST3 preset" };

    for (juce::int32 i = 0; i < count; ++i)
    {
        const auto* entry = bytes + listOffset + 8 + (juce::int64) i * listEntrySize;

        if (std::memcmp (entry, "Comp", 4) != 0)
            continue;

        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);

        if (offset < headerSize || length < 0 || offset > size || length > size - offset)
            return { {}, "is a truncated VST3 preset" };

        auto state = withoutClientSection ({ bytes + offset, (size_t) length });

        if (state.isEmpty())
            return { {}, "holds a state that is not Tarnova's" };

        return checkedState (std::move (state));
    }

    return { {}, "is a VST3 preset without a component state" };
}
} // namespace Presets::Vst3
