#include "PresetFormats.h"

#include <PluginState.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace Presets
{
namespace Identity
{
    juce::String lv2Uri()
    {
        return JucePlugin_LV2URI;
    }

    // The key JUCE's LV2 client stores the whole state under, and restores it from.
    juce::String lv2StateKey()
    {
        return lv2Uri() + ":StateString";
    }

    // The component's class ID, derived from the codes the way JUCE's VST3 client does, written as a
    // VST3 preset spells it: the 16 bytes in hexadecimal (a Windows build reorders the bytes and the
    // spelling alike, so the text is the same everywhere).
    juce::String vst3ClassId()
    {
        // JUCE 8.0.10 moved the derivation from the client extensions to VST3Interface.
#if __has_include(<juce_audio_processors/utilities/juce_VST3Interface.h>)
        const auto id =
            juce::VST3Interface::jucePluginId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode, juce::VST3Interface::Type::component);
#else
        const auto id = juce::VST3ClientExtensions::convertJucePluginId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode,
                                                                         juce::VST3ClientExtensions::InterfaceType::component);
#endif
        return juce::String::toHexString (id.data(), (int) id.size(), 0).toUpperCase();
    }

    juce::uint32 auType()
    {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmultichar", "-Wfour-char-constants")
        return (juce::uint32) JucePlugin_AUMainType;
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }

    juce::uint32 auSubtype()
    {
        return (juce::uint32) JucePlugin_AUSubType;
    }

    juce::uint32 auManufacturer()
    {
        return (juce::uint32) JucePlugin_AUManufacturerCode;
    }

    juce::String fourCharacterCode (juce::uint32 code)
    {
        juce::String text;

        for (int shift = 24; shift >= 0; shift -= 8)
        {
            const auto character = (juce::juce_wchar) ((code >> shift) & 0xff);
            text << (character >= 0x20 && character < 0x7f ? juce::String::charToString (character) : juce::String ("?"));
        }

        return text;
    }
} // namespace Identity

ReadResult checkedState (juce::MemoryBlock state)
{
    if (const auto problem = PluginState::problemWith (state.getData(), state.getSize()); problem.isNotEmpty())
        return { {},
                 problem.startsWith ("is not") ? juce::String ("holds a state that is not Tarnova's")
                                               : "holds " + problem.fromFirstOccurrenceOf ("is ", false, false) };

    return { std::move (state), {} };
}
} // namespace Presets
