/*
 * Keeps the list the preset menu shows, with every factory preset first in table order and then
 * the user's preset files from a per-product folder. It also applies, saves, renames and deletes
 * those presets. The current preset is tracked both by name and by index into that list:
 * refreshPresetList rebuilds the list and finds the index again by name, and storeCurrentName
 * writes the name into the parameter tree's state and reports it through onPresetNameChanged.
 * Loading vets a user file's XML before building anything, and both loading and saving leave the
 * global parameters and state properties at their live values. Every read or replacement of
 * parameterTree.state takes the processor's state lock.
 */
#include "PresetManager.h"

#include "PresetFileIO.h"
#include "StateFormat.h"
#include "XmlSafety.h"

#include <algorithm>
#include <cerrno>

namespace vorel
{
namespace
{
void logLine (const juce::String& message)
{
    juce::Logger::writeToLog ("PresetManager: " + message);
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

} // namespace

// This property is written by storeCurrentName and read back by the constructor. A copy of the
// state has it removed before saving, so a preset file never names itself.
const juce::Identifier PresetManager::presetNameProperty { "olvanPresetName" };
// Saving stamps this with productName(). On load, a file whose stored value is non-empty and
// different is refused.
const juce::Identifier PresetManager::productProperty { "olvanProduct" };

// These parameters belong to the session rather than to a preset. resetToInit skips them,
// stripGlobalState drops them before saving, and applyPresetState overwrites a loaded file's
// values for them with the live ones.
const juce::StringArray& PresetManager::globalParameterIds()
{
    static const juce::StringArray ids { "stereoMode", "sumSc", "dispMode", "lookMode", "bypass" };
    return ids;
}

// These state properties are removed from a copy before it is saved, and from a loaded file's tree
// before that tree replaces the state.
const juce::Array<juce::Identifier>& PresetManager::globalStateProperties()
{
    static const juce::Array<juce::Identifier> properties { "detOs", "osMode", "osOffline", "uiScale" };
    return properties;
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, VorelProcessor& owner, juce::File root)
    : parameterTree (tree), processor (owner), applicationDataRoot (std::move (root))
{
    juce::String storedName;

    {
        // The name is read under the state lock because host threads may be replacing the tree at
        // the same moment.
        const juce::ScopedLock lock (processor.getStateLock());
        storedName = parameterTree.state.getProperty (presetNameProperty).toString();
    }

    if (storedName.isNotEmpty())
        currentName = storedName;

    // Building the list now lets a restored name find its index. A name that no longer matches any
    // preset leaves currentIndex at -1.
    refreshPresetList();
}

PresetManager::~PresetManager()
{
    // First, so that a menu result still on its way finds no manager.
    masterReference.clear();
}

//==============================================================================
juce::String PresetManager::productName() const
{
    // The trimmed processor name is used both in the folder path and in the product stamp, so each
    // product keeps its own presets.
    return processor.getName().trim();
}

juce::File PresetManager::getPresetFolder() const
{
    // A root passed to the constructor wins. An empty one falls back to the user's application
    // data folder.
    const auto root = applicationDataRoot != juce::File()
                          ? applicationDataRoot
                          : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // On a system with no such folder this returns the empty file; savePreset checks for that and
    // reports it.
    if (root == juce::File())
        return {};

    return root.getChildFile ("OLVAN Audio").getChildFile (productName()).getChildFile ("Presets");
}

juce::File PresetManager::getFileForName (const juce::String& name) const
{
    // When a name leaves nothing legal, for example one made only of control characters, the
    // result is the empty file, and save or rename answers ignored.
    const auto baseName = legalPresetBaseName (name, presetFileExtension);

    if (baseName.isEmpty())
        return {};

    return childFileInFolder (getPresetFolder(), baseName + presetFileExtension);
}

juce::File PresetManager::currentUserPresetFile() const
{
    // The current user preset's name is its listed file's name, so it is used as it stands.
    return childFileInFolder (getPresetFolder(), currentName + presetFileExtension);
}

bool PresetManager::isUserPreset() const
{
    // The bounds check matters because currentIndex is -1 whenever the current name matches no
    // listed preset.
    return currentIndex >= 0 && currentIndex < (int) presets.size() && presets[(size_t) currentIndex].isUser;
}

//==============================================================================
void PresetManager::refreshPresetList()
{
    // The list is rebuilt from nothing, so a file removed outside the editor disappears from the
    // menu.
    presets.clear();

    const auto factory = buildFactoryPresets();

    // Factory entries carry their position in buildFactoryPresets as factoryIndex, which
    // applyFactoryPreset later looks up again.
    for (size_t i = 0; i < factory.size(); ++i)
        presets.push_back ({ factory[i].displayName, factory[i].category, false, (int) i, {} });

    // Names only: the menu needs nothing more, and reading every file on each menu or editor open
    // would stall the editor for seconds in a folder of thousands.
    const auto folder = getPresetFolder();

    if (folder.isDirectory())
    {
        const auto files = listPresetFiles (folder, presetFileExtension);
        presets.reserve (presets.size() + (size_t) files.size());

        for (const auto& file : files)
            presets.push_back ({ file.getFileNameWithoutExtension(), userCategory, true, -1, file });
    }

    // The first match wins, and factory entries come first. If a user file is named "Bus Glue (Rev
    // F)", the name matches factory index 19 before it reaches the file.
    currentIndex = -1;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].name == currentName)
        {
            currentIndex = (int) i;
            break;
        }
    }
}

//==============================================================================
void PresetManager::loadPreset (int index)
{
    // An index outside the list does nothing, and the current preset stays as it was.
    if (index < 0 || index >= (int) presets.size())
        return;

    const auto entry = presets[(size_t) index];

    // Only user entries have a negative factoryIndex.
    if (entry.factoryIndex >= 0)
        applyFactoryPreset (entry.factoryIndex);
    else
        applyUserPresetFile (entry);

    // Also after a refused file: the user picked it, and the bar shows what was picked.
    currentIndex = index;
    currentName = entry.name;
    // This stores the name in the state and notifies listeners.
    storeCurrentName();
}

bool PresetManager::applyUserPresetFile (const PresetEntry& entry)
{
    // Read now, when the user picked it, and dropped once applied.
    const auto read = readPresetFileText (entry.file);

    // A missing file, a link, a FIFO or a folder is logged and refused, and the state is left
    // untouched.
    if (! read.isRegularFile)
    {
        logLine ("could not read " + quoted (entry.name) + " -- the file is gone or is no longer a regular file");
        return false;
    }

    const auto& text = read.text;
    const auto unreadable = read.exceedsSizeLimit || read.isNotUtf8;

    // An empty but readable file is refused without a log line.
    if (text.empty() && ! unreadable)
        return false;

    const auto unsafe = [&entry]
    {
        logLine ("rejected " + quoted (entry.name) + " -- Preset file rejected: malformed or unsafe content.");
        return false;
    };

    if (unreadable)
        return unsafe();

    // Every check runs on the text as read, before any of it is built: nothing of a refused file
    // may stay behind in the framework's process-wide name pool.
    StoredXmlTree tree;

    // Only refusals that isUnsafeRefusal picks out are logged as unsafe; the others return false
    // silently.
    if (const auto refusal = readStoredXml (text.data(), text.size(), tree); refusal != XmlRefusal::none)
        return isUnsafeRefusal (refusal) ? unsafe() : false;

    // A foreign root would be carried into the saved state, which a new instance then refuses
    // to restore: such a file is refused like one that does not parse.
    const auto verdict = vetStoredState (tree);

    // A malformed tree is refused quietly, before any product check.
    if (verdict == XmlRefusal::malformed)
        return false;

    // The product check comes before the remaining verdicts, so a file saved by another product is
    // reported as such rather than as unsafe.
    if (const auto* stored = StoredXmlTree::findAttribute (tree.root(), productProperty.toString().toRawUTF8()))
    {
        const auto product = juce::String::fromUTF8 (stored->data(), (int) stored->size());

        if (product.isNotEmpty() && product != productName())
        {
            logLine ("rejected " + quoted (entry.name) + " -- saved by " + quoted (product) + ", not " + quoted (productName()));
            return false;
        }
    }

    if (verdict != XmlRefusal::none)
        return unsafe();

    // The file's tree is completed first, with live global values and any parameters it does not
    // list, and only then replaces the state under the lock.
    auto state = buildStoredState (tree);
    applyPresetState (state);

    const juce::ScopedLock lock (processor.getStateLock());
    parameterTree.replaceState (state);
    return true;
}

void PresetManager::applyFactoryPreset (int factoryIndex)
{
    // The reset first, so a factory preset gives the same settings whatever came before.
    resetToInit();

    // The list is rebuilt for each load, and factoryIndex indexes into it.
    const auto factory = buildFactoryPresets();

    // An index past the table leaves every preset parameter at its default, because the reset has
    // already run.
    if (factoryIndex >= (int) factory.size())
        return;

    // Values are in each parameter's own units and go through convertTo0to1. An ID with no
    // matching parameter is skipped.
    for (const auto& [id, value] : factory[(size_t) factoryIndex].parameterValues)
        if (auto* parameter = parameterTree.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void PresetManager::resetToInit()
{
    for (auto* parameter : processor.getParameters())
    {
        // Only ranged parameters have an ID and a default value, so all others are passed over.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || globalParameterIds().contains (ranged->getParameterID()))
            continue;

        // Only what a preset stores: the gain-reduction meter belongs to the audio thread, and
        // resetting it would show 0 dB to the host while compression goes on.
        if (parameterTree.getParameter (ranged->getParameterID()) == nullptr)
            continue;

        // The default is already normalised, so it needs no conversion.
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }
}

void PresetManager::applyPresetState (juce::ValueTree& tree) const
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    for (const auto& property : globalStateProperties())
        tree.removeProperty (property, nullptr);

    // Whatever the file says about a global parameter is replaced by the parameter's live value,
    // converted back to its own units.
    for (const auto& id : globalParameterIds())
    {
        auto* parameter = parameterTree.getParameter (id);

        if (parameter == nullptr)
            continue;

        auto child = tree.getChildWithProperty (idProperty, id);

        // A file that lacks the child gets one, so the replacement cannot reset the parameter to
        // its default.
        if (! child.isValid())
        {
            child = juce::ValueTree ("PARAM");
            child.setProperty (idProperty, id, nullptr);
            tree.appendChild (child, nullptr);
        }

        child.setProperty (valueProperty, (double) parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }

    // A parameter the file does not list (a file from an older version, or edited by hand) keeps
    // its value; left out, the tree replacement would set it to its default.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || parameterTree.getParameter (ranged->getParameterID()) == nullptr
            || tree.getChildWithProperty (idProperty, ranged->getParameterID()).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty (idProperty, ranged->getParameterID(), nullptr);
        child.setProperty (valueProperty, (double) ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        tree.appendChild (child, nullptr);
    }
}

void PresetManager::stripGlobalState (juce::ValueTree& tree)
{
    static const juce::Identifier idProperty { "id" };

    for (const auto& property : globalStateProperties())
        tree.removeProperty (property, nullptr);

    // The loop counts down so that removing a child never shifts a child it has not yet visited.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (globalParameterIds().contains (tree.getChild (i).getProperty (idProperty).toString()))
            tree.removeChild (i, nullptr);
}

//==============================================================================
PresetFileResult PresetManager::savePreset (const juce::String& name, bool userConfirmedReplace)
{
    if (getPresetFolder() == juce::File())
    {
        logLine ("could not save " + quoted (name.trim()) + " -- this system gives no per-user folder for presets");
        lastFailureReason = "This system gives no folder for presets.";
        return PresetFileResult::failed;
    }

    // The file path comes from the legal base name, not the raw text, so a name such as "a/b"
    // cannot leave the folder.
    const auto file = getFileForName (name);

    if (file == juce::File())
        return PresetFileResult::ignored;

    // Saving over the current user preset is what "Save" means; any other preset of that name
    // is the user's work and is replaced only when they said so.
    const auto isOwnFile = isUserPreset() && file == currentUserPresetFile();

    // An existing file is replaced without asking only when it is the current user preset.
    if (file.exists() && ! isOwnFile && ! userConfirmedReplace)
    {
        logLine ("did not save " + quoted (file.getFileNameWithoutExtension())
                 + " -- a preset of that name exists and replacing it was not confirmed");
        return PresetFileResult::needsConfirmation;
    }

    // Replacing is allowed only in the cases that passed the check above; otherwise a file that
    // appears meanwhile is kept.
    return writeUserPreset (file, isOwnFile || userConfirmedReplace);
}

PresetFileResult PresetManager::writeUserPreset (const juce::File& file, bool replaceExisting)
{
    const auto failed = [this, &file] (const juce::String& reason, const juce::String& plainReason)
    {
        logLine ("could not save " + quoted (file.getFileNameWithoutExtension()) + " -- " + reason);
        lastFailureReason = plainReason;
        return PresetFileResult::failed;
    };

    // errno is cleared first and read straight after the call, so the cause belongs to
    // createDirectory alone.
    errno = 0;
    if (const auto created = file.getParentDirectory().createDirectory(); created.failed())
    {
        const auto error = errno;
        return failed ("the preset folder could not be created (" + created.getErrorMessage() + ")",
                       describeFolderCreationError (error, file.getParentDirectory()));
    }

    juce::ValueTree copy;

    {
        const juce::ScopedLock lock (processor.getStateLock());
        // The state is copied under the lock, and everything after that works on the copy.
        copy = parameterTree.copyState();
    }

    stripGlobalState (copy);
    copy.removeProperty (presetNameProperty, nullptr);
    // The product stamp is what applyUserPresetFile checks on load.
    copy.setProperty (productProperty, productName(), nullptr);

    const auto xml = copy.createXml();

    if (xml == nullptr)
        return failed ("the settings could not be written as XML", "The settings could not be written out.");

    const auto text = xml->toString();
    // The file holds the XML as UTF-8 bytes, which is the form readPresetFileText accepts.
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (const auto written = writeFileAtomically (file, bytes, replaceExisting); written.failed())
        return failed (written.getErrorMessage(), written.getErrorMessage());

    // The saved file becomes the current preset, and the list is rebuilt so it shows up.
    setCurrentFromFile (file);
    return PresetFileResult::done;
}

void PresetManager::setCurrentFromFile (const juce::File& file)
{
    currentName = file.getFileNameWithoutExtension();
    // The list is refreshed before the name is stored, so listeners see an index that already
    // points at the new file.
    refreshPresetList();
    storeCurrentName();
}

PresetFileResult PresetManager::renameCurrentPreset (const juce::String& newName, bool userConfirmedReplace)
{
    if (! isUserPreset())
        return PresetFileResult::ignored;

    const auto newFile = getFileForName (newName);
    const auto oldFile = currentUserPresetFile();

    // Comparing letter case loosely means renaming "Lead" to "lead" counts as the same file and is
    // ignored.
    if (newFile == juce::File() || oldFile == juce::File()
        || newFile.getFullPathName().equalsIgnoreCase (oldFile.getFullPathName()))
        return PresetFileResult::ignored;

    const auto description = quoted (currentName) + " to " + quoted (newFile.getFileNameWithoutExtension());

    if (newFile.exists() && ! userConfirmedReplace)
    {
        logLine ("did not rename " + description + " -- a preset of that name exists and replacing it was not confirmed");
        return PresetFileResult::needsConfirmation;
    }

    // moveFile replaces an existing target only after the user confirmed.
    if (const auto moved = moveFile (oldFile, newFile, userConfirmedReplace); moved.failed())
    {
        logLine ("could not rename " + description + " -- " + moved.getErrorMessage());
        lastFailureReason = moved.getErrorMessage();
        return PresetFileResult::failed;
    }

    setCurrentFromFile (newFile);
    return PresetFileResult::done;
}

PresetFileResult PresetManager::deleteCurrentPreset()
{
    if (! isUserPreset())
        return PresetFileResult::ignored;

    const auto file = currentUserPresetFile();

    errno = 0;
    // The check that the file still exists catches a deletion that reported success while the file
    // remained.
    if (file == juce::File() || ! file.deleteFile() || file.exists())
    {
        const auto error = errno;
        logLine ("could not delete " + quoted (currentName) + " -- the file is still there");
        lastFailureReason = describeFileError (error, file.getParentDirectory());
        return PresetFileResult::failed;
    }

    // An empty name matches no listed preset, since none has an empty name, so the refresh leaves
    // currentIndex at -1.
    currentName = {};
    refreshPresetList();
    storeCurrentName();
    return PresetFileResult::done;
}

void PresetManager::storeCurrentName()
{
    {
        // Host threads copy and replace the whole tree under this lock.
        const juce::ScopedLock lock (processor.getStateLock());
        parameterTree.state.setProperty (presetNameProperty, currentName, nullptr);
    }

    // The callback runs after the lock is released.
    if (onPresetNameChanged)
        onPresetNameChanged (currentName);
}

} // namespace vorel
