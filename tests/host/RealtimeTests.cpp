#include "AllocationHooks.h"
#include "HostedPlugin.h"

using namespace Host;

// Counts allocations and locks around the hosted instance's processBlock: that is the host's
// format code, JUCE's wrapper inside the bundle and our engine. Nothing may allocate. Locks are
// taken by JUCE itself: its VST3 host (VST3PluginInstance::associateWith, MidiEventList), its VST3
// wrapper (the processor's callback lock around every block) and its parameter classes, which lock
// their listener lists whenever automation arrives in the process call (both formats). So the
// engine is measured against itself bypassed: the same blocks and the same automation must take
// exactly as many locks with the equaliser running as with it skipped.
//
// The first blocks with automation are not counted: JUCE's LV2 host grows a buffer of its own on
// first use (in LV2AudioPluginInstance::processBlockImpl). The engine itself is checked from its
// very first block by the unit tests.
class HostRealtime : public ::testing::TestWithParam<FormatName>
{
protected:
    static constexpr int warmUpBlocks = 8;

    struct Counts
    {
        long allocations = 0, locks = 0;
    };

    Counts run (int blockSize, bool bypassed) const
    {
        const auto instance = load (GetParam());

        if (instance == nullptr)
            return {};

        prepare (*instance, 48000.0, blockSize);
        const Parameters parameters (*instance, GetParam());
        const auto bypass = parameters.indexOf ("bypass");
        parameters.setPlain ("bypass", bypassed ? 1.0f : 0.0f);
        settle (*instance);

        juce::Random random (51);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        Counts counts;

        for (int block = -warmUpBlocks; block < 300; ++block)
        {
            // Between blocks, as a host's automation would: every kind of band parameter moves.
            for (int k = 0; k < 4; ++k)
            {
                const auto index = random.nextInt (parameters.size());

                if (index != bypass)
                    parameters[index].setValueNotifyingHost (random.nextFloat());
            }

            fillWithNoise (buffer, random);

            AllocationHooks::ScopedCounter counter;
            instance->processBlock (buffer, midi);

            if (block >= 0)
            {
                counts.allocations += counter.allocations();
                counts.locks += counter.locks();
            }
        }

        return counts;
    }
};

TEST_P (HostRealtime, ProcessNeitherAllocatesNorLocks)
{
    for (const auto blockSize : { 32, 512 })
    {
        SCOPED_TRACE (testing::Message() << "block size " << blockSize);
        const auto running = run (blockSize, false);
        const auto bypassed = run (blockSize, true);

        EXPECT_EQ (running.allocations, 0);
        EXPECT_EQ (bypassed.allocations, 0);
        EXPECT_EQ (running.locks, bypassed.locks) << "the equaliser itself takes locks";
    }
}

TARNOVA_FOR_EACH_FORMAT (HostRealtime);
