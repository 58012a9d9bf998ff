/*
 * Counts heap allocations per thread by defining malloc, calloc, realloc and the aligned
 * allocators in the executable itself. Each one bumps a thread-local tally and then forwards to
 * glibc's internal __libc_ functions. The tally only moves while at least one AllocationCounter is
 * alive on that thread. Each counter remembers the tally when it is built and reports the
 * difference.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

namespace
{
// Both are per thread, so allocations made on other threads never reach a counter, and count() is
// only meaningful on the thread that built it.
thread_local size_t allocationsOnThisThread = 0;
thread_local int activeCounters = 0;

inline void noteAllocation() noexcept
{
    if (activeCounters > 0)
        ++allocationsOnThisThread;
}
} // namespace

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    // A realloc counts as one allocation whatever it does, shrinking in place included.
    void* realloc (void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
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

    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        noteAllocation();
        void* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *out = p;
        return 0;
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif

namespace vorel::test
{

AllocationCounter::AllocationCounter() noexcept : startCount (allocationsOnThisThread)
{
    ++activeCounters;
}

AllocationCounter::~AllocationCounter()
{
    --activeCounters;
}

size_t AllocationCounter::count() const noexcept
{
    return allocationsOnThisThread - startCount;
}

} // namespace vorel::test
