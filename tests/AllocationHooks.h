#pragma once

/** Counts heap allocations and mutex locks made by the calling thread while a counter is alive.
    The test binary replaces malloc and its relatives, and pthread_mutex_lock, to do so; operator
    new, JUCE's HeapBlock and std::mutex all end up there.
*/
namespace AllocationHooks
{
class ScopedCounter
{
public:
    ScopedCounter();
    ~ScopedCounter();

    long allocations() const;
    long locks() const;

private:
    long allocationsAtStart, locksAtStart;
};
} // namespace AllocationHooks
