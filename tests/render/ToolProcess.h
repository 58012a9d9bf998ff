#pragma once

#include <string>
#include <vector>

namespace vorel::test
{

/** How a program run ended and what it printed. */
struct ToolRun
{
    bool exited = false; // false: ended by a signal (a crash, an abort) or could not be started
    int exitCode = -1;   // when exited
    int signal = 0;      // when not exited
    std::string out, err;

    /** The lines of stderr, without empty ones. */
    std::vector<std::string> errorLines() const;
};

/** Runs a program with arguments to its end, stdin closed, and collects stdout and stderr apart.
    A program that runs longer than the time limit is killed and reported as ended by SIGKILL. */
ToolRun runTool (const std::string& program, const std::vector<std::string>& arguments, int timeLimitSeconds = 120);

} // namespace vorel::test
