#pragma once

// What this process holds now, for the memory figures of the benchmark's modes.

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace vorel::bench
{

/** Bytes the allocator hands out now: small blocks in the arenas and large ones mapped alone. */
inline double heapBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** Resident set size in bytes, as the kernel counts it. */
inline double residentBytes()
{
    long pages = 0, resident = 0;

    if (auto* file = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (file);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

} // namespace vorel::bench
