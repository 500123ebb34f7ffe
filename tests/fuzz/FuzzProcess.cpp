// Drives processBlock with a stream of parameter changes, programs, rate changes, block sizes and
// sample values, finite and not, as a careless host and a broken plug-in upstream would.
#include "Fuzz.h"

#include <PluginProcessor.h>

#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

constexpr double sampleRates[] { 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };

constexpr float specialValues[] { std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::min() / 2,
                                  0.0f,
                                  1.0f };

/** Fills the block and tells whether the input is one that must come out clean. */
bool fill (juce::AudioBuffer<float>& buffer, int numInputs, FuzzedDataProvider& input, juce::Random& random)
{
    auto clean = true;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        switch (input.ConsumeIntegralInRange (0, 3))
        {
            case 0:
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    samples[i] = random.nextFloat() * 2.0f - 1.0f;
                break;

            case 1:
                buffer.clear (channel, 0, buffer.getNumSamples());
                break;

            case 2:
                // Raw bits from the input: anything a float can hold.
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto bits = input.ConsumeIntegral<uint32_t>();
                    std::memcpy (samples + i, &bits, sizeof (float));
                }
                break;

            default:
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    samples[i] = random.nextFloat() - 0.5f;

                if (buffer.getNumSamples() > 0)
                    samples[input.ConsumeIntegralInRange (0, buffer.getNumSamples() - 1)] = input.PickValueInArray (specialValues);
                break;
        }

        // Output-only channels are the host's scratch: whatever they hold is not input.
        if (channel >= numInputs)
            continue;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            clean = clean && std::isfinite (samples[i]) && std::abs (samples[i]) <= 1.0e6f && std::fpclassify (samples[i]) != FP_SUBNORMAL;
    }

    return clean;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);
    TarnovaAudioProcessor processor;

    // The input layout a host may choose; the output is always stereo.
    const juce::AudioChannelSet inputs[] { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(),
                                           juce::AudioChannelSet::disabled() };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input.PickValueInArray (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    check (processor.setBusesLayout (layout));
    const auto numInputs = processor.getTotalNumInputChannels();

    auto sampleRate = input.PickValueInArray (sampleRates);
    auto preparedSize = input.ConsumeIntegralInRange (1, 4096);
    processor.setRateAndBufferSizeDetails (sampleRate, preparedSize);
    processor.prepareToPlay (sampleRate, preparedSize);

    auto& parameters = processor.getParameters();
    juce::Random random (input.ConsumeIntegral<int>());
    juce::MidiBuffer midi;

    // A block whose input is clean must come out clean, whatever came before it: wild input must not
    // leave anything behind that reaches the next block.
    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step)
    {
        switch (input.ConsumeIntegralInRange (0, 5))
        {
            case 0:
            case 1:
            {
                auto* parameter = parameters[input.ConsumeIntegralInRange (0, parameters.size() - 1)];
                parameter->setValueNotifyingHost (input.ConsumeProbability<float>());
                break;
            }

            case 2:
                processor.setCurrentProgram (input.ConsumeIntegralInRange (-1, 5));
                break;

            case 3:
                // A new rate and size, without releaseResources first.
                sampleRate = input.PickValueInArray (sampleRates);
                preparedSize = input.ConsumeIntegralInRange (1, 4096);
                processor.setRateAndBufferSizeDetails (sampleRate, preparedSize);
                processor.prepareToPlay (sampleRate, preparedSize);
                break;

            default:
            {
                // Blocks up to twice the prepared size, and empty ones.
                juce::AudioBuffer<float> buffer (2, input.ConsumeIntegralInRange (0, 2 * preparedSize));
                const auto clean = fill (buffer, numInputs, input, random);
                processor.processBlock (buffer, midi);

                if (clean)
                {
                    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    {
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                        {
                            const auto sample = buffer.getSample (channel, i);
                            check (std::isfinite (sample));
                            check (std::fpclassify (sample) != FP_SUBNORMAL);
                        }
                    }
                }
                break;
            }
        }
    }

    return 0;
}
