#pragma once

#include <vector>

namespace vorel::bench
{

/** Opens the first editor of this process at a window scale in percent and prints one line:
    open ms, open-and-paint ms, its thread CPU ms, the process's CPU ms (every thread), heap MB added,
    resident MB added, reopen-and-paint ms. */
int runEditorOpenOnce (int scalePercent);

/** Runs runEditorOpenOnce in `repeats` fresh processes of `self` per scale and prints medians. */
int runEditorOpenBench (const char* self, int repeats, const std::vector<int>& scales);

/** Opens the built bundle's editor (or, when plain, a one-colour component of its size) in a
    desktop window at a window scale and prints one line: built ms, shown ms, drawn ms (until the
    X server shows it drawn), the process's CPU ms. Needs an X server with a window manager. */
int runEditorWindowOnce (int scalePercent, bool plain);

/** Runs runEditorWindowOnce in `repeats` fresh processes of `self` per scale and kind, and prints
    medians. */
int runEditorWindowBench (const char* self, int repeats, const std::vector<int>& scales);

} // namespace vorel::bench
