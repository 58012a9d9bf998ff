// The editor-open mode of vorel_bench: how long the first editor of a process takes from the
// host's request (createEditorIfNeeded) to its first paint (a snapshot of the whole window, which
// paints every child as a window would), and how much memory it adds. Each figure comes from a
// fresh process, because the image cache is process-wide: only the first editor pays for the
// pictures. A second open in the same process is timed too, to show what the cache saves.

#include "EditorOpenBench.h"

#include "EditorLibrary.h"
#include "ProcessMemory.h"
#include "VorelProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <ctime>
#include <vector>

namespace vorel::bench
{
namespace
{
using Clock = std::chrono::steady_clock;

struct OpenFigures
{
    double openMs = 0, paintMs = 0, cpuMs = 0, processCpuMs = 0, heapMB = 0, residentMB = 0, reopenMs = 0;
};

double msSince (Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t0).count();
}

// On a busy machine the wall-clock time is mostly waiting for a core; the message thread's own
// processor time says what the work costs it, and the whole process's (the decoding threads too)
// what it costs one core that does all of it.
double cpuMs (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec * 1e3 + (double) t.tv_nsec * 1e-6;
}

/** One first open in this process, at a window scale in percent. */
OpenFigures openOnce (int scalePercent)
{
    registerEditorLibrary();
    VorelProcessor processor;
    processor.options.uiScale.store (scalePercent);
    processor.prepareToPlay (48000.0, 512);

    OpenFigures figures;
    const auto heap0 = heapBytes();
    const auto resident0 = residentBytes();
    const auto t0 = Clock::now();
    const auto cpu0 = cpuMs (CLOCK_THREAD_CPUTIME_ID);
    const auto processCpu0 = cpuMs (CLOCK_PROCESS_CPUTIME_ID);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    figures.openMs = msSince (t0);
    auto picture = editor->createComponentSnapshot (editor->getLocalBounds());
    figures.paintMs = msSince (t0);
    figures.cpuMs = cpuMs (CLOCK_THREAD_CPUTIME_ID) - cpu0;
    figures.processCpuMs = cpuMs (CLOCK_PROCESS_CPUTIME_ID) - processCpu0;

    // The window's own pixels are the host's, not the editor's: leave them out of the figure.
    picture = {};
    figures.heapMB = (heapBytes() - heap0) / 1048576.0;
    figures.residentMB = (residentBytes() - resident0) / 1048576.0;

    editor.reset();

    const auto t1 = Clock::now();
    editor.reset (processor.createEditorIfNeeded());
    picture = editor->createComponentSnapshot (editor->getLocalBounds());
    figures.reopenMs = msSince (t1);
    editor.reset();
    return figures;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}
} // namespace

int runEditorOpenOnce (int scalePercent)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto f = openOnce (scalePercent);
    std::printf ("%.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", f.openMs, f.paintMs, f.cpuMs, f.processCpuMs, f.heapMB, f.residentMB,
                 f.reopenMs);
    return 0;
}

int runEditorOpenBench (const char* self, int repeats, const std::vector<int>& scales)
{
    std::cout << "First editor of a process: from createEditorIfNeeded to the end of its first paint (wall clock, and the\n"
                 "processor time of the message thread and of the whole process), the memory it adds (allocator's bytes in use, "
                 "resident set), and a\n"
                 "second open and paint in the same process; median of "
              << repeats << " fresh processes\n";
    std::cout << "  " << std::left << std::setw (8) << "scale" << std::right << std::setw (12) << "open ms" << std::setw (14)
              << "+ paint ms" << std::setw (12) << "CPU ms" << std::setw (14) << "proc CPU ms" << std::setw (12) << "heap MB"
              << std::setw (12) << "RSS MB" << std::setw (14) << "reopen ms"
              << "\n";

    for (const auto scale : scales)
    {
        std::vector<double> open, paint, cpu, processCpu, heap, resident, reopen;

        for (int r = 0; r < repeats; ++r)
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { self, "--editor-once", juce::String (scale) }, juce::ChildProcess::wantStdOut))
            {
                std::cerr << "could not start " << self << "\n";
                return 1;
            }

            const auto output = juce::StringArray::fromTokens (child.readAllProcessOutput().trim(), " ", "");
            if (output.size() != 7)
            {
                std::cerr << "unexpected output from a child: " << output.joinIntoString (" ") << "\n";
                return 1;
            }

            open.push_back (output[0].getDoubleValue());
            paint.push_back (output[1].getDoubleValue());
            cpu.push_back (output[2].getDoubleValue());
            processCpu.push_back (output[3].getDoubleValue());
            heap.push_back (output[4].getDoubleValue());
            resident.push_back (output[5].getDoubleValue());
            reopen.push_back (output[6].getDoubleValue());
        }

        std::cout << "  " << std::left << std::setw (8) << (juce::String (scale) + " %") << std::right << std::fixed
                  << std::setprecision (1) << std::setw (12) << median (open) << std::setw (14) << median (paint)
                  << std::setw (12) << median (cpu) << std::setw (14) << median (processCpu) << std::setw (12) << median (heap)
                  << std::setw (12) << median (resident) << std::setw (14) << median (reopen) << "\n";
    }

    return 0;
}

} // namespace vorel::bench
