#include "VorelEditor.h"

#include "PresetFileIO.h"

#include <cerrno>

namespace vorel
{

// The preset bar's dialogs: save, rename and delete, and the question and notice that may follow
// them. One dialog at a time lives in presetDialog, inside the content component, so it is drawn
// at the editor's scale and within its window. A replaced dialog still delivers a result (0, when
// it is destroyed while modal), so every result callback first checks that the editor still
// holds the very dialog it was made for.

namespace
{
juce::String quotedName (const juce::String& name)
{
    return "\"" + name + "\"";
}
} // namespace

void VorelEditor::openPresetDialog (std::unique_ptr<PresetDialog> dialog, const juce::String& confirmText,
                                    DialogAction onConfirm)
{
    closePresetDialog();

    presetDialog = std::move (dialog);
    const auto serial = ++presetDialogSerial;

    if (&presetDialog->getLookAndFeel() != &lookAndFeel)
        presetDialog->setLookAndFeel (&lookAndFeel);

    presetDialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (onConfirm != nullptr)
        presetDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    content.addAndMakeVisible (*presetDialog);
    presetDialog->placeWithin (content.getLocalBounds());
    repaint(); // the rest of the editor dims behind it

    auto onResult = [safe = juce::Component::SafePointer<VorelEditor> (this), serial, onConfirm] (int result)
    {
        auto* editor = safe.getComponent();
        if (editor == nullptr || editor->presetDialogSerial != serial || editor->presetDialog == nullptr)
            return;

        // Taken out first: the action may open the next dialog (a question about replacing).
        std::unique_ptr<PresetDialog> finished (std::move (editor->presetDialog));

        if (result == 1 && onConfirm != nullptr)
            onConfirm (*editor, *finished);

        finished->setLookAndFeel (nullptr);
        finished.reset();
        editor->repaint();
    };

    presetDialog->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), false);
}

void VorelEditor::closePresetDialog()
{
    if (presetDialog == nullptr)
        return;

    presetDialog->setLookAndFeel (nullptr);
    presetDialog.reset();
    repaint();
}

void VorelEditor::showNameDialog (const juce::String& title, const juce::String& message,
                                  const juce::String& confirmText,
                                  std::function<void (VorelEditor&, const juce::String&)> onName)
{
    auto dialog = std::make_unique<PresetDialog> (title, message, juce::MessageBoxIconType::NoIcon);
    dialog->setLookAndFeel (&lookAndFeel);
    dialog->addTextEditor ("name", presetManager->currentName, "Name:");

    openPresetDialog (std::move (dialog), confirmText,
                      [onName] (VorelEditor& editor, PresetDialog& finished)
                      {
                          onName (editor, finished.getTextEditorContents ("name"));
                      });
}

//==============================================================================
void VorelEditor::showSavePresetDialog()
{
    showNameDialog ("Save Preset", "Enter a name:", "Save",
                    [] (VorelEditor& editor, const juce::String& name) { editor.saveUnderName (name, false); });
}

void VorelEditor::showRenamePresetDialog()
{
    showNameDialog ("Rename Preset", "New name:", "Rename",
                    [] (VorelEditor& editor, const juce::String& name) { editor.renameTo (name, false); });
}

void VorelEditor::showDeletePresetDialog()
{
    // The dialog names the preset current now, so that preset is the one a confirmation deletes,
    // whatever is current by then.
    const auto targetName = presetManager->currentName;
    const auto targetFile = presetManager->isUserPreset() ? presetManager->getFileForName (targetName) : juce::File();

    auto dialog = std::make_unique<PresetDialog> ("Delete Preset", "Delete " + quotedName (targetName) + "?",
                                                  juce::MessageBoxIconType::WarningIcon);

    openPresetDialog (std::move (dialog), "Delete",
                      [targetName, targetFile] (VorelEditor& editor, PresetDialog&)
                      {
                          if (targetFile == juce::File())
                              return; // it was no user preset

                          auto& manager = *editor.presetManager;

                          const auto notDeleted = "The preset " + quotedName (targetName) + " could not be deleted.";

                          if (manager.isUserPreset() && manager.currentName == targetName)
                          {
                              if (manager.deleteCurrentPreset() == PresetFileResult::failed)
                                  editor.showPresetFailure (notDeleted, manager.lastFailureReason);
                              return;
                          }

                          // Another preset became current meanwhile: it stays current.
                          errno = 0;
                          if (targetFile.existsAsFile() && (! targetFile.deleteFile() || targetFile.exists()))
                              editor.showPresetFailure (notDeleted, describeFileError (errno, targetFile.getParentDirectory()));
                          manager.refreshPresetList();
                      });
}

//==============================================================================
void VorelEditor::saveUnderName (const juce::String& name, bool userConfirmedReplace)
{
    switch (presetManager->savePreset (name, userConfirmedReplace))
    {
        case PresetFileResult::needsConfirmation:
            askToReplace (name, [name] (VorelEditor& editor) { editor.saveUnderName (name, true); });
            return;
        case PresetFileResult::failed:
            showSaveFailure (name.trim());
            return;
        case PresetFileResult::done:
        case PresetFileResult::ignored:
            return;
    }
}

void VorelEditor::renameTo (const juce::String& name, bool userConfirmedReplace)
{
    switch (presetManager->renameCurrentPreset (name, userConfirmedReplace))
    {
        case PresetFileResult::needsConfirmation:
            askToReplace (name, [name] (VorelEditor& editor) { editor.renameTo (name, true); });
            return;
        case PresetFileResult::failed:
            showPresetFailure ("The preset could not be renamed to " + quotedName (name.trim()) + ".",
                               presetManager->lastFailureReason);
            return;
        case PresetFileResult::done:
        case PresetFileResult::ignored:
            return;
    }
}

void VorelEditor::askToReplace (const juce::String& name, std::function<void (VorelEditor&)> onReplace)
{
    const auto existing = presetManager->getFileForName (name).getFileNameWithoutExtension();
    auto dialog = std::make_unique<PresetDialog> (
        "Replace Preset", "A preset named " + quotedName (existing) + " already exists.\nReplace it?",
        juce::MessageBoxIconType::WarningIcon);

    openPresetDialog (std::move (dialog), "Replace",
                      [onReplace] (VorelEditor& editor, PresetDialog&) { onReplace (editor); });
}

void VorelEditor::showSaveFailure (const juce::String& name)
{
    showPresetFailure ("The preset " + quotedName (name) + " could not be saved.", presetManager->lastFailureReason);
}

void VorelEditor::showPresetFailure (const juce::String& message, const juce::String& reason)
{
    // What failed, then on a line of its own why, in the user's words; the log has the details.
    const auto text = reason.isEmpty() ? message : message + "\n" + reason;
    auto dialog = std::make_unique<PresetDialog> ("Preset Not Changed", text, juce::MessageBoxIconType::WarningIcon);
    openPresetDialog (std::move (dialog), "OK", nullptr);
}

} // namespace vorel
