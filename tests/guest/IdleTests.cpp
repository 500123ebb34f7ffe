#include "Lv2Host.h"
#include "ThreadActivity.h"
#include "Vst3Host.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// A host idling with the plug-in loaded, no editor open and no audio running: the plug-in's own
// threads must sleep, not poll. Counted from the kernel's context switches, so a busy machine
// cannot make it pass or fail.

namespace
{
struct IdleCase
{
    const char* format;
    int instances;
    double maxWakeUpsPerSecond;
};

std::string caseName (const ::testing::TestParamInfo<IdleCase>& info)
{
    return std::string (info.param.format) + "_" + std::to_string (info.param.instances);
}

// The parameter state's timers back off within about six seconds of the last change.
constexpr auto settling = std::chrono::seconds (7);
constexpr auto measured = std::chrono::seconds (3);

double idleWakeUpsPerSecond()
{
    std::this_thread::sleep_for (settling);
    const auto before = ThreadActivity::ofOtherThreads();
    std::this_thread::sleep_for (measured);
    const auto idle = ThreadActivity::ofOtherThreads() - before;
    const auto seconds = std::chrono::duration<double> (measured).count();

    std::cout << idle.threads << " threads, " << (double) idle.wakeUps / seconds << " wake-ups and " << idle.cpuSeconds * 1000.0 / seconds
              << " ms of processor time a second\n";
    return (double) idle.wakeUps / seconds;
}

class Idle : public ::testing::TestWithParam<IdleCase>
{
};
} // namespace

TEST_P (Idle, PluginThreadsSleep)
{
    const auto& c = GetParam();

    if (std::string (c.format) == "LV2")
    {
        Lv2::World world;
        std::vector<std::unique_ptr<Lv2::Instance>> instances;

        for (int i = 0; i < c.instances; ++i)
        {
            instances.push_back (std::make_unique<Lv2::Instance> (world));
            instances.back()->activate();
            instances.back()->run();
        }

        EXPECT_LE (idleWakeUpsPerSecond(), c.maxWakeUpsPerSecond);
    }
    else
    {
        Vst3::Module module;
        std::vector<std::unique_ptr<Vst3::Component>> instances;

        for (int i = 0; i < c.instances; ++i)
            instances.push_back (module.create());

        EXPECT_LE (idleWakeUpsPerSecond(), c.maxWakeUpsPerSecond);
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, Idle,
                          ::testing::Values (IdleCase { "LV2", 1, 20 }, IdleCase { "LV2", 100, 50 }, IdleCase { "VST3", 1, 20 },
                                             IdleCase { "VST3", 100, 50 }),
                          caseName);
