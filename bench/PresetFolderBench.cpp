// The presets mode of vorel_bench: what a folder of many user presets costs the editor. The menu
// is built from the folder's listing every time it opens, and every editor open lists the folder
// too, so both are timed with folders of 0, 500 and 5,000 small presets and of 300 presets of
// 1 MiB (the largest a preset may be). The heap the manager holds after listing shows whether
// memory grows with the folder: it should hold names, never texts.

#include "PresetFolderBench.h"

#include "EditorLibrary.h"
#include "PresetManager.h"
#include "ProcessMemory.h"
#include "VorelProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <vector>

namespace vorel::bench
{
// Named, not anonymous: the benchmark is a unity build, where other sources have helpers of
// these names.
namespace presetFolder
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t0).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

struct Folder
{
    const char* label;
    int count;
    bool large;
};

struct Figures
{
    double firstListMs = 0, menuMs = 0, editorMs = 0, heapMB = 0, firstEditorMs = 0;
};

/** The first editor of a fresh process, from its request to its first paint (the figure a user
    waits for), median of `repeats` processes that see the same home folder. */
double firstEditorOpenMs (const char* self, int repeats)
{
    std::vector<double> paint;

    for (int r = 0; r < repeats; ++r)
    {
        juce::ChildProcess child;

        if (! child.start (juce::StringArray { self, "--editor-once", "100" }, juce::ChildProcess::wantStdOut))
            return -1.0;

        const auto output = juce::StringArray::fromTokens (child.readAllProcessOutput().trim(), " ", "");

        if (output.size() != 7)
            return -1.0;

        paint.push_back (output[1].getDoubleValue());
    }

    return median (paint);
}

/** Fills the preset folder with count copies of a saved preset, padded to 1 MiB when large. */
void fill (const juce::File& folder, const juce::String& presetText, int count, bool large)
{
    folder.deleteRecursively();
    folder.createDirectory();

    auto text = presetText;

    if (large)
        text = text.replace ("</PARAMETERS>",
                             "<!--" + juce::String::repeatedString ("x", 1048576 - text.length() - 7) + "--></PARAMETERS>");

    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".vorelpreset").replaceWithText (text);

    // A user's folder was not changed in the last moments; a listing of one that was is not kept,
    // since a change within the file system's clock tick would not show in its times.
    juce::Thread::sleep (2100);
}

Figures measure (const char* self, VorelProcessor& processor, int repeats)
{
    Figures figures;
    std::vector<double> menu, editor;

    // The first listing of the folder in this process reads its entries; later ones are answered
    // from it while the folder is unchanged.
    {
        const auto t0 = Clock::now();
        PresetManager first (processor.valueTreeState, processor);
        figures.firstListMs = msSince (t0);
    }

    for (int r = 0; r < repeats; ++r)
    {
        PresetManager manager (processor.valueTreeState, processor);
        const auto t0 = Clock::now();
        const auto built = manager.buildMenu (nullptr);
        menu.push_back (msSince (t0));
        juce::ignoreUnused (built);

        const auto t1 = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
        editor.push_back (msSince (t1));
        opened.reset();
    }

    // What a manager holds once it has listed the folder: names, not texts.
    const auto heap0 = heapBytes();
    auto held = std::make_unique<PresetManager> (processor.valueTreeState, processor);
    figures.heapMB = (heapBytes() - heap0) / 1048576.0;
    held.reset();

    figures.firstEditorMs = firstEditorOpenMs (self, repeats);
    figures.menuMs = median (menu);
    figures.editorMs = median (editor);
    return figures;
}
} // namespace presetFolder

int runPresetFolderBench (const char* self, int repeats)
{
    using namespace presetFolder;

    // A home of our own, before the framework reads it, so the user's presets stay out of it.
    const auto home =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vorel-preset-bench", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        registerEditorLibrary();
        VorelProcessor processor;
        processor.prepareToPlay (48000.0, 512);

        juce::String presetText;
        juce::File folder;

        {
            PresetManager manager (processor.valueTreeState, processor);
            folder = manager.getPresetFolder();

            if (manager.savePreset ("Template") != PresetFileResult::done)
            {
                std::cerr << "could not save a preset under " << home.getFullPathName() << "\n";
                result = 1;
            }

            presetText = folder.getChildFile ("Template.vorelpreset").loadFileAsString();
        }

        // The first editor of a process pays for the pictures: open one before anything is timed.
        std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded()).reset();

        std::cout << "User preset folder: the first editor of a fresh process, request to first paint (median of " << repeats
                  << " processes); then in this process: a preset manager's first listing in the process, then the preset menu's "
                     "build and "
                     "an editor's open (median of "
                  << repeats
                  << "), and the heap a preset manager holds after listing; each row against the empty folder measured "
                     "just before it\n";
        std::cout << "  " << std::left << std::setw (22) << "folder" << std::right << std::setw (13) << "1st editor ms"
                  << std::setw (10) << "(empty)" << std::setw (10) << "ratio"
                  << "  |" << std::setw (12) << "1st list ms" << std::setw (10) << "menu ms" << std::setw (12) << "(empty)"
                  << std::setw (12) << "editor ms" << std::setw (12) << "(empty)" << std::setw (12) << "ratio" << std::setw (12)
                  << "heap MB"
                  << "\n";

        const Folder folders[] { { "500 presets", 500, false },
                                 { "5,000 presets", 5000, false },
                                 { "300 presets of 1 MiB", 300, true } };

        for (const auto& f : folders)
        {
            if (result != 0)
                break;

            fill (folder, presetText, 0, false);
            const auto empty = measure (self, processor, repeats);
            fill (folder, presetText, f.count, f.large);
            const auto full = measure (self, processor, repeats);

            std::cout << "  " << std::left << std::setw (22) << f.label << std::right << std::fixed << std::setprecision (1)
                      << std::setw (13) << full.firstEditorMs << std::setw (10) << empty.firstEditorMs << std::setw (10)
                      << full.firstEditorMs / empty.firstEditorMs << "  |" << std::right << std::fixed << std::setprecision (2)
                      << std::setw (12) << full.firstListMs << std::setw (10) << full.menuMs << std::setw (12) << empty.menuMs
                      << std::setw (12) << full.editorMs << std::setw (12) << empty.editorMs << std::setw (12)
                      << full.editorMs / empty.editorMs << std::setw (12) << full.heapMB << "\n";
        }
    }

    home.deleteRecursively();
    return result;
}

} // namespace vorel::bench
