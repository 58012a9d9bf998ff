#pragma once

#include <cstddef>

namespace vorel::test
{

// Sanitizer runtimes own malloc themselves, so counting is done only in the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool allocationCountingAvailable = false;
#else
inline constexpr bool allocationCountingAvailable = true;
#endif

/** Counts the heap allocations (malloc, calloc, realloc, aligned allocations and so every
    operator new) that the current thread makes while an instance is alive. The test executable
    interposes glibc's allocator to feed it; this covers a dlopen'ed plug-in too. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    size_t count() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    size_t startCount;
};

} // namespace vorel::test
