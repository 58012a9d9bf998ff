#include "PresetBar.h"

#include "PresetFileIO.h"

#include <cerrno>

namespace vorel
{

// The preset bar's dialogs: save, rename and delete, and the question and notice that may follow
// them. One dialog at a time lies in the dialog host (the editor's content), so it is drawn at the
// editor's scale and within its window. A replaced dialog still delivers a result (0, when it is
// destroyed while modal), so every result callback first checks that the bar still holds the very
// dialog it was made for.

namespace
{
juce::String quotedName (const juce::String& name)
{
    return "\"" + name + "\"";
}

juce::String notSavedMessage (const juce::String& name)
{
    return "The preset " + quotedName (name) + " could not be saved.";
}
} // namespace

void PresetBar::openDialog (std::unique_ptr<PresetDialog> newDialog, const juce::String& confirmText, DialogAction onConfirm)
{
    closeDialog();

    dialog = std::move (newDialog);
    const auto serial = ++dialogSerial;

    if (&dialog->getLookAndFeel() != &lookAndFeel)
        dialog->setLookAndFeel (&lookAndFeel);

    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (onConfirm != nullptr)
        dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    dialogHost.addAndMakeVisible (*dialog);
    dialog->placeWithin (dialogHost.getLocalBounds());
    dialogChanged(); // the rest of the editor dims behind it

    auto onResult = [safe = juce::Component::SafePointer<PresetBar> (this), serial, onConfirm] (int result)
    {
        auto* bar = safe.getComponent();
        if (bar == nullptr || bar->dialogSerial != serial || bar->dialog == nullptr)
            return;

        // Taken out first: the action may open the next dialog (a question about replacing).
        std::unique_ptr<PresetDialog> finished (std::move (bar->dialog));

        if (result == 1 && onConfirm != nullptr)
            onConfirm (*bar, *finished);

        finished->setLookAndFeel (nullptr);
        finished.reset();
        bar->dialogChanged();
    };

    dialog->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), false);
}

void PresetBar::closeDialog()
{
    if (dialog == nullptr)
        return;

    dialog->setLookAndFeel (nullptr);
    dialog.reset();
    dialogChanged();
}

void PresetBar::showNameDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                std::function<void (PresetBar&, const juce::String&)> onName)
{
    auto newDialog = std::make_unique<PresetDialog> (title, message, juce::MessageBoxIconType::NoIcon);
    newDialog->setLookAndFeel (&lookAndFeel);
    newDialog->addTextEditor ("name", manager->currentName, "Name:");

    openDialog (std::move (newDialog), confirmText,
                [onName] (PresetBar& bar, PresetDialog& finished) { onName (bar, finished.getTextEditorContents ("name")); });
}

//==============================================================================
void PresetBar::showSavePresetDialog()
{
    showNameDialog ("Save Preset", "Enter a name:", "Save",
                    [] (PresetBar& bar, const juce::String& name) { bar.saveUnderName (name, false); });
}

void PresetBar::showRenamePresetDialog()
{
    showNameDialog ("Rename Preset", "New name:", "Rename",
                    [] (PresetBar& bar, const juce::String& name) { bar.renameTo (name, false); });
}

void PresetBar::showDeletePresetDialog()
{
    // The dialog names the preset current now, so that preset is the one a confirmation deletes,
    // whatever is current by then.
    const auto targetName = manager->currentName;
    const auto targetFile = manager->isUserPreset() ? manager->getFileForName (targetName) : juce::File();

    auto newDialog = std::make_unique<PresetDialog> ("Delete Preset", "Delete " + quotedName (targetName) + "?",
                                                     juce::MessageBoxIconType::WarningIcon);

    openDialog (std::move (newDialog), "Delete",
                [targetName, targetFile] (PresetBar& bar, PresetDialog&)
                {
                    if (targetFile == juce::File())
                        return; // it was no user preset

                    auto& presets = *bar.manager;

                    const auto notDeleted = "The preset " + quotedName (targetName) + " could not be deleted.";

                    if (presets.isUserPreset() && presets.currentName == targetName)
                    {
                        if (presets.deleteCurrentPreset() == PresetFileResult::failed)
                            bar.showFailure (notDeleted, presets.lastFailureReason);
                        return;
                    }

                    // Another preset became current meanwhile: it stays current.
                    errno = 0;
                    if (targetFile.existsAsFile() && (! targetFile.deleteFile() || targetFile.exists()))
                        bar.showFailure (notDeleted, describeFileError (errno, targetFile.getParentDirectory()));
                    presets.refreshPresetList();
                });
}

//==============================================================================
void PresetBar::saveUnderName (const juce::String& name, bool userConfirmedReplace)
{
    respondToNamedChange (
        manager->savePreset (name, userConfirmedReplace), name, [name] (PresetBar& bar) { bar.saveUnderName (name, true); },
        notSavedMessage (name.trim()));
}

void PresetBar::renameTo (const juce::String& name, bool userConfirmedReplace)
{
    respondToNamedChange (
        manager->renameCurrentPreset (name, userConfirmedReplace), name, [name] (PresetBar& bar) { bar.renameTo (name, true); },
        "The preset could not be renamed to " + quotedName (name.trim()) + ".");
}

void PresetBar::respondToNamedChange (PresetFileResult result, const juce::String& name,
                                      std::function<void (PresetBar&)> retryReplacing, const juce::String& failure)
{
    switch (result)
    {
        case PresetFileResult::needsConfirmation: askToReplace (name, std::move (retryReplacing)); return;
        case PresetFileResult::failed: showFailure (failure, manager->lastFailureReason); return;
        case PresetFileResult::done:
        case PresetFileResult::ignored: return;
    }
}

void PresetBar::askToReplace (const juce::String& name, std::function<void (PresetBar&)> onReplace)
{
    const auto existing = manager->getFileForName (name).getFileNameWithoutExtension();
    auto newDialog = std::make_unique<PresetDialog> ("Replace Preset",
                                                     "A preset named " + quotedName (existing) + " already exists.\nReplace it?",
                                                     juce::MessageBoxIconType::WarningIcon);

    openDialog (std::move (newDialog), "Replace", [onReplace] (PresetBar& bar, PresetDialog&) { onReplace (bar); });
}

void PresetBar::showSaveFailure (const juce::String& name)
{
    showFailure (notSavedMessage (name), manager->lastFailureReason);
}

void PresetBar::dialogChanged()
{
    if (onDialogChanged != nullptr)
        onDialogChanged();
}

void PresetBar::showFailure (const juce::String& message, const juce::String& reason)
{
    // What failed, then on a line of its own why, in the user's words; the log has the details.
    const auto text = reason.isEmpty() ? message : message + "\n" + reason;
    auto newDialog = std::make_unique<PresetDialog> ("Preset Not Changed", text, juce::MessageBoxIconType::WarningIcon);
    openDialog (std::move (newDialog), "OK", nullptr);
}

} // namespace vorel
