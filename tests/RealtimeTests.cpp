/*
 * Counts memory allocations and mutex locks while processBlock runs and demands none, as either
 * could stall the audio thread. A ScopedCounter covers the code between its construction and the
 * reading of its counts.
 */
#include "AllocationHooks.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace TestSignals;
using namespace Parameters;

// Shows that the counters do count; otherwise the zeros demanded in the next test would prove
// nothing.
TEST (Realtime, TheCountersSeeAllocationsAndLocks)
{
    AllocationHooks::ScopedCounter counter;
    // Allocates twice: the vector object and its storage for 100 ints.
    auto allocated = std::make_unique<std::vector<int>> (100);
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();

    EXPECT_GE (counter.allocations(), 2);
    EXPECT_GE (counter.locks(), 1);
}

TEST (Realtime, ProcessBlockNeitherAllocatesNorLocks)
{
    juce::Random random (3);

    for (const auto blockSize : { 1, 16, 64, 480, 512, 4096 })
    {
        TarnovaAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        const auto source = noise (2, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        long allocations = 0, locks = 0;
        // Aims at 200000 samples but at least 200 blocks: 512 samples give 390 blocks, 4096 give
        // 200.
        const auto numBlocks = juce::jmax (200, 200000 / blockSize);

        for (int block = 0; block < numBlocks; ++block)
        {
            // Between blocks, as a host or the editor would: designs, switches, types and bypass move.
            const auto number = 1 + random.nextInt (numBands);
            setPlain (processor, bandId (Prefix::type, number), (float) random.nextInt (5));
            setPlain (processor, bandId (Prefix::freq, number), 20.0f + random.nextFloat() * 19980.0f);
            setPlain (processor, bandId (Prefix::gain, number), -24.0f + random.nextFloat() * 48.0f);
            setPlain (processor, bandId (Prefix::enabled, number), random.nextBool() ? 1.0f : 0.0f);
            setPlain (processor, bypass, random.nextInt (10) == 0 ? 1.0f : 0.0f);

            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, source, channel, 0, blockSize);

            // A NaN at the start of every 50th block, the first included, brings the handling of
            // bad samples under the counters too.
            if (block % 50 == 0)
                buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());

            // Created after the parameter changes, which may allocate or lock without being
            // counted.
            AllocationHooks::ScopedCounter counter;
            processor.processBlock (buffer, midi);
            allocations += counter.allocations();
            locks += counter.locks();
        }

        EXPECT_EQ (allocations, 0) << "block size " << blockSize;
        EXPECT_EQ (locks, 0) << "block size " << blockSize;
    }
}
