// What a host with many tracks pays for an equaliser around the audio thread, ours against the peers
// installed from Debian, each measured the same way: N instances in one process, every port
// connected, activated and run for a block, then left idle (`make bench-host`).
//
//   TarnovaHostBenchmark                          the table, every subject in fresh processes
//   TarnovaHostBenchmark --one FORMAT URI N [BUNDLE]  one measurement in this process, as one line
//
// TARNOVA_LV2_BUNDLE and TARNOVA_VST3_BUNDLE name other builds of ours to measure instead.
//
// Per subject and N (1 and 100), the median of several processes: the first instance (loading the
// library included), the median further instance, the memory per extra instance (resident memory,
// less the host's own port buffers), the run cost per frame and instance (all N run in turn), and,
// after the plug-in's timers have settled, the wake-ups and processor time of threads other than
// the host's own.

#include "../tests/BuiltPaths.h"
#include "../tests/guest/Lv2Host.h"
#include "../tests/guest/ThreadActivity.h"
#include "../tests/guest/Vst3Host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 256;
constexpr int runBlocks = 400;
constexpr auto idleSettling = std::chrono::seconds (7);
constexpr auto idleMeasured = std::chrono::seconds (2);

struct Figures
{
    double firstMs = 0, furtherMs = 0, kBPerExtra = 0, runNsPerFrame = 0, idleWakeUps = 0, idleCpuMs = 0;
};

double milliseconds (Clock::duration d)
{
    return std::chrono::duration<double, std::milli> (d).count();
}

double residentBytes()
{
    FILE* statm = std::fopen ("/proc/self/statm", "r");
    long size = 0, resident = 0;

    if (statm != nullptr)
    {
        if (std::fscanf (statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/** Creates N instances through make, runs them all, then idles; make returns the host's own bytes. */
template <typename Make, typename Run>
Figures measure (int count, Make&& make, Run&& runAll)
{
    Figures figures;
    std::vector<double> further;

    const auto start = Clock::now();
    auto hostBytes = make();
    figures.firstMs = milliseconds (Clock::now() - start);
    const auto afterFirst = residentBytes();

    for (int i = 1; i < count; ++i)
    {
        const auto before = Clock::now();
        hostBytes += make();
        further.push_back (milliseconds (Clock::now() - before));
    }

    if (count > 1)
    {
        figures.furtherMs = median (further);
        figures.kBPerExtra = (residentBytes() - afterFirst - (double) hostBytes) / (count - 1) / 1024.0;
    }

    const auto runStart = Clock::now();

    for (int block = 0; block < runBlocks; ++block)
        runAll();

    figures.runNsPerFrame = std::chrono::duration<double, std::nano> (Clock::now() - runStart).count() / runBlocks / blockSize / count;

    std::this_thread::sleep_for (idleSettling);
    const auto before = ThreadActivity::ofOtherThreads();
    std::this_thread::sleep_for (idleMeasured);
    const auto idle = ThreadActivity::ofOtherThreads() - before;
    const auto seconds = std::chrono::duration<double> (idleMeasured).count();
    figures.idleWakeUps = (double) idle.wakeUps / seconds;
    figures.idleCpuMs = idle.cpuSeconds * 1000.0 / seconds;
    return figures;
}

Figures measureLv2 (const std::string& uri, int count, const std::string& bundle)
{
    Lv2::World world (uri, bundle);
    std::vector<std::unique_ptr<Lv2::Instance>> instances;
    uint32_t seed = 1;

    return measure (
        count,
        [&]
        {
            instances.push_back (std::make_unique<Lv2::Instance> (world, 48000.0, blockSize));
            auto& instance = *instances.back();
            instance.fillInputsWithNoise (seed++);
            instance.activate();
            instance.runOnly();
            return instance.hostBufferBytes();
        },
        [&]
        {
            for (auto& instance : instances)
                instance->runOnly();
        });
}

Figures measureVst3 (int count)
{
    std::unique_ptr<Vst3::Module> module;
    std::vector<std::unique_ptr<Vst3::Component>> instances;

    return measure (
        count,
        [&]
        {
            if (module == nullptr)
                module = std::make_unique<Vst3::Module>();

            instances.push_back (module->create());
            return (size_t) 0;
        },
        [&]
        {
            for (auto& instance : instances)
                instance->run();
        });
}

std::string line (const Figures& f)
{
    std::ostringstream out;
    out << f.firstMs << ' ' << f.furtherMs << ' ' << f.kBPerExtra << ' ' << f.runNsPerFrame << ' ' << f.idleWakeUps << ' ' << f.idleCpuMs;
    return out.str();
}

/** Runs this program again with the arguments and returns what it printed, or "" if it failed. */
std::string runChild (const std::vector<std::string>& arguments)
{
    int output[2];

    if (pipe (output) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, output[0]);

    std::vector<char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);
    pid_t child = 0;
    const auto spawned = posix_spawn (&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (output[1]);

    std::string printed;
    char buffer[256];
    ssize_t got = 0;

    while ((got = read (output[0], buffer, sizeof (buffer))) > 0)
        printed.append (buffer, (size_t) got);

    close (output[0]);
    int status = 0;

    if (! spawned || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return {};

    return printed;
}

struct Subject
{
    const char* name;
    const char* format;
    const char* uri;
    std::string bundle;
};

/** The built bundle, or the one the environment names (to measure another build of ours). */
std::string lv2Bundle()
{
    const char* fromEnvironment = std::getenv ("TARNOVA_LV2_BUNDLE");
    return fromEnvironment != nullptr ? fromEnvironment : built::lv2Bundle;
}

int table()
{
    const std::vector<Subject> subjects {
        { "Tarnova (LV2)", "LV2", "urn:vornik:tarnova", lv2Bundle() },
        { "Tarnova (VST3)", "VST3", "-", "" },
        { "x42 fil4", "LV2", "http://gareus.org/oss/lv2/fil4#stereo", "" },
        { "Calf 5 Band", "LV2", "http://calf.sourceforge.net/plugins/Equalizer5Band", "" },
        { "LSP para x16", "LV2", "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo", "" },
        { "SWH triplePara", "LV2", "http://plugin.org.uk/swh-plugins/triplePara", "" },
    };

    std::printf (
        "| plug-in | N | first instance ms | further instance ms | kB per extra instance | run ns/frame/instance | idle wake-ups/s | idle CPU ms/s |\n");
    std::printf ("|---|---|---|---|---|---|---|---|\n");

    for (const auto& subject : subjects)
    {
        for (const auto count : { 1, 100 })
        {
            const auto repeats = count == 1 ? 5 : 3;
            std::vector<std::vector<double>> columns (6);
            bool found = true;

            for (int repeat = 0; repeat < repeats && found; ++repeat)
            {
                std::istringstream printed (
                    runChild ({ "TarnovaHostBenchmark", "--one", subject.format, subject.uri, std::to_string (count), subject.bundle }));

                for (auto& column : columns)
                {
                    double value = 0;
                    found = found && static_cast<bool> (printed >> value);
                    column.push_back (value);
                }
            }

            if (! found)
            {
                std::printf ("| %s | %d | not installed or failed | | | | | |\n", subject.name, count);
                break;
            }

            std::printf ("| %s | %d | %.1f | %s | %s | %.2f | %.0f | %.2f |\n", subject.name, count, median (columns[0]),
                         count > 1 ? std::to_string (median (columns[1])).substr (0, 5).c_str() : "",
                         count > 1 ? std::to_string ((int) median (columns[2])).c_str() : "", median (columns[3]), median (columns[4]),
                         median (columns[5]));
            std::fflush (stdout);
        }
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 1)
        return table();

    if (argc < 5 || std::strcmp (argv[1], "--one") != 0)
    {
        std::cerr << "usage: TarnovaHostBenchmark [--one LV2|VST3 URI N [BUNDLE]]\n";
        return 2;
    }

    try
    {
        const std::string format = argv[2];
        const auto count = std::max (1, std::atoi (argv[4]));
        const auto figures = format == "VST3" ? measureVst3 (count) : measureLv2 (argv[3], count, argc > 5 ? argv[5] : "");
        std::cout << line (figures) << std::endl;
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "TarnovaHostBenchmark: " << e.what() << '\n';
        return 1;
    }
}
