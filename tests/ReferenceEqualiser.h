#pragma once

#include <BandDesign.h>
#include <PluginProcessor.h>

/** The equaliser as first written, kept as the reference the real audio path must match bit for bit:
    every block it looks each parameter up by a freshly built ID, designs every enabled band into a
    new heap-allocated coefficient object with JUCE's own biquad designs, and runs one JUCE filter per
    band and channel over the whole block. Slow and allocating on purpose; never for the audio thread.
*/
class ReferenceEqualiser
{
public:
    explicit ReferenceEqualiser (TarnovaAudioProcessor& processorToRead)
        : processor (processorToRead)
    {
    }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& band : filters)
            for (auto& filter : band)
                filter.reset();

        for (int number = 1; number <= Parameters::numBands; ++number)
            design (number);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::ScopedNoDenormals noDenormals;

        if (value ("bypass") > 0.5f)
            return;

        for (int number = 1; number <= Parameters::numBands; ++number)
            if (value ("enabled" + juce::String (number)) > 0.5f)
                design (number);

        juce::dsp::AudioBlock<float> block (buffer);

        for (size_t channel = 0; channel < juce::jmin ((size_t) 2, block.getNumChannels()); ++channel)
        {
            auto channelBlock = block.getSingleChannelBlock (channel);
            const juce::dsp::ProcessContextReplacing<float> context (channelBlock);

            for (int number = 1; number <= Parameters::numBands; ++number)
                if (value ("enabled" + juce::String (number)) > 0.5f)
                    filters[(size_t) number - 1][channel].process (context);
        }
    }

private:
    float value (const juce::String& id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    void design (int number)
    {
        using Coefficients = juce::dsp::IIR::Coefficients<float>;
        const auto n = juce::String (number);
        const auto type = (int) value ("type" + n);
        const auto frequency = value ("freq" + n);
        const auto q = value ("q" + n);
        const auto gain = juce::Decibels::decibelsToGain (value ("gain" + n));

        Coefficients::Ptr coefficients;

        switch (static_cast<BandType> (type))
        {
            case BandType::HighPass:
                coefficients = Coefficients::makeHighPass (sampleRate, frequency, q);
                break;
            case BandType::LowShelf:
                coefficients = Coefficients::makeLowShelf (sampleRate, frequency, q, gain);
                break;
            case BandType::Peak:
                coefficients = Coefficients::makePeakFilter (sampleRate, frequency, q, gain);
                break;
            case BandType::HighShelf:
                coefficients = Coefficients::makeHighShelf (sampleRate, frequency, q, gain);
                break;
            case BandType::LowPass:
                coefficients = Coefficients::makeLowPass (sampleRate, frequency, q);
                break;
        }

        for (auto& filter : filters[(size_t) number - 1])
            *filter.coefficients = *coefficients;
    }

    TarnovaAudioProcessor& processor;
    double sampleRate = 0.0;
    std::array<std::array<juce::dsp::IIR::Filter<float>, 2>, Parameters::numBands> filters;
};
