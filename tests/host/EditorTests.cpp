#include "HostedPlugin.h"

#include <atomic>
#include <thread>

using namespace Host;

// These need a display (ctest runs them under xvfb-run, labelled "gui"). They go through
// createEditorIfNeeded and hasEditor only, so they hold for whichever editor the plug-in has.
class HostEditor : public ::testing::TestWithParam<FormatName>
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";
    }

    /** Opens the editor in a window as a host does, lets it live a while, and closes it. */
    static void openAndClose (juce::AudioPluginInstance& instance, int millisecondsOpen)
    {
        ASSERT_TRUE (instance.hasEditor());
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);

        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (millisecondsOpen);

        // Close the window and let its last events through before deleting the editor: JUCE's
        // XEmbedComponent, which JUCE's hosts embed plug-in editors with, answers a ConfigureNotify
        // with MessageManager::callAsync capturing a raw this, and would be called after deletion.
        editor->removeFromDesktop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
};

TEST_P (HostEditor, OpenedAndClosedTenTimes)
{
    const auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        openAndClose (*instance, 30);
    }
}

TEST_P (HostEditor, OpenedAndClosedWhileAudioRunsAndParametersMove)
{
    constexpr int blockSize = 256;
    const auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, blockSize);
    const Parameters parameters (*instance, GetParam());

    std::atomic<bool> stop { false };
    std::atomic<int> badBlocks { 0 };

    std::thread audio (
        [&]
        {
            juce::Random random (41);
            juce::AudioBuffer<float> buffer (2, blockSize);

            while (! stop)
            {
                fillWithNoise (buffer, random);
                processOnce (*instance, buffer);

                if (firstNonFinite (buffer) >= 0)
                    ++badBlocks;

                // Roughly the pace of a real audio callback.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    std::thread automation (
        [&]
        {
            juce::Random random (42);

            while (! stop)
            {
                parameters.randomise (random);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        openAndClose (*instance, 100);
    }

    stop = true;
    audio.join();
    automation.join();

    EXPECT_EQ (badBlocks.load(), 0);
}

TARNOVA_FOR_EACH_FORMAT (HostEditor);
