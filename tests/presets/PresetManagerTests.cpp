/*
 * Checks how PresetManager lists, loads, saves, renames and deletes presets, using the shared
 * PresetFixture. That fixture supplies the parameter tree, the processor, a scratch preset folder,
 * a log and the names the manager announces. Each group of tests drives the manager through its
 * public calls and then inspects four things: the files on disk, the presets list, currentName and
 * currentIndex, and the "olvanPresetName" property in the tree state. Factory presets always take
 * the first 31 entries. User files follow them, and a fresh manager starts at "Init" with no
 * current index.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace vorel
{
namespace
{

using test::plainValue;
using test::setPlainValue;

using PresetList = test::PresetFixture;

TEST_F (PresetList, FreshManagerStartsAtInitWithNothingCurrent)
{
    // The 31 factory entries come first; with an empty folder there are no user entries after
    // them.
    EXPECT_EQ (manager->presets.size(), 31u);
    EXPECT_EQ (manager->currentName, "Init");
    EXPECT_EQ (manager->currentIndex, -1);
    EXPECT_FALSE (manager->isUserPreset());
    EXPECT_FALSE (presetFolder().exists()); // listing never creates the folder
    EXPECT_FALSE (tree.state.hasProperty ("olvanPresetName"));
    EXPECT_TRUE (announcedNames.isEmpty());
}

/** Points the home folder at a scratch folder for its lifetime. JUCE 7.0.5 on Linux takes the
    application-data folder from ~/.config/user-dirs.dirs or "~/.config", not from the
    XDG_CONFIG_HOME variable, so only HOME keeps a test out of the real home folder. */
struct ScopedHome
{
    // Captures the old HOME before overwriting it, so the destructor can put it back. If HOME was
    // unset, the captured value is the empty default.
    explicit ScopedHome (const juce::File& home) : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        // The last argument, 1, makes setenv replace any existing HOME value.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // Restores the captured value, so later tests in the same process see the original home again.
    ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    juce::String previous;
};

TEST_F (PresetList, PlatformFolderIsTheUsersApplicationDataFolder)
{
    const ScopedHome home (scratch.folder);
    PresetManager platform (tree, processor);
    const auto folder = platform.getPresetFolder();

    // The manager's default folder is three levels below the platform's application-data folder.
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                           .getChildFile ("OLVAN Audio")
                           .getChildFile ("Vorel")
                           .getChildFile ("Presets"));
    // Checked before savePreset so that a wrong folder fails here rather than writing into the
    // real home folder.
    ASSERT_TRUE (folder.isAChildOf (scratch.folder)) << folder.getFullPathName(); // before anything is written
    EXPECT_EQ (platform.savePreset ("Platform"), PresetFileResult::done);
    // Only the saved file may appear under the scratch home. Its relative path shows that the
    // application-data folder resolved to ".config" below HOME.
    EXPECT_EQ (filesBelowScratch(), juce::StringArray (".config/OLVAN Audio/Vorel/Presets/Platform.vorelpreset"));
}

TEST_F (PresetList, NameRestoredByTheHostBecomesCurrentInTheNextManager)
{
    VorelProcessor earlier;
    // The name is stored by a separate processor. It reaches the fixture's processor only through
    // the host state blob, as a host would restore it.
    earlier.valueTreeState.state.setProperty ("olvanPresetName", "SC Presence (Rev LN)", nullptr);
    juce::MemoryBlock state;
    earlier.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    // The manager is rebuilt after the state is restored, because it reads the stored name when it
    // is constructed.
    makeManager();

    // Index 30 is the last of the 31 factory entries, so the restored name is matched against the
    // list rather than taken as given.
    EXPECT_EQ (manager->currentIndex, 30);
    EXPECT_EQ (manager->currentName, "SC Presence (Rev LN)");
}

TEST_F (PresetList, EmptyStoredNameCountsAsAbsent)
{
    // This matches the state that deleteCurrentPreset leaves behind: the property is present but
    // empty.
    tree.state.setProperty ("olvanPresetName", "", nullptr);
    makeManager();
    EXPECT_EQ (manager->currentName, "Init");
}

TEST_F (PresetList, UserFilesFollowTheFactoryEntriesInNameOrder)
{
    writeUserFile ("zeta.vorelpreset", "<PARAMETERS/>");
    writeUserFile ("Alpha 10.vorelpreset", "<PARAMETERS/>");
    writeUserFile ("Alpha 9.vorelpreset", "<PARAMETERS/>");
    // Neither the .txt file nor the directory named like a preset should appear in the list.
    writeUserFile ("notes.txt", "not a preset");
    ASSERT_TRUE (presetFolder().getChildFile ("Sub.vorelpreset").createDirectory().wasOk());
    ASSERT_TRUE (presetFolder().getChildFile ("Sub.vorelpreset").getChildFile ("Deep.vorelpreset").create().wasOk());

    manager->refreshPresetList();

    // 34 is 31 factory entries plus the three real preset files. notes.txt and the Sub.vorelpreset
    // directory are skipped, and so is the file inside that directory.
    ASSERT_EQ (manager->presets.size(), 34u);
    // "Alpha 9" sorts before "Alpha 10", so the digits in a name are compared as numbers rather
    // than character by character.
    EXPECT_EQ (manager->presets[31].name, "Alpha 9");
    EXPECT_EQ (manager->presets[32].name, "Alpha 10");
    EXPECT_EQ (manager->presets[33].name, "zeta");

    for (size_t i = 31; i < 34; ++i)
    {
        EXPECT_TRUE (manager->presets[i].isUser);
        EXPECT_EQ (manager->presets[i].category, "User");
        EXPECT_EQ (manager->presets[i].factoryIndex, -1);
        // Each user entry's file is the folder child built from its name plus the extension, so
        // the name alone is enough to find the file again.
        EXPECT_EQ (manager->presets[i].file, presetFolder().getChildFile (manager->presets[i].name + ".vorelpreset"));
    }
}

// A file named only by the extension would list under an empty name that no rename or delete can
// address; other odd names still list.
TEST_F (PresetList, FileWithoutANameBeforeTheExtensionIsNotListed)
{
    writeUserFile (".vorelpreset", "<PARAMETERS/>");
    writeUserFile ("..vorelpreset", "<PARAMETERS/>");
    writeUserFile (" .vorelpreset", "<PARAMETERS/>");

    manager->refreshPresetList();

    // 33 is 31 plus the entries named "." and " "; the file named only ".vorelpreset" adds
    // nothing.
    EXPECT_EQ (manager->presets.size(), 33u);
    EXPECT_GE (indexOf ("."), 0);
    EXPECT_GE (indexOf (" "), 0);

    for (const auto& entry : manager->presets)
        EXPECT_TRUE (entry.name.isNotEmpty());

    // Skipping a file in the listing leaves the file itself on disk.
    EXPECT_TRUE (presetFolder().getChildFile (".vorelpreset").existsAsFile());
}

TEST_F (PresetList, UserFileWithAFactoryNameResolvesToTheFactoryEntry)
{
    // A factory preset is loaded first, so the save below starts from a factory state.
    manager->loadPreset (5);
    ASSERT_EQ (manager->savePreset ("Vocal Level (Rev LN)"), PresetFileResult::done);

    // The name lookup returns the first matching entry, and factory entries come first, so the
    // factory preset wins over the user file.
    EXPECT_EQ (indexOf ("Vocal Level (Rev LN)"), 0);
    // 32 means the user file was still written and listed; it is simply never the one the name
    // resolves to.
    EXPECT_EQ (manager->presets.size(), 32u);
    EXPECT_EQ (manager->currentIndex, 0);
    EXPECT_FALSE (manager->isUserPreset());
}

// The list holds names only: a file is read when the user picks it, so what loads is what the
// file says then, and no preset's text is held between loads.
TEST_F (PresetList, LoadingReadsTheFileWhenItIsPicked)
{
    setPlainValue (tree, "mix", 25.0f);
    ASSERT_EQ (manager->savePreset ("Changing"), PresetFileResult::done);
    const auto oldText = presetFolder().getChildFile ("Changing.vorelpreset").loadFileAsString();
    // The saved text is edited on disk after the save. Only a fresh read at load time can produce
    // 75.
    writeUserFile ("Changing.vorelpreset", oldText.replace ("id=\"mix\" value=\"25.0\"", "id=\"mix\" value=\"75.0\""));

    setPlainValue (tree, "mix", 50.0f);
    manager->loadPreset (indexOf ("Changing"));
    EXPECT_NEAR (plainValue (tree, "mix"), 75.0f, 1e-4);

    // Gone since the listing: nothing changes, the user hears of it in the log.
    const auto index = indexOf ("Changing");
    ASSERT_TRUE (presetFolder().getChildFile ("Changing.vorelpreset").deleteFile());
    setPlainValue (tree, "mix", 50.0f);
    // The log is cleared so the check below sees only the message from this failed load.
    log.clear();
    manager->loadPreset (index);
    EXPECT_NEAR (plainValue (tree, "mix"), 50.0f, 1e-4);
    // The exact log line is compared, so any change to its wording must also change this test.
    EXPECT_EQ (log.lines(), juce::StringArray ("PresetManager: could not read \"Changing\" -- the file is gone or is no "
                                               "longer a regular file"));
}

// Menu and editor opens are answered from the last listing while the folder is unchanged; every
// change of its entries must still show at once, also one made within the file system's clock tick
// of a listing.
TEST_F (PresetList, ListingFollowsEveryChangeOfTheFolder)
{
    // Each call refreshes the list first and then collects only the user names, so every check
    // reflects a new listing.
    const auto names = [this]
    {
        manager->refreshPresetList();
        juce::StringArray listed;

        for (const auto& entry : manager->presets)
            if (entry.isUser)
                listed.add (entry.name);

        return listed;
    };

    writeUserFile ("A.vorelpreset", "<PARAMETERS/>");
    writeUserFile ("B.vorelpreset", "<PARAMETERS/>");

    // Listed and changed again at once: the folder's times may not have moved.
    EXPECT_EQ (names(), juce::StringArray ("A", "B"));
    // This file is added straight after a listing, possibly inside the same timestamp second. It
    // must still appear.
    writeUserFile ("C.vorelpreset", "<PARAMETERS/>");
    EXPECT_EQ (names(), juce::StringArray ("A", "B", "C"));

    // A folder left alone long enough to be listed once and then answered from that listing.
    const auto path = presetFolder().getFullPathName();
    const auto settled = [&path]
    {
        // The stat buffer is value-initialised; it is only read when stat returns 0.
        struct stat info
        {
        };
        // The folder counts as settled once both its modification time and its status-change time
        // are at least 3 seconds in the past.
        return ::stat (path.toRawUTF8(), &info) == 0 && std::time (nullptr) - std::max (info.st_mtime, info.st_ctime) >= 3;
    };
    // The folder is polled every 50 ms, for at most 10 seconds, before the assertion below gives
    // up.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! settled() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (50);

    ASSERT_TRUE (settled());
    // The first listing after settling reads the folder. The second is answered from that listing
    // and must give the same names.
    EXPECT_EQ (names(), juce::StringArray ("A", "B", "C"));
    EXPECT_EQ (names(), juce::StringArray ("A", "B", "C"));

    // Each kind of change shows at the next listing.
    ASSERT_TRUE (presetFolder().getChildFile ("B.vorelpreset").deleteFile());
    EXPECT_EQ (names(), juce::StringArray ("A", "C"));
    // A rename both removes a name and adds one, so C and D are expected after it.
    ASSERT_TRUE (presetFolder().getChildFile ("A.vorelpreset").moveFileTo (presetFolder().getChildFile ("D.vorelpreset")));
    EXPECT_EQ (names(), juce::StringArray ("C", "D"));
    writeUserFile ("E.vorelpreset", "<PARAMETERS/>");
    EXPECT_EQ (names(), juce::StringArray ("C", "D", "E"));

    // A manager of another folder lists its own.
    auto other = std::make_unique<PresetManager> (tree, processor, scratch.folder.getChildFile ("other"));
    EXPECT_EQ (other->presets.size(), 31u);
}

TEST_F (PresetList, IndexOutsideTheListDoesNothing)
{
    setPlainValue (tree, "input", 3.0f);
    const auto before = test::parameterValues (processor);

    // The indexes tested are below the start, exactly one past the end, and far past it.
    for (const auto index : { -1, (int) manager->presets.size(), 1000 })
        manager->loadPreset (index);

    // None of these calls changes any parameter, the current name, the announcements or the stored
    // property.
    EXPECT_EQ (test::parameterValues (processor), before);
    EXPECT_EQ (manager->currentName, "Init");
    EXPECT_TRUE (announcedNames.isEmpty());
    EXPECT_FALSE (tree.state.hasProperty ("olvanPresetName"));
}

TEST_F (PresetList, FifoAndHugeFilesNeitherHangNorLoad)
{
    ASSERT_TRUE (presetFolder().createDirectory().wasOk());
    // Opening a FIFO for reading blocks until a writer appears. Not listing it keeps a refresh or
    // load from hanging.
    ASSERT_EQ (mkfifo (presetFolder().getChildFile ("Pipe.vorelpreset").getFullPathName().toRawUTF8(), 0600), 0);

    // A valid preset that is larger than any preset may be.
    setPlainValue (tree, "mix", 10.0f);
    ASSERT_EQ (manager->savePreset ("Huge"), PresetFileResult::done);
    const auto file = presetFolder().getChildFile ("Huge.vorelpreset");
    const auto text = file.loadFileAsString();
    // The padding is a comment of 2 << 20 = 2,097,152 characters, so the file stays well-formed
    // but is oversized.
    ASSERT_TRUE (file.replaceWithText (
        text.replace ("</PARAMETERS>", "<!--" + juce::String::repeatedString ("x", 2 << 20) + "--></PARAMETERS>"), false, false,
        nullptr));

    setPlainValue (tree, "mix", 90.0f);
    manager->refreshPresetList();

    EXPECT_EQ (indexOf ("Pipe"), -1);
    const auto huge = indexOf ("Huge");
    ASSERT_GE (huge, 0);

    log.clear();
    manager->loadPreset (huge);

    // The rejected load leaves "mix" at the 90 set just before it.
    EXPECT_NEAR (plainValue (tree, "mix"), 90.0f, 1e-4);
    EXPECT_EQ (log.lines(),
               juce::StringArray ("PresetManager: rejected \"Huge\" -- Preset file rejected: malformed or unsafe content."));
    // The name the user picked stays as currentName even though its values were rejected.
    EXPECT_EQ (manager->currentName, "Huge");
}

TEST_F (PresetList, SymbolicLinksAreNeitherListedNorRead)
{
    setPlainValue (tree, "mix", 10.0f);
    ASSERT_EQ (manager->savePreset ("Real"), PresetFileResult::done);

    // A preset file outside the folder, and links to it, to a listed preset and to a folder.
    const auto outside = scratch.folder.getChildFile ("Elsewhere.vorelpreset");
    ASSERT_TRUE (presetFolder().getChildFile ("Real.vorelpreset").copyFileTo (outside));
    const auto link = [this] (const juce::String& target, const juce::String& name)
    { return symlink (target.toRawUTF8(), presetFolder().getChildFile (name).getFullPathName().toRawUTF8()); };
    ASSERT_EQ (link (outside.getFullPathName(), "Outside.vorelpreset"), 0);
    ASSERT_EQ (link ("Real.vorelpreset", "Alias.vorelpreset"), 0);
    ASSERT_EQ (link (scratch.folder.getFullPathName(), "Folder.vorelpreset"), 0);

    manager->refreshPresetList();

    EXPECT_EQ (indexOf ("Outside"), -1);
    EXPECT_EQ (indexOf ("Alias"), -1);
    EXPECT_EQ (indexOf ("Folder"), -1);
    EXPECT_GE (indexOf ("Real"), 0);
    // 32 is 31 factory entries plus Real; none of the three links count.
    EXPECT_EQ (manager->presets.size(), 32u);
}

// Linux file names are bytes. A name that is not strict UTF-8 is not listed: the framework decodes
// it into a name that is not the file's, which a saved session could not keep and which no rename
// or delete would find. The file itself is left alone.
TEST_F (PresetList, FilesWhoseNamesAreNotUtf8AreNotListed)
{
    // The user's own preset folder, under a temporary home.
    const ScopedHome home (scratch.folder);
    // Non-strict names are written directly into the platform folder under the temporary home, not
    // into the fixture's folder.
    PresetManager platform (tree, processor);
    ASSERT_TRUE (platform.getPresetFolder().isAChildOf (scratch.folder));
    ASSERT_EQ (platform.savePreset ("Valid"), PresetFileResult::done);
    juce::MemoryBlock content;
    ASSERT_TRUE (platform.getPresetFolder().getChildFile ("Valid.vorelpreset").loadFileAsData (content));

    const auto folder = platform.getPresetFolder().getFullPathName().toStdString() + "/";
    // std::ofstream takes the raw byte path, which bypasses the framework's string conversion.
    // Each call copies the valid preset's bytes.
    const auto writeRaw = [&] (const std::string& name)
    {
        std::ofstream out (folder + name + ".vorelpreset", std::ios::binary);
        out.write (static_cast<const char*> (content.getData()), (std::streamsize) content.getSize());
        return out.good();
    };

    // Each of these names carries a byte sequence that strict UTF-8 rejects, of the kind its
    // prefix names.
    const std::vector<std::string> notUtf8 { "Caf\xe9", "Beyond\xf4\x90\x80\x80", "Overlong\xe0\x85\xbb", "Cut\xe2\x82",
                                             "Surrogate\xed\xa0\x80" };

    for (const auto& name : notUtf8)
        ASSERT_TRUE (writeRaw (name)) << name;

    // These name bytes are valid UTF-8, so this file must still be listed.
    ASSERT_TRUE (writeRaw ("Caf\xc3\xa9"));
    platform.refreshPresetList();

    juce::StringArray listed;

    for (const auto& entry : platform.presets)
        if (entry.isUser)
            listed.add (entry.name);

    // The list holds just the valid-UTF-8 name and "Valid", in that order.
    EXPECT_EQ (listed, juce::StringArray (juce::String::fromUTF8 ("Caf\xc3\xa9"), "Valid"));

    for (const auto& name : notUtf8)
        EXPECT_EQ (access ((folder + name + ".vorelpreset").c_str(), F_OK), 0) << name;

    // Every listed preset, once loaded, leaves a session that restores with its name.
    for (int i = 0; i < (int) platform.presets.size(); ++i)
    {
        // Factory entries are skipped; only user entries are loaded and round-tripped below.
        if (! platform.presets[(size_t) i].isUser)
            continue;

        platform.loadPreset (i);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        VorelProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        // The restored processor reports exactly the listed name, so the name survives being saved
        // into and restored from host state.
        EXPECT_EQ (restored.valueTreeState.state.getProperty ("olvanPresetName").toString(), platform.presets[(size_t) i].name);
    }
}

TEST_F (PresetList, StoredNameTravelsInTheHostState)
{
    manager->loadPreset (indexOf ("Pump (Rev A)"));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    VorelProcessor other;
    other.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (other.valueTreeState.state.getProperty ("olvanPresetName").toString(), "Pump (Rev A)");
    // Loading a preset announces its name once.
    EXPECT_EQ (announcedNames, juce::StringArray ("Pump (Rev A)"));
}

//==============================================================================
using PresetSave = test::PresetFixture;

TEST_F (PresetSave, SavingTwiceUnderOneNameOverwritesAndKeepsOneEntry)
{
    setPlainValue (tree, "ratio", 2.0f);
    ASSERT_EQ (manager->savePreset ("Twice"), PresetFileResult::done);
    setPlainValue (tree, "ratio", 3.0f);
    ASSERT_EQ (manager->savePreset ("Twice"), PresetFileResult::done);

    EXPECT_EQ (manager->presets.size(), 32u);
    EXPECT_TRUE (presetFolder().getChildFile ("Twice.vorelpreset").loadFileAsString().contains ("id=\"ratio\" value=\"3.0\""));
    // Each save announces, even when it overwrites a preset of the same name.
    EXPECT_EQ (announcedNames, juce::StringArray ({ "Twice", "Twice" }));
}

TEST_F (PresetSave, SaveAsOverAnotherPresetNeedsTheUsersConfirmation)
{
    setPlainValue (tree, "mix", 20.0f);
    ASSERT_EQ (manager->savePreset ("Theirs"), PresetFileResult::done);
    const auto theirs = presetFolder().getChildFile ("Theirs.vorelpreset").loadFileAsString();
    manager->loadPreset (indexOf ("Drum Bus (Rev AE)"));
    announcedNames.clear();
    log.clear();

    // The spaces around the name are trimmed, so " Theirs " collides with "Theirs". Without
    // confirmation nothing is written and the current preset does not change.
    EXPECT_EQ (manager->savePreset (" Theirs "), PresetFileResult::needsConfirmation);

    EXPECT_EQ (presetFolder().getChildFile ("Theirs.vorelpreset").loadFileAsString(), theirs);
    EXPECT_EQ (manager->currentName, "Drum Bus (Rev AE)");
    EXPECT_TRUE (announcedNames.isEmpty());
    EXPECT_EQ (log.lines(),
               juce::StringArray (
                   "PresetManager: did not save \"Theirs\" -- a preset of that name exists and replacing it was not confirmed"));

    // The second argument confirms the overwrite.
    EXPECT_EQ (manager->savePreset ("Theirs", true), PresetFileResult::done);

    EXPECT_NE (presetFolder().getChildFile ("Theirs.vorelpreset").loadFileAsString(), theirs);
    EXPECT_EQ (manager->currentName, "Theirs");
    EXPECT_EQ (announcedNames, juce::StringArray ("Theirs"));
}

//==============================================================================
class PresetRename : public test::PresetFixture
{
protected:
    void SetUp() override
    {
        // B is saved first and A second, so A is current when each rename test starts.
        setPlainValue (tree, "mix", 11.0f);
        ASSERT_EQ (manager->savePreset ("B"), PresetFileResult::done);
        setPlainValue (tree, "mix", 22.0f);
        ASSERT_EQ (manager->savePreset ("A"), PresetFileResult::done);
        bText = presetFolder().getChildFile ("B.vorelpreset").loadFileAsString();
        aText = presetFolder().getChildFile ("A.vorelpreset").loadFileAsString();
        announcedNames.clear();
        log.clear();
    }

    juce::String aText, bText;
};

TEST_F (PresetRename, MovesTheFileAndFollowsIt)
{
    // The colon is dropped from the new name, so the preset is renamed to "C".
    EXPECT_EQ (manager->renameCurrentPreset ("C:"), PresetFileResult::done);

    EXPECT_FALSE (presetFolder().getChildFile ("A.vorelpreset").exists());
    EXPECT_EQ (presetFolder().getChildFile ("C.vorelpreset").loadFileAsString(), aText);
    EXPECT_EQ (manager->currentName, "C");
    EXPECT_EQ (manager->currentIndex, indexOf ("C"));
    EXPECT_EQ (announcedNames, juce::StringArray ("C"));
    EXPECT_EQ (tree.state.getProperty ("olvanPresetName").toString(), "C");
}

TEST_F (PresetRename, OntoAnotherPresetOnlyWhenConfirmed)
{
    // Renaming onto an existing preset needs confirmation, just as saving does.
    EXPECT_EQ (manager->renameCurrentPreset ("B"), PresetFileResult::needsConfirmation);

    EXPECT_EQ (presetFolder().getChildFile ("A.vorelpreset").loadFileAsString(), aText);
    EXPECT_EQ (presetFolder().getChildFile ("B.vorelpreset").loadFileAsString(), bText);
    EXPECT_EQ (manager->currentName, "A");
    EXPECT_TRUE (announcedNames.isEmpty());
    EXPECT_EQ (
        log.lines(),
        juce::StringArray (
            "PresetManager: did not rename \"A\" to \"B\" -- a preset of that name exists and replacing it was not confirmed"));

    EXPECT_EQ (manager->renameCurrentPreset ("B", true), PresetFileResult::done);

    EXPECT_FALSE (presetFolder().getChildFile ("A.vorelpreset").exists());
    EXPECT_EQ (presetFolder().getChildFile ("B.vorelpreset").loadFileAsString(), aText);
    // 32 entries means the confirmed rename replaced B rather than adding another entry.
    EXPECT_EQ (manager->presets.size(), 32u);
    EXPECT_EQ (manager->currentName, "B");
}

TEST_F (PresetRename, CaseOnlyChangeEmptyNameAndFactoryPresetDoNothing)
{
    // Changing only the letter case of "A" is ignored, as is a name that cleans down to nothing.
    EXPECT_EQ (manager->renameCurrentPreset ("a"), PresetFileResult::ignored);
    EXPECT_EQ (manager->renameCurrentPreset (" / "), PresetFileResult::ignored);
    EXPECT_TRUE (presetFolder().getChildFile ("A.vorelpreset").existsAsFile());
    EXPECT_EQ (manager->currentName, "A");

    manager->loadPreset (0);
    announcedNames.clear();
    // Factory presets have no file, so a rename is ignored and nothing is created.
    EXPECT_EQ (manager->renameCurrentPreset ("Renamed factory"), PresetFileResult::ignored);
    EXPECT_FALSE (presetFolder().getChildFile ("Renamed factory.vorelpreset").exists());
    EXPECT_TRUE (announcedNames.isEmpty());
}

TEST_F (PresetRename, FailedMoveChangesNothingAndIsReported)
{
    ASSERT_TRUE (presetFolder().getChildFile ("A.vorelpreset").deleteFile()); // gone behind the editor's back

    // Without the source file the move fails, and no state or announcement changes.
    EXPECT_EQ (manager->renameCurrentPreset ("D"), PresetFileResult::failed);

    EXPECT_EQ (manager->currentName, "A");
    EXPECT_TRUE (manager->isUserPreset()); // no refresh
    EXPECT_TRUE (announcedNames.isEmpty());
    EXPECT_FALSE (presetFolder().getChildFile ("D.vorelpreset").exists());
    ASSERT_EQ (log.lines().size(), 1);
    // Only the start of the message is fixed; the reason after the dashes may vary.
    EXPECT_TRUE (log.lines()[0].startsWith ("PresetManager: could not rename \"A\" to \"D\" -- "));
}

//==============================================================================
using PresetDelete = test::PresetFixture;

TEST_F (PresetDelete, RemovesTheFileAndClearsTheName)
{
    ASSERT_EQ (manager->savePreset ("Gone"), PresetFileResult::done);
    announcedNames.clear();

    EXPECT_EQ (manager->deleteCurrentPreset(), PresetFileResult::done);

    EXPECT_FALSE (presetFolder().getChildFile ("Gone.vorelpreset").exists());
    // After a delete the manager has no current preset: the name is empty and the index is -1.
    EXPECT_EQ (manager->currentName, "");
    EXPECT_EQ (manager->currentIndex, -1);
    EXPECT_EQ (manager->presets.size(), 31u);
    // The empty name is announced and stored, and the stored property stays present.
    EXPECT_EQ (announcedNames, juce::StringArray (""));
    EXPECT_TRUE (tree.state.hasProperty ("olvanPresetName"));
    EXPECT_EQ (tree.state.getProperty ("olvanPresetName").toString(), "");

    // A new manager reading that empty stored name falls back to "Init".
    makeManager();
    EXPECT_EQ (manager->currentName, "Init");
}

TEST_F (PresetDelete, FileThatStaysKeepsTheCurrentPreset)
{
    ASSERT_EQ (manager->savePreset ("Stubborn"), PresetFileResult::done);
    const auto file = presetFolder().getChildFile ("Stubborn.vorelpreset");

    // Replaced behind the editor's back by something that cannot simply be deleted.
    ASSERT_TRUE (file.deleteFile());
    // File::create makes the missing parent directory, so a non-empty directory now sits at the
    // preset's path.
    ASSERT_TRUE (file.getChildFile ("inside").create().wasOk());
    announcedNames.clear();
    log.clear();

    // The path still exists after the delete attempt, so the call reports failure and the current
    // preset is kept.
    EXPECT_EQ (manager->deleteCurrentPreset(), PresetFileResult::failed);

    EXPECT_TRUE (file.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (manager->currentName, "Stubborn");
    EXPECT_TRUE (announcedNames.isEmpty());
    EXPECT_EQ (log.lines(), juce::StringArray ("PresetManager: could not delete \"Stubborn\" -- the file is still there"));
}

TEST_F (PresetDelete, FactoryPresetIsNeverDeleted)
{
    manager->loadPreset (3);
    announcedNames.clear();

    // Factory presets cannot be deleted; the call is ignored and the current index stays 3.
    EXPECT_EQ (manager->deleteCurrentPreset(), PresetFileResult::ignored);
    EXPECT_EQ (manager->currentIndex, 3);
    EXPECT_TRUE (announcedNames.isEmpty());
}

} // namespace
} // namespace vorel
