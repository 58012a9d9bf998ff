#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vorel
{

/** What a bounded read of a preset file found. */
struct PresetFileText
{
    bool isRegularFile = false;    // false: missing, unreadable, a symbolic link, a folder, a FIFO or a device
    bool exceedsSizeLimit = false; // more bytes than the stored-XML reader accepts; text is then left empty
    bool isNotUtf8 = false;        // neither strict UTF-8 nor UTF-16 with a byte-order mark; text is then left empty
    std::string text;              // the file's text as UTF-8 bytes, every one of them (a zero byte included)
};

/** Reads a preset file, but only a regular file that is not a symbolic link, and at most one byte
    more than the stored-XML reader accepts, so that a FIFO, a device or a huge file in the preset
    folder cannot stall the editor, and a link cannot bring in a file from elsewhere.

    The text is kept only when its bytes are strict UTF-8 (or UTF-16 behind a byte-order mark,
    which a hand edit may give, converted here): the framework would read anything else as another
    code page, so a file that is not text of ours would be applied as something it does not say.
    The text is kept as bytes, never as the framework's string, which ends at a zero byte: a file
    cut there would read as the well-formed text before the zero. */
PresetFileText readPresetFileText (const juce::File& file);

/** The regular files directly in folder whose names end with extension (letter case as the
    platform compares file names) after a name of at least one character, sorted by name as users
    expect. Folders, symbolic links, FIFOs and devices are left out. Nothing is read: a folder of
    thousands of presets lists in a few milliseconds.

    A file whose name is not strict UTF-8 is not listed: Linux file names are bytes, and the
    framework decodes such a name leniently into one that is not the file's, which it then
    cannot find again to rename or delete, and which it cannot write back in a saved session.
    The file is left as it is, for the user to rename. */
juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::String& extension);

/** findPresetFiles, answered from this process's last listing of the same folder while the folder
    is unchanged since: the same folder (device and inode), the same modification and change times,
    and those times older than the listing by more than the file system's clock tick, since a change
    within one tick would not move them. A menu or editor open then costs one status call of the
    folder however many presets it holds; any file added, removed or renamed lists it again.
    Call from the message thread (a lock keeps other callers safe, not fast). */
juce::Array<juce::File> listPresetFiles (const juce::File& folder, const juce::String& extension);

/** The legal base name (no extension) for a preset name, or empty when nothing legal is left.

    Trims, drops control characters and the characters the framework's legal-file-name rule drops
    (path separators among them), and keeps the name short enough in UTF-8 bytes for the
    extension to fit the file system's 255-byte name limit. */
juce::String legalPresetBaseName (const juce::String& name, const juce::String& extension);

/** The file named fileName directly inside folder, or the empty file when that name would resolve
    anywhere else. Built from the full path on purpose: File::getChildFile reads a leading '~' as
    a home folder and would send a preset called "~x" out of the folder. */
juce::File childFileInFolder (const juce::File& folder, const juce::String& fileName);

/** A failed file operation's cause as a short sentence for the user ("The disk is full."), from
    the error number the system gave (0 when it gave none) and the folder the operation changed. */
juce::String describeFileError (int error, const juce::File& folder);

/** Why folder could not be created, as a short sentence for the user: when a file stands where
    the folder or one of the folders above it should be, that file's path ("The preset folder
    \"/home/me/.config/OLVAN Audio/Vorel/Presets\" is a file, not a folder."), else
    describeFileError's sentence for the folder above. */
juce::String describeFolderCreationError (int error, const juce::File& folder);

/** Writes bytes to target through a temporary file in the same folder, which takes the target's
    place only once it holds every byte. On failure the target is untouched and the temporary file
    removed. Without replaceExisting a file that appears at the target meanwhile is not replaced.
    A failure's message is describeFileError's sentence. */
juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes, bool replaceExisting);

/** Moves source to target; replaces an existing target only when asked to, atomically where the
    platform allows. A failure's message is describeFileError's sentence. */
juce::Result moveFile (const juce::File& source, const juce::File& target, bool replaceExisting);

} // namespace vorel
