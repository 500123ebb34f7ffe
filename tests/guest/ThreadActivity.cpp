#include "ThreadActivity.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/types.h>
#include <unistd.h>

namespace
{
long long statusField (const std::string& statusPath, const std::string& name)
{
    std::ifstream status (statusPath);
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (name + ":", 0) == 0)
            return std::stoll (line.substr (name.size() + 1));

    return 0;
}
} // namespace

ThreadActivity ThreadActivity::ofOtherThreads()
{
    ThreadActivity activity;
    const auto self = std::to_string (gettid());

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
        {
            const std::string tid = entry->d_name;

            if (tid == "." || tid == ".." || tid == self)
                continue;

            const auto folder = "/proc/self/task/" + tid;
            // A thread that goes to sleep gives up the processor of its own accord: one voluntary
            // switch per wake-up. (Being preempted, which a busy machine does more, is not one.)
            activity.wakeUps += statusField (folder + "/status", "voluntary_ctxt_switches");

            // The first field is the time spent on a processor, in nanoseconds.
            std::ifstream schedstat (folder + "/schedstat");
            long long runNanoseconds = 0;
            schedstat >> runNanoseconds;
            activity.cpuSeconds += (double) runNanoseconds * 1.0e-9;
            ++activity.threads;
        }

        closedir (tasks);
    }

    return activity;
}

ThreadActivity ThreadActivity::operator- (const ThreadActivity& earlier) const
{
    return { wakeUps - earlier.wakeUps, cpuSeconds - earlier.cpuSeconds, threads };
}

bool isMapped (const std::string& pathPart)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    while (std::getline (maps, line))
        if (line.find (pathPart) != std::string::npos)
            return true;

    return false;
}
