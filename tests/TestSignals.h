/*
 * Makes test signals, runs them through a processor and sets its parameters. A test usually sets
 * bands with setPlain or soloBand, prepares the processor, and passes a noise or sine buffer to
 * process, which overwrites it with the output.
 */
#pragma once

#include "BufferCompare.h"

#include <BandDesign.h>
#include <PluginProcessor.h>

#include <cmath>
#include <vector>

/** Signals and helpers shared by the engine tests. */
namespace TestSignals
{
inline constexpr double sampleRate = 48000.0;

// Samples lie from -0.5 up to 0.5. The same seed and size give the same noise, and the channels
// differ because they draw in turn from one generator.
inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return buffer;
}

// The frequency holds at the 48 kHz constant above; played at another rate the tone shifts.
inline juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, float amplitude = 0.25f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, value);
    }

    return buffer;
}

// start + length must not pass the end of the buffer, and length must be above 0.
inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return std::sqrt (sum / length);
}

/** Runs the whole buffer through the processor in blocks of the given size. */
inline void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block is shorter when the length is no multiple of the block size.
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // Refers to the caller's samples without copying, so the result is written in place.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

/** Sets a parameter to a plain value the way a host does. */
inline void setPlain (TarnovaAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    // Hosts speak in 0 to 1, so the plain value goes through the parameter's own range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plain (TarnovaAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** Switches every band off but the given one, which is set to the given design. */
inline void soloBand (TarnovaAudioProcessor& processor, int number, BandType type, float frequency, float q, float gain)
{
    using namespace Parameters;

    // The other bands keep their type, frequency, Q and gain; they are merely switched off.
    for (int n = 1; n <= numBands; ++n)
        setPlain (processor, bandId (Prefix::enabled, n), n == number ? 1.0f : 0.0f);

    setPlain (processor, bandId (Prefix::type, number), (float) type);
    setPlain (processor, bandId (Prefix::freq, number), frequency);
    setPlain (processor, bandId (Prefix::q, number), q);
    setPlain (processor, bandId (Prefix::gain, number), gain);
}
} // namespace TestSignals
