#pragma once

#include "PresetManager.h"
#include "VorelProcessor.h"
#include "widgets/PresetDialog.h"
#include "widgets/PresetNameButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorel
{

/** The header's preset bar: "<", the current preset's name (a click opens the preset menu) and
    ">", with the preset manager behind them and the dialogs they lead to: save, rename and
    delete, and the question or notice that may follow one.

    The dialogs do not lie in the bar but in a host the editor names (its scaled content), over
    everything else; the editor hears when one opens or closes, to dim itself around it. At most
    one dialog is open: opening one closes the one before. */
class PresetBar : public juce::Component
{
public:
    PresetBar (VorelProcessor&, juce::Component& dialogHost, juce::LookAndFeel&);
    ~PresetBar() override;

    /** Design units the bar takes: "<" (22), a gap of 4, the name (170), a gap of 4, ">" (22). */
    static constexpr int barWidth = 222;
    static constexpr int barHeight = 22;

    /** Called after a dialog opened or closed. */
    std::function<void()> onDialogChanged;

    //==============================================================================
    void showPresetName (const juce::String& name);
    void showPresetMenu();
    void selectPreviousPreset();
    void selectNextPreset();
    void showSavePresetDialog();
    void showRenamePresetDialog();
    void showDeletePresetDialog();

    /** The open dialog, or null. */
    PresetDialog* getDialog() const noexcept { return dialog.get(); }
    PresetManager& getManager() noexcept { return *manager; }
    juce::TextButton& getNameButton() noexcept { return nameButton; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }

    void resized() override;

private:
    using DialogAction = std::function<void (PresetBar&, PresetDialog&)>;

    void openDialog (std::unique_ptr<PresetDialog> newDialog, const juce::String& confirmText, DialogAction onConfirm);
    void closeDialog();
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                         std::function<void (PresetBar&, const juce::String&)> onName);
    void saveUnderName (const juce::String& name, bool userConfirmedReplace);
    void renameTo (const juce::String& name, bool userConfirmedReplace);
    void respondToNamedChange (PresetFileResult result, const juce::String& name, std::function<void (PresetBar&)> retryReplacing,
                               const juce::String& failure);
    void askToReplace (const juce::String& name, std::function<void (PresetBar&)> onReplace);
    void showFailure (const juce::String& message, const juce::String& reason);
    void showSaveFailure (const juce::String& presetName);
    void dialogChanged();

    juce::Component& dialogHost;
    juce::LookAndFeel& lookAndFeel;
    juce::TextButton previousButton { "<" };
    PresetNameButton nameButton { "Init" };
    juce::TextButton nextButton { ">" };
    std::unique_ptr<PresetManager> manager;
    std::unique_ptr<PresetDialog> dialog;
    int dialogSerial = 0; // tells a dialog's late result from the result of the dialog now held

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};

} // namespace vorel
