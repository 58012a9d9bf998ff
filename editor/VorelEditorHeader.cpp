/*
 * Maps the raw stereo-mode and summed-sidechain parameters to a channel-mode number and its name,
 * labels the preset button, and steps through the preset list in either direction, wrapping at
 * both ends.
 */
#include "VorelEditor.h"

namespace vorel
{

// The header's buttons: the channel mode with its menu, the settings menu and the preset bar.

int VorelEditor::getChannelMode() const
{
    // Rounds the raw choice value to its nearest index.
    const auto index = (int) (processor.getRawParameter (globalIndex::stereoMode) + 0.5f);
    // Stereo-mode choice 1 gives mode 2 (Dual Mono); 2 or above gives 3 (Mid-Side).
    if (index > 0)
        return index == 1 ? 2 : 3;
    return processor.getRawParameter (globalIndex::sumSc) > 0.5f ? 1 : 0;
}

juce::String VorelEditor::channelModeName (int mode)
{
    switch (mode)
    {
        case 1: return "Summed S/C";
        case 2: return "Dual Mono";
        case 3: return "Mid-Side";
        default: return "Stereo";
    }
}

//==============================================================================
void VorelEditor::showPresetName (const juce::String& name)
{
    presetNameButton.setButtonText (name.isEmpty() ? juce::String ("(no preset)") : name);
}

void VorelEditor::showPresetMenu()
{
    presetManager->showMenu (&presetNameButton, &lookAndFeel);
}

void VorelEditor::selectPreviousPreset()
{
    const auto n = (int) presetManager->presets.size();
    if (n == 0)
        return;

    // With no current preset (index below 0), i becomes n, so with 4 presets (4 + 4 - 1) % 4 = 3
    // selects the last.
    const auto i = presetManager->currentIndex < 0 ? n : presetManager->currentIndex;
    presetManager->loadPreset ((i + n - 1) % n);
}

void VorelEditor::selectNextPreset()
{
    const auto n = (int) presetManager->presets.size();
    if (n == 0)
        return;

    // With no current preset, -1 makes the next one preset 0.
    const auto i = presetManager->currentIndex < 0 ? -1 : presetManager->currentIndex;
    presetManager->loadPreset ((i + 1) % n);
}

} // namespace vorel
