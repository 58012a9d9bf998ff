#include "ToolProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorel::test
{

std::vector<std::string> ToolRun::errorLines() const
{
    std::vector<std::string> lines;
    std::istringstream stream (err);

    for (std::string line; std::getline (stream, line);)
        if (! line.empty())
            lines.push_back (line);

    return lines;
}

namespace
{
/** Under LeakSanitizer a program lists the suppressions it used on stderr at exit, which is not a
    message of the program's: keep stderr to what the tool says. A leak is still reported, and
    still fails the run through its exit status and its lines on stderr. */
void quietenSanitizerSummary()
{
    const char* current = std::getenv ("LSAN_OPTIONS");
    std::string options = current != nullptr ? current : "";

    if (options.find ("print_suppressions") == std::string::npos)
        setenv ("LSAN_OPTIONS", (options.empty() ? options : options + ":").append ("print_suppressions=0").c_str(), 1);
}
} // namespace

ToolRun runTool (const std::string& program, const std::vector<std::string>& arguments, int timeLimitSeconds)
{
    quietenSanitizerSummary();
    ToolRun run;
    int outPipe[2], errPipe[2];

    if (pipe2 (outPipe, O_CLOEXEC) != 0 || pipe2 (errPipe, O_CLOEXEC) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, errPipe[1], 2);

    std::vector<char*> argv { const_cast<char*> (program.c_str()) };

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);

    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (outPipe[1]);
    close (errPipe[1]);

    if (spawned != 0)
    {
        close (outPipe[0]);
        close (errPipe[0]);
        run.err = "cannot start " + program + ": " + std::strerror (spawned);
        return run;
    }

    // Both pipes are drained together, so a program that fills one while we wait on the other
    // cannot stall.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (timeLimitSeconds);
    pollfd fds[2] { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    std::string* sinks[2] { &run.out, &run.err };
    int open = 2;

    while (open > 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (poll (fds, 2, 100) <= 0)
            continue;

        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;

            char buffer[4096];
            const auto count = read (fds[i].fd, buffer, sizeof (buffer));

            if (count > 0)
            {
                sinks[i]->append (buffer, (size_t) count);
            }
            else
            {
                close (fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    if (open > 0)
        kill (pid, SIGKILL);

    for (auto& fd : fds)
        if (fd.fd >= 0)
            close (fd.fd);

    int status = 0;
    waitpid (pid, &status, 0);
    run.exited = WIFEXITED (status);
    run.exitCode = run.exited ? WEXITSTATUS (status) : -1;
    run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    return run;
}

} // namespace vorel::test
