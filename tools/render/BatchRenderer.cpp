/*
 * Spreads a batch of renders over worker threads while the calling thread reports the results in
 * input order. Items that share an output form a group, and each worker claims whole groups from
 * an atomic counter until none remain. Errors and done flags reach the calling thread under one
 * mutex, with a condition variable to wake it, while progress travels through atomics without the
 * lock.
 */
#include "BatchRenderer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace
{
/** The items, in input order, that must run one after the other because they share an output. */
std::vector<std::vector<size_t>> groupBySharedOutput (const std::vector<BatchItem>& items)
{
    std::vector<std::vector<size_t>> groups;
    std::map<juce::String, size_t> groupOfOutput;

    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].refusal.isNotEmpty())
            continue;

        // Links are resolved so that a link and the file it points to count as one output.
        const auto target = items[i].request.output.getLinkedTarget().getFullPathName();
        // groups.size() is the index a new group is about to get; for a known path try_emplace
        // keeps the old index. Outputs x, y, x give the groups {0, 2} and {1}.
        const auto [entry, isNew] = groupOfOutput.try_emplace (target, groups.size());

        if (isNew)
            groups.emplace_back();

        groups[entry->second].push_back (i);
    }

    return groups;
}

void copySettings (TarnovaAudioProcessor& from, TarnovaAudioProcessor& to)
{
    juce::MemoryBlock state;
    from.getStateInformation (state);
    to.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace

int defaultJobs()
{
    return juce::jmax (1, juce::SystemStats::getNumCpus());
}

void renderBatch (TarnovaAudioProcessor& settings, const std::vector<BatchItem>& items, int jobs, ProgressBar& progress,
                  const std::function<void (const juce::String&)>& report)
{
    const auto groups = groupBySharedOutput (items);
    // A thread beyond the number of groups would find no work: 8 jobs and 3 groups give 3 threads.
    // If every item is refused, one thread starts and ends at once.
    const auto numThreads = (size_t) juce::jlimit (1, juce::jmax (1, (int) groups.size()), jobs);

    // The first thread uses the given processor itself; the others get copies of its settings.
    std::vector<std::unique_ptr<TarnovaAudioProcessor>> copies;

    for (size_t t = 1; t < numThreads; ++t)
    {
        copies.push_back (std::make_unique<TarnovaAudioProcessor>());
        copySettings (settings, *copies.back());
    }

    std::vector<juce::String> errors (items.size());
    std::vector<std::atomic<double>> proportions (items.size());
    std::vector<char> done (items.size(), 0);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> nextGroup { 0 };

    for (size_t i = 0; i < items.size(); ++i)
    {
        proportions[i] = 0.0;

        // Refused items are in no group, so no worker would ever mark them done and the reporting
        // loop would wait on them forever.
        if (items[i].refusal.isNotEmpty())
        {
            errors[i] = items[i].refusal;
            done[i] = 1;
        }
    }

    const auto work = [&] (TarnovaAudioProcessor& processor)
    {
        AudioFileRenderer renderer;

        for (auto g = nextGroup++; g < groups.size(); g = nextGroup++)
        {
            for (const auto i : groups[g])
            {
                auto error = renderer.render (processor, items[i].request, [&] (double p) { proportions[i] = p; });

                const std::scoped_lock lock (mutex);
                errors[i] = std::move (error);
                done[i] = 1;
                finished.notify_one();
            }
        }
    };

    // The calling thread only reports and draws the progress bar.
    std::vector<std::thread> threads;
    threads.emplace_back (work, std::ref (settings));

    for (auto& copy : copies)
        threads.emplace_back (work, std::ref (*copy));

    for (size_t reported = 0; reported < items.size();)
    {
        {
            std::unique_lock lock (mutex);
            // The timeout lets the progress bar move while the item is still rendering.
            finished.wait_for (lock, std::chrono::milliseconds (100), [&] { return done[reported] != 0; });

            if (done[reported] == 0)
            {
                // Drawing happens without the lock, so workers can record results meanwhile.
                lock.unlock();
                progress.update (items[reported].request.input.getFileName(), proportions[reported]);
                continue;
            }
        }

        progress.finish();
        report (errors[reported]);
        ++reported;
    }

    // The workers hold references to this function's locals, so they must end before it returns.
    for (auto& thread : threads)
        thread.join();
}
