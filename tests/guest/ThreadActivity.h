#pragma once

#include <string>

/** What the process's other threads (a plug-in's, when a host's own thread asks) have done so far,
    as the kernel counts it: not timed, so the same on a busy machine as on an idle one.
*/
struct ThreadActivity
{
    /** Times the threads went to sleep, and so woke up again. */
    long long wakeUps = 0;

    /** Processor time the threads have used. */
    double cpuSeconds = 0;

    int threads = 0;

    static ThreadActivity ofOtherThreads();

    ThreadActivity operator- (const ThreadActivity& earlier) const;
};

/** True when a file whose path contains the text is mapped into the process. */
bool isMapped (const std::string& pathPart);
