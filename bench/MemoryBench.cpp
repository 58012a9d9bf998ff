// The memory mode of vorel_bench: what one more instance costs in memory, at the maximum block
// sizes hosts announce (from a live setting of 512 to an offline export's 65,536) and at three
// oversampling factors, and how long a session of many instances takes to prepare and to close.
// Memory is what the allocator hands out (mallinfo2: arena blocks plus blocks mapped alone) and
// the resident set; both are taken over many instances and divided, so one-off allocations of
// the framework (its message thread, parameter caches) drop out.

#include "MemoryBench.h"

#include "ProcessMemory.h"
#include "VorelProcessor.h"

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <memory>
#include <vector>

namespace vorel::bench
{
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point t0)
{
    return std::chrono::duration<double> (Clock::now() - t0).count();
}

using Processors = std::vector<std::unique_ptr<VorelProcessor>>;

Processors create (int instances, int oversamplingIndex)
{
    Processors processors;

    for (int i = 0; i < instances; ++i)
    {
        processors.push_back (std::make_unique<VorelProcessor>());
        processors.back()->options.osMode.store (oversamplingIndex);
    }

    return processors;
}

/** Prepares as a host does, then runs one block of silence so whatever the first block touches
    is resident too. */
void prepare (Processors& processors, int announced)
{
    for (auto& processor : processors)
    {
        processor->setRateAndBufferSizeDetails (48000.0, announced);
        processor->prepareToPlay (48000.0, announced);
    }
}

void processOneBlock (Processors& processors)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (auto& processor : processors)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }
}

constexpr double megabyte = 1048576.0;
} // namespace

int runMemoryBench (int instances)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    instances = juce::jmax (1, instances);

    // One instance first, so the framework's lazily made singletons are not charged to the rows.
    {
        auto warmUp = create (1, 1);
        prepare (warmUp, 512);
        processOneBlock (warmUp);
    }

    malloc_trim (0);

    std::cout << "Memory per instance (" << instances
              << " instances per row, 48 kHz stereo): the allocator's bytes in use\n"
                 "and the resident set, after construction and after prepareToPlay and one block\n";
    std::cout << "  " << std::left << std::setw (12) << "announced" << std::setw (8) << "factor" << std::right << std::setw (14)
              << "created MB" << std::setw (14) << "heap MB" << std::setw (14) << "prepare MB" << std::setw (12) << "RSS MB"
              << "\n";

    for (const int announced : { 512, 4096, 8192, 65536 })
    {
        for (const int index : { 0, 1, 3 })
        {
            const auto heap0 = heapBytes();
            const auto resident0 = residentBytes();
            auto processors = create (instances, index);
            const auto heap1 = heapBytes();
            prepare (processors, announced);
            processOneBlock (processors);
            const auto heap2 = heapBytes();
            const auto resident2 = residentBytes();

            std::cout << "  " << std::left << std::setw (12) << announced << std::setw (8) << (juce::String (1 << index) + "x")
                      << std::right << std::fixed << std::setprecision (3) << std::setw (14)
                      << (heap1 - heap0) / instances / megabyte << std::setw (14) << (heap2 - heap0) / instances / megabyte
                      << std::setw (14) << (heap2 - heap1) / instances / megabyte << std::setw (12)
                      << (resident2 - resident0) / instances / megabyte << "\n";

            processors.clear();
            malloc_trim (0);
        }
    }

    // A session's worth of instances at a large announced maximum: preparing them all, and
    // closing the session.
    constexpr int sessionInstances = 128;
    constexpr int sessionBlock = 8192;
    auto session = create (sessionInstances, 1);
    const auto t0 = Clock::now();
    prepare (session, sessionBlock);
    const auto prepareSeconds = secondsSince (t0);
    const auto t1 = Clock::now();
    session.clear();
    const auto destroySeconds = secondsSince (t1);

    std::cout << "\n"
              << sessionInstances << " instances at 2x, announced " << sessionBlock << ": prepare " << std::setprecision (3)
              << prepareSeconds << " s, destroy " << destroySeconds << " s\n";
    return 0;
}

} // namespace vorel::bench
