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

} // namespace vorel::bench
