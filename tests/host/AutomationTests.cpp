/*
 * Runs the hosted plug-in in each format while its parameters keep changing. The first suite feeds
 * two instances the same noise and the same parameter writes on one thread, so their outputs can
 * be compared bit for bit. The second lets one thread process audio while another writes
 * parameters and the main thread dispatches messages. Its interleaving differs from run to run, so
 * it checks only that samples stay finite.
 */
#include "HostedPlugin.h"

#include <atomic>
#include <thread>

using namespace Host;

class HostAutomation : public ::testing::TestWithParam<FormatName>
{
};

TEST_P (HostAutomation, RandomValuesEvery32Samples)
{
    // 1500 steps of 32 samples make 48000, one second at the prepared rate; each block is a
    // sixteenth of the prepared size.
    constexpr int preparedBlockSize = 512, step = 32, numSteps = 1500;

    // Two instances automated alike must also sound alike.
    std::unique_ptr<juce::AudioPluginInstance> instances[] { load (GetParam()), load (GetParam()) };
    // Holds raw pointers into the instances, so it is declared after them and destroyed first.
    std::vector<Parameters> parameters;

    for (auto& instance : instances)
    {
        ASSERT_NE (instance, nullptr);
        prepare (*instance, 48000.0, preparedBlockSize);
        parameters.emplace_back (*instance, GetParam());
    }

    // One generator per instance, seeded alike: a single shared one would hand the second instance
    // different draws.
    juce::Random automation[] { juce::Random (21), juce::Random (21) };
    juce::Random noise (22);

    for (int n = 0; n < numSteps; ++n)
    {
        juce::AudioBuffer<float> input (2, step);
        fillWithNoise (input, noise);

        // Silence now and then, where the filters decay towards subnormal values.
        if ((n / 100) % 3 == 2)
            input.clear();

        juce::AudioBuffer<float> outputs[] { input, input };

        for (size_t i = 0; i < 2; ++i)
        {
            // A few parameters move at every step, as lanes of automation would.
            for (int k = 0; k < 3; ++k)
            {
                const auto index = automation[i].nextInt (parameters[i].size());
                parameters[i][index].setValueNotifyingHost (automation[i].nextFloat());
            }

            processOnce (*instances[i], outputs[i]);
        }

        // A failure shows channel * 32 + sample, so 40 is channel 1, sample 8. Checking the first
        // output is enough, as the second must match it bit for bit.
        ASSERT_EQ (firstNonFinite (outputs[0]), -1) << "step " << n;
        ASSERT_EQ (firstSubnormal (outputs[0]), -1) << "step " << n;
        ASSERT_TRUE (bitIdentical (outputs[0], outputs[1])) << "step " << n;
    }
}

TARNOVA_FOR_EACH_FORMAT (HostAutomation);

//==============================================================================
class HostConcurrency : public ::testing::TestWithParam<FormatName>
{
};

TEST_P (HostConcurrency, SecondThreadWritesWhileAudioRuns)
{
    constexpr int blockSize = 256, numBlocks = 500;

    const auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, blockSize);
    const Parameters parameters (*instance, GetParam());

    std::atomic<bool> audioDone { false };
    std::atomic<int> badBlocks { 0 }, writes { 0 };

    std::thread audio (
        [&]
        {
            // Start once the writes have, so that the two overlap.
            while (writes == 0)
                std::this_thread::yield();

            juce::Random random (31);
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int block = 0; block < numBlocks; ++block)
            {
                fillWithNoise (buffer, random);
                processOnce (*instance, buffer);

                if (firstNonFinite (buffer) >= 0)
                    ++badBlocks;
            }

            // Ends both the automation loop and the main thread's loop; leaving this lambda
            // without setting it would hang the test.
            audioDone = true;
        });

    std::thread automation (
        [&]
        {
            juce::Random random (32);

            while (! audioDone)
            {
                parameters[random.nextInt (parameters.size())].setValueNotifyingHost (random.nextFloat());
                ++writes;
                std::this_thread::yield();
            }
        });

    // The message thread keeps running, as in a host: the formats pass some changes through it.
    while (! audioDone)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    audio.join();
    automation.join();

    EXPECT_EQ (badBlocks.load(), 0);
    EXPECT_GT (writes.load(), 0);
}

TARNOVA_FOR_EACH_FORMAT (HostConcurrency);
