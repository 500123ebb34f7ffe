/*
 * Puts counting versions of the malloc family and pthread_mutex_lock in front of the C library's
 * own. Each wrapper notes the call in thread-local totals while the calling thread has a
 * ScopedCounter alive, then forwards it. A counter saves the totals when built and reports how far
 * they have moved since.
 */
#include "AllocationHooks.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
// A depth rather than a flag, so that counters can nest: closing an inner one takes it from 2 to 1
// and counting goes on for the outer one. The totals are never reset, as each counter subtracts
// its own start.
thread_local int countingDepth = 0;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

inline void noteAllocation() noexcept
{
    if (countingDepth > 0)
        ++allocationCount;
}
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using LockFunction = int (*) (pthread_mutex_t*);
        // RTLD_NEXT skips this definition and finds the next one; a plain call would recurse here.
        static const auto next = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

        if (countingDepth > 0)
            ++lockCount;

        return next (mutex);
    }
}

namespace AllocationHooks
{
ScopedCounter::ScopedCounter()
    : allocationsAtStart (allocationCount)
    , locksAtStart (lockCount)
{
    ++countingDepth;
}
ScopedCounter::~ScopedCounter()
{
    --countingDepth;
}

long ScopedCounter::allocations() const
{
    return allocationCount - allocationsAtStart;
}
long ScopedCounter::locks() const
{
    return lockCount - locksAtStart;
}
} // namespace AllocationHooks
