#pragma once

#include "FactoryPresets.h"
#include "VorelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace vorel
{

/** Outcome of an operation that writes, moves or deletes a user preset file. */
enum class PresetFileResult
{
    done,              // the file was written, moved or deleted and the current preset follows it
    ignored,           // nothing to do: no legal name, no user preset current, the same file
    needsConfirmation, // another preset already has that name; ask the user, then call again confirmed
    failed             // the file system refused; the old files and the current preset are unchanged
};

/** The editor's preset engine: the factory presets followed by the user's preset files, the
    current preset, loading, saving, renaming and deleting, and the preset menu.

    Lives on the message thread with the editor. It changes parameters only through the parameter
    objects (with host notification) or by replacing the parameter tree under the processor's state
    lock, and never touches the processor settings (oversampling, scale, detector). */
class PresetManager
{
public:
    /** applicationDataRoot replaces the per-user application-data folder (tests point it at a
        temporary folder); the empty file means the platform's folder. */
    PresetManager (juce::AudioProcessorValueTreeState& parameterTree, VorelProcessor& processor,
                   juce::File applicationDataRoot = {});
    ~PresetManager();

    struct PresetEntry
    {
        juce::String name;
        juce::String category;
        bool isUser = false;
        int factoryIndex = -1;
        juce::File file; // a user preset's file, read only when the preset is loaded
    };

    //==============================================================================
    std::function<void (const juce::String&)> onPresetNameChanged;
    std::function<void()> onSaveAsRequested;
    std::function<void()> onRenameRequested;
    std::function<void()> onDeleteRequested;

    /** The menu's "Save" could not write the current preset's file (the old file is unchanged);
        called with the preset's name. "Save As", rename and delete report through their results. */
    std::function<void (const juce::String&)> onSaveFailed;

    //==============================================================================
    /** Lists the factory presets and the user's preset files again. The files are not read: a
        user preset's file is read only when it is loaded, and its text is not kept. */
    void refreshPresetList();

    /** Applies entry index and makes it current; an index outside the list does nothing. A user
        file that is empty, damaged or of another product still becomes current, with every
        parameter unchanged. */
    void loadPreset (int index);

    /** Writes the current settings as a user preset named name and makes it current. A different
        preset of that name is replaced only when the user confirmed it. */
    PresetFileResult savePreset (const juce::String& name, bool userConfirmedReplace = false);

    /** Renames the current user preset's file; replaces another preset only when confirmed. */
    PresetFileResult renameCurrentPreset (const juce::String& newName, bool userConfirmedReplace = false);

    /** Deletes the current user preset's file; the current preset stays when the file is still there. */
    PresetFileResult deleteCurrentPreset();

    /** Sets every stored parameter except the five globals to its default, with host notification. */
    void resetToInit();

    bool isUserPreset() const;
    juce::File getPresetFolder() const;
    juce::File getFileForName (const juce::String& name) const;
    void setCurrentFromFile (const juce::File& file);
    void storeCurrentName();

    /** Prepares a tree read from a preset file for the parameter tree: drops the processor
        settings, and gives the five globals and every parameter the file does not list their
        current values, so that loading changes only what the preset holds. */
    void applyPresetState (juce::ValueTree& tree) const;

    /** Prepares a copy of the live tree for a preset file: no processor settings, no globals. */
    static void stripGlobalState (juce::ValueTree& tree);

    //==============================================================================
    // The preset menu.
    static constexpr int menuIdSave = 9001;
    static constexpr int menuIdSaveAs = 9002;
    static constexpr int menuIdRename = 9003;
    static constexpr int menuIdDelete = 9004;
    static constexpr int menuIdResetToInit = 9005;

    /** Lists the folder again and builds the menu, refilling menuIdToEntry. */
    juce::PopupMenu buildMenu (juce::LookAndFeel* lookAndFeel);

    /** Builds the menu and shows it asynchronously next to target; returns at once. */
    void showMenu (juce::Component* target, juce::LookAndFeel* lookAndFeel);

    /** The menu's result callback: it holds only a weak reference, so a result that arrives after
        the manager is gone does nothing. */
    std::function<void (int)> makeMenuResultCallback();

    void handleMenuResult (int chosenId);

    /** The id the menu gives its n-th preset item (n from 0): counts from 1 and steps over the
        command ids, so a preset item can never be mistaken for a command. */
    static int presetMenuItemId (int itemNumber) noexcept;

    //==============================================================================
    static constexpr const char* presetFileExtension = ".vorelpreset";
    static constexpr const char* userCategory = "User";
    static constexpr const char* initName = "Init";

    static const juce::StringArray& globalParameterIds();
    static const juce::Array<juce::Identifier>& globalStateProperties();

    static const juce::Identifier presetNameProperty; // olvanPresetName
    static const juce::Identifier productProperty;    // olvanProduct

    std::vector<PresetEntry> presets;
    std::map<int, int> menuIdToEntry;

    /** Why the last save, rename or delete that failed did so, as a short sentence for the user
        ("The preset folder is read-only."); the log has the same operation's details. */
    juce::String lastFailureReason;
    int currentIndex = 0;
    juce::String currentName { initName };

private:
    juce::String productName() const;
    juce::File currentUserPresetFile() const;
    PresetFileResult writeUserPreset (const juce::File& file, bool replaceExisting);
    bool applyUserPresetFile (const PresetEntry& entry);
    void applyFactoryPreset (int factoryIndex);
    void makeEntryCurrent (int index);

    juce::AudioProcessorValueTreeState& parameterTree;
    VorelProcessor& processor;
    juce::File applicationDataRoot;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

} // namespace vorel
