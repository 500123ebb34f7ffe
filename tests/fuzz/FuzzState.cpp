// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged project would.
#include "Fuzz.h"

#include <PluginProcessor.h>

#include <cmath>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

juce::MemoryBlock save (TarnovaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    TarnovaAudioProcessor processor;
    processor.setStateInformation (data, (int) size);

    // Whatever came in, every parameter holds a finite value of its own range.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        check (ranged != nullptr);

        const auto normalised = ranged->getValue();
        check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);

        const auto& range = ranged->getNormalisableRange();
        const auto plain = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
        check (std::isfinite (plain) && plain >= range.start && plain <= range.end);
    }

    check (juce::isPositiveAndBelow (processor.getCurrentProgram(), processor.getNumPrograms()));

    // What it saves now restores to the same bytes.
    const auto saved = save (processor);
    TarnovaAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    check (save (copy) == saved);

    // And it plays.
    processor.setRateAndBufferSizeDetails (48000.0, 64);
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            check (std::isfinite (buffer.getSample (channel, i)));

    return 0;
}
