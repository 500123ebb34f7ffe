// An .aupreset: an XML property list holding one dictionary. An AU host checks "version" (0), "type",
// "subtype" and "manufacturer" against the unit before it restores the rest; JUCE's AU client then
// takes the plug-in's state from "jucePluginState" (raw bytes, so a <data> element in base64).

#include "PresetFormats.h"

#include <PluginState.h>

namespace Presets::Au
{
namespace
{
    constexpr int presetVersion = 0;
    constexpr const char* stateKey = "jucePluginState";

    // A key and its value are neighbouring elements tied only by their order, so both are appended
    // in one call and nothing may come between them.
    void addEntry (juce::XmlElement& dictionary, const char* key, const char* kind, const juce::String& value)
    {
        dictionary.createNewChildElement ("key")->addTextElement (key);
        dictionary.createNewChildElement (kind)->addTextElement (value);
    }

    /** The dictionary's values by key; nothing when the text is not a property list holding one. */
    std::optional<std::map<juce::String, const juce::XmlElement*>> readDictionary (const juce::XmlElement& root)
    {
        const auto* dictionary = root.hasTagName ("plist") ? root.getChildByName ("dict") : nullptr;

        if (dictionary == nullptr)
            return std::nullopt;

        // The values point into the parsed XML tree, so the root must outlive the map; read keeps
        // it until it returns.
        std::map<juce::String, const juce::XmlElement*> entries;

        for (const auto* child = dictionary->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            const auto* value = child->getNextElement();

            // Any break in the key, value, key, value sequence refuses the whole dictionary, since
            // every later pair would be out of step.
            if (! child->hasTagName ("key") || value == nullptr)
                return std::nullopt;

            // If a key occurs twice, the later value replaces the earlier one.
            entries[child->getAllSubText()] = value;
            // Together with the loop's own step this moves on by two elements, from one key to the
            // next.
            child = value;
        }

        return entries;
    }

    // Gives nothing when the key is missing, its element is of another kind or its text is not a
    // number, so callers treat all three alike.
    std::optional<juce::int64> integer (const std::map<juce::String, const juce::XmlElement*>& entries, const char* key)
    {
        const auto found = entries.find (key);

        if (found == entries.end() || ! found->second->hasTagName ("integer"))
            return std::nullopt;

        const auto text = found->second->getAllSubText().trim();

        // Twelve characters stay far inside the 64-bit range, so the conversion cannot overflow,
        // and still leave room for the largest 32-bit code, 4294967295, which has ten.
        if (text.isEmpty() || text.length() > 12 || ! text.trimCharactersAtStart ("-").containsOnly ("0123456789"))
            return std::nullopt;

        return text.getLargeIntValue();
    }
} // namespace

juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name)
{
    juce::XmlElement plist ("plist");
    plist.setAttribute ("version", "1.0");
    auto& dictionary = *plist.createNewChildElement ("dict");

    // In the order a property list keeps its keys: sorted.
    addEntry (dictionary, stateKey, "data", juce::Base64::toBase64 (state.getData(), state.getSize()));
    // The codes are unsigned 32-bit values; widened to 64 bits they stay positive and read back
    // equal in the comparison read makes.
    addEntry (dictionary, "manufacturer", "integer", juce::String ((juce::int64) Identity::auManufacturer()));
    addEntry (dictionary, "name", "string", name);
    addEntry (dictionary, "subtype", "integer", juce::String ((juce::int64) Identity::auSubtype()));
    addEntry (dictionary, "type", "integer", juce::String ((juce::int64) Identity::auType()));
    addEntry (dictionary, "version", "integer", juce::String (presetVersion));

    juce::XmlElement::TextFormat format;
    format.dtd = R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)";
    format.newLineChars = "\n";

    const auto text = plist.toString (format);
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Errors are phrases without a subject ("is ...", "holds ..."), like those of checkedState, which
// are passed on unchanged. The checks run from general to specific, so that the message names the
// first thing that is wrong.
ReadResult read (const juce::MemoryBlock& file)
{
    // Checked before the bytes become a juce::String, whose decoding relies on well-formed UTF-8.
    if (! PluginState::isWellFormedUtf8 (file.getData(), file.getSize()))
        return { {}, "is not an AU preset" };

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (file.getData()), (int) file.getSize());
    const auto root = juce::parseXML (text);

    // Text that opens with a tag was evidently meant as XML, so it is called damaged rather than
    // something else.
    if (root == nullptr)
        return { {}, text.trimStart().startsWith ("<") ? "is a truncated or damaged AU preset" : "is not an AU preset" };

    const auto entries = readDictionary (*root);

    if (! entries.has_value())
        return { {}, "is not an AU preset" };

    const auto version = integer (*entries, "version");

    // JUCE's AU client also accepts version 1, which its AUv3 plug-ins write.
    if (! version.has_value() || (*version != presetVersion && *version != 1))
        return { {},
                 "is an AU preset of unknown version "
                     + (entries->count ("version") != 0 ? entries->at ("version")->getAllSubText().trim().substring (0, 20) : "(none)") };

    const auto type = integer (*entries, "type"), subtype = integer (*entries, "subtype"),
               manufacturer = integer (*entries, "manufacturer");

    // An empty optional never equals a value, so a missing or malformed code also lands here and
    // is shown as "(none)".
    if (type != (juce::int64) Identity::auType() || subtype != (juce::int64) Identity::auSubtype()
        || manufacturer != (juce::int64) Identity::auManufacturer())
    {
        const auto code = [] (const std::optional<juce::int64>& value)
        { return value.has_value() ? Identity::fourCharacterCode ((juce::uint32) *value) : juce::String ("(none)"); };

        return { {},
                 "is an AU preset of another plug-in (type " + code (type) + ", subtype " + code (subtype) + ", manufacturer "
                     + code (manufacturer) + ")" };
    }

    // Looked up only after the three codes have matched, which is why the messages from here on
    // can speak of Tarnova's state.
    const auto found = entries->find (stateKey);

    if (found == entries->end() || ! found->second->hasTagName ("data"))
        return { {}, "is an AU preset without Tarnova's state" };

    juce::MemoryOutputStream decoded;

    // Property lists wrap base64 over lines and indent it.
    if (! juce::Base64::convertFromBase64 (decoded, found->second->getAllSubText().removeCharacters (" \t\r\n")))
        return { {}, "holds a state that is not Tarnova's" };

    // Decoding proves only that the base64 was valid; whether the bytes are a state of this
    // plug-in is decided here.
    return checkedState (decoded.getMemoryBlock());
}
} // namespace Presets::Au
