#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's saved state: every parameter and the current program as the parameter tree, in
    JUCE's XML-in-binary form. The processor, the tools and the preset files all go through here.
*/
namespace PluginState
{
/** Written into every state; a state of a later version is refused by the tools. */
inline constexpr int formatVersion = 1;

/** The parameter tree's type, the root element of every state. */
inline constexpr const char* rootTag = "PARAMS";

void write (juce::AudioProcessorValueTreeState&, int currentProgram, juce::MemoryBlock& destination);

/** True when the bytes are complete, well-formed UTF-8. JUCE's XML reader decodes UTF-8 without
    checking it: it reads past the end of text whose last character is cut short, and copies an
    overlong form past the end of the string it makes.
*/
bool isWellFormedUtf8 (const void* text, size_t length) noexcept;

/** Parses XML text with JUCE's reader, or returns nothing when the text holds a processing instruction
    ("<?...?>") after its prolog: JUCE's reader never returns from one inside an element (found by
    fuzzing).
*/
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** Parses the XML of a state, or returns nothing. Safe on any bytes. */
std::unique_ptr<juce::XmlElement> readXml (const void* data, size_t size);

/** Why these bytes are not a state this build can restore, in a few words ("is not a state saved by Tarnova",
    "is a Tarnova state of unknown version 7"); empty when they are one.
*/
juce::String problemWith (const void* data, size_t size);
} // namespace PluginState
