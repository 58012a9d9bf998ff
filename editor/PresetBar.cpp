/*
 * Builds the preset bar's three buttons, creates the preset manager on the processor's parameter
 * state and routes the manager's callbacks to the bar's name display and dialogs. The arrow
 * buttons step through the manager's preset list in a ring by asking the manager to load an index,
 * and the manager then reports the new name through its callback. The name button hands its own
 * bounds and the editor's look-and-feel to the manager's menu.
 */
#include "PresetBar.h"

#include "widgets/EditorPalette.h"

namespace vorel
{

PresetBar::PresetBar (VorelProcessor& processor, juce::Component& host, juce::LookAndFeel& lf)
    : dialogHost (host), lookAndFeel (lf)
{
    // The cast gives the initializer list one element type, since the name button is a TextButton
    // subclass; on and off colours match, so the buttons do not change colour when toggled.
    for (auto* button : { &previousButton, static_cast<juce::TextButton*> (&nameButton), &nextButton })
    {
        button->setColour (juce::TextButton::buttonColourId, EditorPalette::buttonFill);
        button->setColour (juce::TextButton::buttonOnColourId, EditorPalette::buttonFill);
        button->setColour (juce::TextButton::textColourOffId, EditorPalette::text);
        button->setColour (juce::TextButton::textColourOnId, EditorPalette::text);
        addAndMakeVisible (*button);
    }

    // Each callback captures this, so the bar must outlive the manager; the bar owns it, which
    // ensures that.
    manager = std::make_unique<PresetManager> (processor.valueTreeState, processor);
    manager->onPresetNameChanged = [this] (const juce::String& name) { showPresetName (name); };
    manager->onSaveAsRequested = [this] { showSavePresetDialog(); };
    manager->onRenameRequested = [this] { showRenamePresetDialog(); };
    manager->onDeleteRequested = [this] { showDeletePresetDialog(); };
    manager->onSaveFailed = [this] (const juce::String& name) { showSaveFailure (name); };
    nameButton.setButtonText (manager->currentName);
    previousButton.onClick = [this] { selectPreviousPreset(); };
    nextButton.onClick = [this] { selectNextPreset(); };
    nameButton.onClick = [this] { showPresetMenu(); };
}

PresetBar::~PresetBar()
{
    // The dialog goes before the manager whose names it shows.
    if (dialog != nullptr)
        dialog->setLookAndFeel (nullptr);
    dialog.reset();
}

void PresetBar::resized()
{
    // These bounds match barWidth: "<" at 0 to 22, the name at 26 to 196, ">" at 200 to 222.
    previousButton.setBounds (0, 0, 22, barHeight);
    nameButton.setBounds (26, 0, 170, barHeight);
    nextButton.setBounds (200, 0, 22, barHeight);
}

//==============================================================================
void PresetBar::showPresetName (const juce::String& name)
{
    nameButton.setButtonText (name.isEmpty() ? juce::String ("(no preset)") : name);
}

void PresetBar::showPresetMenu()
{
    manager->showMenu (&nameButton, &lookAndFeel);
}

void PresetBar::selectPreviousPreset()
{
    const auto n = (int) manager->presets.size();
    if (n == 0)
        return;

    // With no current preset, i is n, so the step lands on the last preset: n 3 gives (3 + 2) % 3
    // = 2. From index 0 it wraps the same way to 2.
    const auto i = manager->currentIndex < 0 ? n : manager->currentIndex;
    manager->loadPreset ((i + n - 1) % n);
}

void PresetBar::selectNextPreset()
{
    const auto n = (int) manager->presets.size();
    if (n == 0)
        return;

    // With no current preset, i is -1, so the step lands on index 0; from the last index, 2 of 3,
    // it wraps to (2 + 1) % 3 = 0.
    const auto i = manager->currentIndex < 0 ? -1 : manager->currentIndex;
    manager->loadPreset ((i + 1) % n);
}

} // namespace vorel
