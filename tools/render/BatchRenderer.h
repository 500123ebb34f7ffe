#pragma once

#include "AudioFileRenderer.h"
#include <ProgressBar.h>

/** One file of a batch: what to render, or why it is refused without being rendered. */
struct BatchItem
{
    AudioFileRenderer::Request request;
    juce::String refusal;
};

/** Renders a batch on several threads. Each thread has its own processor with the given one's
    settings, so every output is bit-identical to a serial run. Items that write to the same file
    are rendered one after the other in input order, as a serial run would.

    `report` is called on the calling thread once per item, in input order, with the item's error
    (empty on success); the progress bar follows the first unfinished item.
*/
void renderBatch (TarnovaAudioProcessor& settings, const std::vector<BatchItem>& items, int jobs, ProgressBar& progress,
                  const std::function<void (const juce::String& error)>& report);

/** The number of threads a batch uses when not told: one per core. */
int defaultJobs();
