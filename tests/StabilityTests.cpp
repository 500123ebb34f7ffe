#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace TestSignals;

// Every band type at the top of every band's frequency range, with the extremes of Q and gain, at
// rates whose Nyquist frequency lies below that top (22.05 kHz) and above it.
TEST (Stability, EveryDesignStaysStableUpToTheTopOfItsRange)
{
    constexpr int numSamples = 8192;
    const auto input = noise (2, numSamples);

    for (const auto rate : { 22050.0, 44100.0, 48000.0 })
        for (int type = 0; type < 5; ++type)
            for (const auto frequency : { 8000.0f, 11025.0f, 16000.0f, 20000.0f })
                for (const auto q : { 0.1f, 10.0f })
                    for (const auto gain : { -24.0f, 24.0f })
                    {
                        TarnovaAudioProcessor processor;
                        soloBand (processor, 5, (BandType) type, frequency, q, gain);
                        processor.setRateAndBufferSizeDetails (rate, 512);
                        processor.prepareToPlay (rate, 512);

                        auto buffer = input;
                        process (processor, buffer, 512);

                        // A sample that is not finite counts as infinitely loud.
                        auto peak = 0.0f;
                        for (int channel = 0; channel < 2; ++channel)
                            for (int i = 0; i < numSamples; ++i)
                            {
                                const auto sample = buffer.getSample (channel, i);
                                peak = juce::jmax (peak, std::isfinite (sample) ? std::abs (sample) : HUGE_VALF);
                            }

                        // Noise of 0.5 peak through +24 dB and a Q of 10 stays well inside this.
                        ASSERT_LT (peak, 1000.0f)
                            << rate << " Hz, type " << type << ", " << frequency << " Hz, Q " << q << ", " << gain << " dB";
                    }
}
