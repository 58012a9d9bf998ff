// The editor-open mode of vorel_bench: how long the first editor of a process takes from the
// host's request (createEditorIfNeeded) to its first paint (a snapshot of the whole window, which
// paints every child as a window would), and how much memory it adds. Each figure comes from a
// fresh process, because the image cache is process-wide: only the first editor pays for the
// pictures. A second open in the same process is timed too, to show what the cache saves.
//
// The window mode (--mode editor-window, under an X server with a window manager) opens the built
// bundle through the VST3 host into a desktop window, as a host does, and times it until the X
// server shows the window drawn: creating and mapping the window, the window manager's part and
// the framework's first paint all count. Beside it, the same window with a plain component of
// the editor's size that fills one colour: what any plug-in's window costs on this machine.

#include "EditorOpenBench.h"

#include "EditorLibrary.h"
#include "EditorOpenBenchPixels.h"
#include "HostedBench.h"
#include "ProcessMemory.h"
#include "VorelProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <string>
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

//==============================================================================
juce::File bundleOfBinary (const char* binary)
{
    // The binary is Name.vst3/Contents/x86_64-linux/Name.so; the bundle is three folders up.
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltVorel()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // VOREL_BENCH_BUNDLE names another build's Vorel.vst3, to compare two builds in one run.
    const auto other = juce::SystemStats::getEnvironmentVariable ("VOREL_BENCH_BUNDLE", {});
    format.findAllTypesForFile (types, other.isNotEmpty() ? other : bundleOfBinary (VOREL_VST3_BINARY).getFullPathName());
    if (types.isEmpty())
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
}

/** Hands the hosted instance a state of our own processor's making with that window scale. */
bool setHostedUiScale (juce::AudioPluginInstance& plugin, int scalePercent)
{
    VorelProcessor source;
    source.options.uiScale.store (scalePercent);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return restoreComponentState (plugin, state);
}

/** The plain stand-in for an editor: one fill of the header's colour. */
struct PlainContent : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff17191d)); }
};

struct WindowFigures
{
    double createMs = 0, shownMs = 0, drawnMs = 0, processCpuMs = 0;
};

/** Puts the content in a desktop window with a native title bar, as a host holds a plug-in's
    editor, and waits until the server shows the header's colour where the editor draws its header
    and something other than the window's black where it draws its panel. Times are from t0. */
bool showUntilDrawn (juce::Component& content, Clock::time_point t0, WindowFigures& figures)
{
    juce::DocumentWindow window ("Vorel", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    window.toFront (true);
    figures.shownMs = msSince (t0);

    const auto header = juce::Point<int> (content.getWidth() / 2, 8);
    const auto panel = juce::Point<int> (content.getWidth() / 4, juce::jmin (content.getHeight() - 10, 300));
    const auto headerColour = juce::Colour (0xff17191d);
    const auto end = Clock::now() + std::chrono::seconds (20);
    bool drawn = false;

    while (! drawn && Clock::now() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (auto* peer = window.getPeer())
        {
            const auto h = serverPixelAt (*peer, window.getLocalPoint (&content, header));
            const auto p = serverPixelAt (*peer, window.getLocalPoint (&content, panel));
            const auto near = [] (juce::Colour a, juce::Colour b)
            {
                return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6
                       && std::abs (a.getBlue() - b.getBlue()) <= 6;
            };
            drawn = near (h, headerColour) && (p.getRed() + p.getGreen() + p.getBlue() > 12);
        }
    }

    figures.drawnMs = msSince (t0);
    window.clearContentComponent();
    return drawn;
}

WindowFigures openInWindowOnce (int scalePercent, bool plain)
{
    WindowFigures figures;
    auto instance = loadBuiltVorel();
    if (instance == nullptr || ! setHostedUiScale (*instance, scalePercent))
        return figures;

    instance->prepareToPlay (48000.0, 512);
    const auto processCpu0 = cpuMs (CLOCK_PROCESS_CPUTIME_ID);
    const auto t0 = Clock::now();
    bool drawn = false;

    if (plain)
    {
        // The stand-in takes the size the editor would have: 1.25 x the scale x the design.
        const auto s = 1.25f * (float) scalePercent / 100.0f;
        PlainContent content;
        content.setSize ((int) std::lrint (744.0f * s), (int) std::lrint (584.0f * s));
        figures.createMs = msSince (t0);
        drawn = showUntilDrawn (content, t0, figures);
    }
    else
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        figures.createMs = msSince (t0);
        drawn = editor != nullptr && showUntilDrawn (*editor, t0, figures);
        editor.reset();
    }

    figures.processCpuMs = cpuMs (CLOCK_PROCESS_CPUTIME_ID) - processCpu0;
    instance->releaseResources();
    return drawn ? figures : WindowFigures { -1, -1, -1, -1 };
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

int runEditorWindowOnce (int scalePercent, bool plain)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto f = openInWindowOnce (scalePercent, plain);
    std::printf ("%.3f %.3f %.3f %.3f\n", f.createMs, f.shownMs, f.drawnMs, f.processCpuMs);
    return f.drawnMs < 0 ? 1 : 0;
}

int runEditorWindowBench (const char* self, int repeats, const std::vector<int>& scales)
{
    std::cout << "First editor of a process in a desktop window, through the VST3 host: from createEditorIfNeeded to the\n"
                 "editor built, to the window shown, and to the X server showing it drawn (wall clock), and the process's\n"
                 "processor time (every thread); beside it a plain window of the same size (what any window costs here);\n"
                 "median of "
              << repeats << " fresh processes, the two kinds taking turns\n";
    std::cout << "  " << std::left << std::setw (8) << "scale" << std::setw (8) << "what" << std::right << std::setw (12)
              << "built ms" << std::setw (12) << "shown ms" << std::setw (12) << "drawn ms" << std::setw (14) << "proc CPU ms"
              << "\n";

    for (const auto scale : scales)
    {
        std::vector<double> figures[2][4];
        int undrawn[2] = { 0, 0 };

        for (int r = 0; r < repeats; ++r)
        {
            for (int kind = 0; kind < 2; ++kind)
            {
                juce::StringArray args { self, "--editor-window-once", juce::String (scale) };
                if (kind == 1)
                    args.add ("--plain");

                juce::ChildProcess child;
                if (! child.start (args, juce::ChildProcess::wantStdOut))
                {
                    std::cerr << "could not start " << self << "\n";
                    return 1;
                }

                // A window the server never showed drawn within the child's deadline (a window
                // manager that kept it unmapped) is counted and left out of the medians.
                const auto output = juce::StringArray::fromTokens (child.readAllProcessOutput().trim(), " ", "");
                if (output.size() != 4 || output[2].getDoubleValue() < 0)
                {
                    ++undrawn[kind];
                    continue;
                }

                for (int i = 0; i < 4; ++i)
                    figures[kind][i].push_back (output[i].getDoubleValue());
            }
        }

        for (int kind = 0; kind < 2; ++kind)
            std::cout << "  " << std::left << std::setw (8) << (juce::String (scale) + " %") << std::setw (8)
                      << (kind == 0 ? "editor" : "plain") << std::right << std::fixed << std::setprecision (1) << std::setw (12)
                      << median (figures[kind][0]) << std::setw (12) << median (figures[kind][1]) << std::setw (12)
                      << median (figures[kind][2]) << std::setw (14) << median (figures[kind][3])
                      << (undrawn[kind] > 0 ? "   (" + std::to_string (undrawn[kind]) + " not seen drawn)" : std::string())
                      << "\n";
    }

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
