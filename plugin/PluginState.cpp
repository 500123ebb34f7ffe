#include "PluginState.h"

#include "NumberText.h"
#include "Parameters.h"

namespace PluginState
{
namespace
{
    bool isOneOfOurIds (const juce::String& id)
    {
        if (id == Parameters::bypass)
            return true;

        for (const auto* prefix : { Parameters::Prefix::type, Parameters::Prefix::freq, Parameters::Prefix::q, Parameters::Prefix::gain,
                                    Parameters::Prefix::enabled })
            for (int number = 1; number <= Parameters::numBands; ++number)
                if (id == Parameters::bandId (prefix, number))
                    return true;

        return false;
    }
} // namespace

bool isWellFormedUtf8 (const void* data, size_t length) noexcept
{
    const auto* text = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < length;)
    {
        const auto lead = text[i];
        const auto extra = lead < 0x80                   ? 0
                           : lead >= 0xc2 && lead < 0xe0 ? 1
                           : lead >= 0xe0 && lead < 0xf0 ? 2
                           : lead >= 0xf0 && lead < 0xf5 ? 3
                                                         : -1;

        if (extra < 0 || length - i <= (size_t) extra)
            return false;

        // The second byte's range shuts out overlong forms (which JUCE re-encodes shorter than they
        // were, and then copies past the end of the shorter string), surrogates and code points
        // beyond U+10FFFF.
        const auto lowestSecond = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const auto highestSecond = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;

        if (extra > 0 && (text[i + 1] < lowestSecond || text[i + 1] > highestSecond))
            return false;

        for (size_t k = 2; k <= (size_t) extra; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;

        i += (size_t) extra + 1;
    }

    return true;
}

void write (juce::AudioProcessorValueTreeState& parameters, int currentProgram, juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty ("version", formatVersion, nullptr);
    state.setProperty ("program", currentProgram, nullptr);

    // JUCE writes a number property through an iostream that follows the process's C++ locale, which
    // a host may set to one with a decimal comma; as text of our own the values read back anywhere.
    for (auto parameter : state)
        for (int index = 0; index < parameter.getNumProperties(); ++index)
            if (const auto name = parameter.getPropertyName (index); parameter[name].isDouble())
                parameter.setProperty (name, NumberText::shortest ((float) (double) parameter[name]), nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    // The prolog: the declaration, a document type, comments and white space.
    auto position = 0;

    for (;;)
    {
        while (position < text.length() && juce::CharacterFunctions::isWhitespace (text[position]))
            ++position;

        const auto end = text.substring (position, position + 4) == "<!--" ? text.indexOf (position, "-->")
                         : text.substring (position, position + 2) == "<?" ? text.indexOf (position, "?>")
                         : text.substring (position, position + 2) == "<!" ? text.indexOf (position, ">")
                                                                           : -1;
        if (end < 0)
            break;

        position = end + 1;
    }

    if (text.indexOf (position, "<?") >= 0)
        return {};

    return juce::parseXML (text);
}

// JUCE's XML-in-binary is a magic number, the text's length, the text; only well-formed text reaches
// JUCE's XML reader (see isWellFormedUtf8; found by fuzzing).
std::unique_ptr<juce::XmlElement> readXml (const void* data, size_t size)
{
    constexpr juce::uint32 magic = 0x21324356;
    constexpr size_t headerSize = 8;

    if (data == nullptr || size <= headerSize || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto* text = static_cast<const juce::uint8*> (data) + headerSize;
    const auto declaredLength = juce::ByteOrder::littleEndianInt (text - 4);
    const auto* end = text + juce::jmin ((size_t) declaredLength, size - headerSize);
    const auto length = (size_t) (std::find (text, end, juce::uint8 {}) - text);

    if (length == 0 || ! isWellFormedUtf8 (text, length))
        return {};

    return parseXmlSafely (juce::String::fromUTF8 (reinterpret_cast<const char*> (text), (int) length));
}

juce::String problemWith (const void* data, size_t size)
{
    const auto xml = readXml (data, size);

    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return "is not a state saved by Tarnova";

    // Other plug-ins built on JUCE use the same root; ours holds our parameters.
    auto holdsOurParameter = false;

    for (const auto* entry : xml->getChildWithTagNameIterator ("PARAM"))
        holdsOurParameter = holdsOurParameter || isOneOfOurIds (entry->getStringAttribute ("id"));

    if (! holdsOurParameter)
        return "is not a state saved by Tarnova";

    if (xml->hasAttribute ("version"))
    {
        const auto version = xml->getStringAttribute ("version").trim();

        if (! version.containsOnly ("0123456789") || version.isEmpty() || version.length() > 6 || version.getIntValue() < 1
            || version.getIntValue() > formatVersion)
            return "is a Tarnova state of unknown version " + version.substring (0, 20);
    }

    return {};
}
} // namespace PluginState
