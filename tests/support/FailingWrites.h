#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorel::test
{

/** A folder nobody may write into while this lives. Tests may run as root, whom permission bits
    do not stop: then this thread's file-system identity is a plain user's meanwhile, so the
    folder's bits apply. Files are checked after it is gone. */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& f) : folder (f)
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        if (::geteuid() == 0)
            previousFsUid = ::setfsuid (65534);
    }

    ~ReadOnlyFolder()
    {
        if (previousFsUid >= 0)
            ::setfsuid ((uid_t) previousFsUid);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

private:
    juce::File folder;
    int previousFsUid = -1;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};

/** No file this process writes may grow at all while this lives: what a full disk does to a save.
    The signal that would end the process is ignored meanwhile, so the write fails instead. */
class FullDisk
{
public:
    FullDisk()
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit none { 0, previous.rlim_max };
        ::setrlimit (RLIMIT_FSIZE, &none);
    }

    ~FullDisk()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FullDisk)
};

} // namespace vorel::test
