#include "Presets.h"

namespace Presets
{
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
    }

    return {};
}

FormatList parseFormats (const juce::String&)
{
    return { {}, "not written yet" };
}

juce::File defaultFolder (Format)
{
    return {};
}

juce::File presetLocation (Format, const juce::String&, const juce::File&)
{
    return {};
}

WriteResult writePresets (const juce::MemoryBlock&, const juce::String&, const Formats&, const juce::File&, bool)
{
    return { "not written yet", {} };
}

ReadResult readStateFromFileOrPreset (const juce::File&)
{
    return { {}, "not written yet" };
}

ReadResult readStateFromData (const juce::MemoryBlock&, const juce::String&, const juce::File&)
{
    return { {}, "not written yet" };
}
} // namespace Presets
