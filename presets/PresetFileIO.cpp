#include "PresetFileIO.h"

#include "XmlSafety.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#endif

namespace vorel
{
namespace
{
constexpr int maxFileNameBytes = 255;

#if ! JUCE_WINDOWS
/** True for a regular file, not a link to one: the listing's own type where the file system gives
    one, else the entry's own status. */
bool isRegularFileEntry (int folderDescriptor, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_REG;

    struct stat info
    {
    };
    return ::fstatat (folderDescriptor, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode);
}

bool folderDeniesWriting (const juce::File& folder)
{
    struct stat info
    {
    };
    return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}
#endif

/** The error number left by the call that just failed, or 0 when it left none. */
int takeErrno()
{
#if ! JUCE_WINDOWS
    const auto error = errno;
    errno = 0;
    return error;
#else
    return 0;
#endif
}

void clearErrno()
{
#if ! JUCE_WINDOWS
    errno = 0;
#endif
}

void appendUtf8 (std::string& out, juce::uint32 c)
{
    char buffer[4];
    const auto length = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) c);
    juce::CharPointer_UTF8 (buffer).write ((juce::juce_wchar) c);
    out.append (buffer, length);
}

/** UTF-16 behind its byte-order mark as UTF-8, every code unit kept (a zero too, for the reader to
    refuse); false for an odd byte count or a surrogate without its pair. */
bool utf16ToUtf8 (const unsigned char* bytes, std::size_t size, std::string& out)
{
    if (size % 2 != 0)
        return false;

    const auto bigEndian = bytes[0] == 0xfe;
    const auto unitAt = [bytes, bigEndian] (std::size_t i)
    { return (juce::uint32) (bigEndian ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i]); };

    out.reserve (size);

    for (std::size_t i = 2; i < size; i += 2)
    {
        auto c = unitAt (i);

        if (c >= 0xdc00 && c <= 0xdfff)
            return false;

        if (c >= 0xd800 && c <= 0xdbff)
        {
            if (i + 2 >= size)
                return false;

            const auto low = unitAt (i + 2);

            if (low < 0xdc00 || low > 0xdfff)
                return false;

            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }

        appendUtf8 (out, c);
    }

    return true;
}
} // namespace

juce::String describeFileError (int error, const juce::File& folder)
{
#if ! JUCE_WINDOWS
    switch (error)
    {
        case EACCES:
        case EPERM:
            return folderDeniesWriting (folder) ? "The preset folder is read-only."
                                                : "Permission to change files in the preset folder was denied.";
        case EROFS: return "The disk that holds the preset folder is read-only.";
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return "The disk is full.";
        case ENAMETOOLONG: return "The name is too long for the disk.";
        case ENOENT:
        case ENOTDIR: return "The preset folder or file is missing.";
        case EEXIST: return "A file of that name already exists.";
        case EIO: return "The disk reported a read or write error.";
        case EMFILE:
        case ENFILE: return "Too many files are open.";
        case EBUSY:
        case ETXTBSY: return "The file is in use.";
        case 0: break;
        default: return "The system refused the change (" + juce::String (std::strerror (error)) + ").";
    }
#else
    juce::ignoreUnused (error);
#endif

    juce::ignoreUnused (folder);
    return "The system refused the change.";
}

juce::String describeFolderCreationError (int error, const juce::File& folder)
{
    // The system's own answer (EEXIST, ENOTDIR) says only that something is in the way.
    for (auto f = folder; f != juce::File() && f != f.getParentDirectory(); f = f.getParentDirectory())
    {
        if (f.exists() && ! f.isDirectory())
            return f == folder ? "The preset folder \"" + f.getFullPathName() + "\" is a file, not a folder."
                               : "The preset folder cannot be created: \"" + f.getFullPathName() + "\" is a file, not a folder.";
    }

    return describeFileError (error, folder.getParentDirectory());
}

PresetFileText readPresetFileText (const juce::File& file)
{
    PresetFileText result;
    juce::MemoryBlock bytes;
    const auto limit = maxSafeXmlBytes + 1;

#if ! JUCE_WINDOWS
    // Opened without blocking and checked on the open descriptor, so a FIFO that appears between
    // a check and the open cannot hang the read. A symbolic link is not followed: a link in the
    // preset folder would pull in a file from anywhere the user can read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);

    if (fd < 0)
        return result;

    struct stat info
    {
    };

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return result;
    }

    result.isRegularFile = true;

    // A buffer the size the file has now, one byte more to notice it grew, never the limit at
    // once: a megabyte for every small preset read is memory mapped and unmapped for nothing. A
    // file that grows while it is read is still read up to the limit.
    auto capacity = (std::size_t) std::clamp<long long> ((long long) info.st_size + 1, 1, (long long) limit);
    bytes.setSize (capacity);
    std::size_t total = 0;

    while (total < limit)
    {
        if (total == capacity)
        {
            capacity = std::min (limit, 2 * capacity);
            bytes.setSize (capacity);
        }

        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, capacity - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        total += (std::size_t) got;
    }

    ::close (fd);
    bytes.setSize (total);
#else
    std::error_code error;

    const std::filesystem::path path (file.getFullPathName().toWideCharPointer());

    if (std::filesystem::is_symlink (std::filesystem::symlink_status (path, error))
        || ! std::filesystem::is_regular_file (path, error))
        return result;

    result.isRegularFile = true;
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return result;

    in.readIntoMemoryBlock (bytes, (ssize_t) limit);
#endif

    if (bytes.getSize() > maxSafeXmlBytes)
    {
        result.exceedsSizeLimit = true;
        return result;
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
    {
        if (! utf16ToUtf8 (reinterpret_cast<const unsigned char*> (data), size, result.text))
        {
            result.text.clear();
            result.isNotUtf8 = true;
        }

        return result;
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    if (! isStrictUtf8 (data, size))
    {
        result.isNotUtf8 = true;
        return result;
    }

    result.text.assign (data, size);
    return result;
}

juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::String& extension)
{
    juce::Array<juce::File> files;

    // A name that is only the extension would list as a preset without a name, which no rename or
    // delete could address.
    const auto matches = [&extension] (const juce::String& name)
    {
        return name.length() > extension.length()
               && (juce::File::areFileNamesCaseSensitive() ? name.endsWith (extension) : name.endsWithIgnoreCase (extension));
    };

#if ! JUCE_WINDOWS
    // Listed here rather than by the framework, which hands over names already decoded: only the
    // bytes tell whether a name is one we can keep.
    if (auto* directory = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (directory))
        {
            const auto length = std::strlen (entry->d_name);

            if (! isStrictUtf8 (entry->d_name, length))
                continue;

            if (! isRegularFileEntry (dirfd (directory), *entry))
                continue;

            const auto name = juce::String::fromUTF8 (entry->d_name, (int) length);

            if (! matches (name))
                continue;

            if (const auto file = childFileInFolder (folder, name); file != juce::File())
                files.add (file);
        }

        ::closedir (directory);
    }
#else
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + extension))
    {
        // Windows names are UTF-16, where the one thing that does not convert is a lone surrogate.
        const auto name = file.getFileName();
        const auto utf8 = name.toRawUTF8();

        if (matches (name) && ! file.isSymbolicLink() && isStrictUtf8 (utf8, std::strlen (utf8)))
            files.add (file);
    }
#endif

    // Folder listings come in no dependable order; users expect their presets alphabetical. The
    // names are taken once, not in every comparison: thousands of presets sort in milliseconds.
    std::vector<std::pair<juce::String, juce::File>> named;
    named.reserve ((size_t) files.size());

    for (const auto& file : files)
        named.emplace_back (file.getFileName(), file);

    std::sort (named.begin(), named.end(),
               [] (const auto& a, const auto& b)
               {
                   const auto natural = a.first.compareNatural (b.first);
                   return natural != 0 ? natural < 0 : a.first < b.first;
               });

    files.clearQuick();

    for (const auto& entry : named)
        files.add (entry.second);

    return files;
}

juce::Array<juce::File> listPresetFiles (const juce::File& folder, const juce::String& extension)
{
#if ! JUCE_WINDOWS
    struct Listing
    {
        juce::String path, extension;
        struct stat stamp;
        juce::Array<juce::File> files;
    };

    static juce::CriticalSection lock;
    static Listing last {};

    const auto sameStamp = [] (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec
               && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec
               && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    };

    struct stat stamp
    {
    };

    if (::stat (folder.getFullPathName().toRawUTF8(), &stamp) != 0)
        return findPresetFiles (folder, extension);

    const juce::ScopedLock scope (lock);

    if (last.path == folder.getFullPathName() && last.extension == extension && sameStamp (last.stamp, stamp))
        return last.files;

    // Timestamps move in clock ticks: a folder changed less than a tick ago may change again
    // without its times moving, so such a listing is not kept. Two seconds is far beyond any tick.
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    const auto changed = std::max (stamp.st_mtim.tv_sec, stamp.st_ctim.tv_sec);
    auto files = findPresetFiles (folder, extension);

    if (now.tv_sec - changed >= 2)
        last = { folder.getFullPathName(), extension, stamp, files };
    else
        last = {};

    return files;
#else
    return findPresetFiles (folder, extension);
#endif
}

juce::String legalPresetBaseName (const juce::String& name, const juce::String& extension)
{
    juce::String printable;

    for (auto c : name.trim())
        if (c >= 0x20 && ! (c >= 0x7f && c <= 0x9f))
            printable += c;

    auto legal = juce::File::createLegalFileName (printable.trim()).trim();
    const auto maxBytes = maxFileNameBytes - (int) extension.getNumBytesAsUTF8();

    while ((int) legal.getNumBytesAsUTF8() > maxBytes)
        legal = legal.dropLastCharacters (1).trimEnd();

    return legal;
}

juce::File childFileInFolder (const juce::File& folder, const juce::String& fileName)
{
    if (folder == juce::File() || fileName.isEmpty() || fileName == "." || fileName == ".." || fileName.containsAnyOf ("/\\"))
        return {};

    const juce::File child (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);

    if (child.getParentDirectory() != folder || child.getFileName() != fileName)
        return {};

    return child;
}

juce::Result moveFile (const juce::File& source, const juce::File& target, bool replaceExisting)
{
    const auto folder = target.getParentDirectory();
    const auto failed = [&folder] (int error) { return juce::Result::fail (describeFileError (error, folder)); };

    if (replaceExisting)
    {
        // replaceFileIn renames over the target in one step; moveFileTo would delete it first.
        clearErrno();
        return source.replaceFileIn (target) ? juce::Result::ok() : failed (takeErrno());
    }

#if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, source.getFullPathName().toRawUTF8(), AT_FDCWD, target.getFullPathName().toRawUTF8(),
                     RENAME_NOREPLACE)
        == 0)
        return juce::Result::ok();

    const auto error = takeErrno();

    // File systems without the no-replace rename fall through to the check below.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return failed (error);
#endif

    if (target.exists())
        return failed (EEXIST);

    clearErrno();
    return source.moveFileTo (target) ? juce::Result::ok() : failed (takeErrno());
}

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes, bool replaceExisting)
{
    // A short hidden name that the preset listing never matches (a long preset name must still
    // fit), random so that two instances saving at once never share it.
    const auto temp =
        childFileInFolder (target.getParentDirectory(),
                           ".saving-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");

    const auto folder = target.getParentDirectory();

    if (temp == juce::File())
        return juce::Result::fail (describeFileError (ENOENT, folder));

    // The cause is read from the failing call's error number before the clean-up can change it.
    const auto failWith = [&temp] (const juce::String& reason)
    {
        temp.deleteFile();
        return juce::Result::fail (reason);
    };

    {
        clearErrno();
        juce::FileOutputStream out (temp);

        if (! out.openedOk())
            return failWith (describeFileError (takeErrno(), folder));

        const auto written = out.setPosition (0) && out.truncate().wasOk() && out.write (bytes.getData(), bytes.getSize());
        out.flush();

        if (! written || out.getStatus().failed())
            return failWith (describeFileError (takeErrno(), folder));
    }

    // The output stream does not notice a short write (a full disk can give one), so the file
    // must read back whole before it may take the target's place.
    juce::MemoryBlock check;

    if (! temp.loadFileAsData (check) || check != bytes)
        return failWith ("The file did not read back whole; the disk may be full.");

    const auto moved = moveFile (temp, target, replaceExisting);

    if (moved.failed())
        return failWith (moved.getErrorMessage());

    return juce::Result::ok();
}

} // namespace vorel
