// Feeds arbitrary bytes to the preset reader as every kind of file it takes, as a user opening a
// stranger's preset would. Filter text is read by its content under any name that is not a preset's.
#include "Fuzz.h"

#include <PluginProcessor.h>
#include <PresetFormats.h>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);

    for (const auto* name : { "x.vstpreset", "x.aupreset", "x.ttl", "x.tarnova" })
    {
        const auto read = Presets::readStateFromData (bytes, name);

        if (! read.ok())
        {
            check (read.error.isNotEmpty() && ! read.error.containsAnyOf ("\r\n"));
            continue;
        }

        // What reads as a state restores, and goes into every format and back unchanged.
        TarnovaAudioProcessor processor;
        processor.setStateInformation (read.state.getData(), (int) read.state.getSize());

        check (Presets::Vst3::read (Presets::Vst3::write (read.state, "x")).state == read.state);
        check (Presets::Au::read (Presets::Au::write (read.state, "x")).state == read.state);

        const auto lv2 = Presets::Lv2::write (read.state, "x", "x.lv2");
        check (Presets::Lv2::read (lv2[1].contents, "file:///x.lv2/x.ttl").state == read.state);

        // Every state is five bands the filter text holds exactly.
        check (Presets::Apo::read (Presets::Apo::write (read.state, "x")).ok());
    }

    return 0;
}
