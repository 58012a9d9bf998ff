#pragma once

namespace vorel::bench
{

/** The first editor's open in a fresh process (`self --editor-once`), the preset menu's build and
    a later editor's open with 0, 500 and 5,000 small user presets and with 300 presets of 1 MiB,
    each against the empty folder in the same run, and the heap the preset list holds. Works in a
    temporary home of its own, removed at the end. */
int runPresetFolderBench (const char* self, int repeats);

} // namespace vorel::bench
