#pragma once

#include "ChannelStripControls.h"
#include "PresetManager.h"
#include "VorelProcessor.h"
#include "display/VorelDisplay.h"
#include "meters/VorelBarMeters.h"
#include "resources/FilmstripCache.h"
#include "widgets/KebabButton.h"
#include "widgets/ModeButton.h"
#include "widgets/PowerLamp.h"
#include "widgets/PolledParameterAttachment.h"
#include "widgets/PowerToggle.h"
#include "widgets/PresetDialog.h"
#include "widgets/PresetNameButton.h"
#include "widgets/TavilLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace vorel
{

/** The plug-in window. Every coordinate is in design units (584 high; 456 wide with one channel
    strip, 744 with two), held by one content component that carries the scale transform
    1.25 x uiScale / 100; the editor is sized to the scaled design.

    While `stereoMode` is "Stereo" the two channel sets are linked: a change of one of the eight
    linked parameters is mirrored to its twin. Changes made on the message thread are mirrored at
    once; changes from any other thread (host automation, the audio thread) are only recorded in
    an atomic mask and mirrored by the next timer tick, so no other thread ever writes a parameter
    from inside a parameter callback (that took two listener locks in opposite orders). */
class VorelEditor : public juce::AudioProcessorEditor,
                    public juce::Timer,
                    public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit VorelEditor (VorelProcessor&);
    ~VorelEditor() override;

    static constexpr int designHeight = 584;
    static constexpr int designWidthOneStrip = 456;
    static constexpr int designWidthTwoStrips = 744;
    static constexpr int timerIntervalMs = 33;

    /** Laid over the editor around an open preset dialog. */
    static inline const juce::Colour dialogScrim { 0x99000000 };

    /** Window pixels per design unit for a uiScale in percent (clamped to 100..200). */
    static float scaleForUiScale (int uiScalePercent) noexcept;

    //==============================================================================
    // Window, layout and scale.
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void updateChannelLayout (bool force);
    void applyUiScale();
    void layoutChannelStrip (ChannelStripControls& strip, int x0, int index);

    //==============================================================================
    // Painting and power.
    void paintStripPlate (int index, juce::Graphics&);
    void paintBadge (juce::Graphics&, juce::Point<float> centre, float radius);
    void paintScrewsAround (juce::Graphics&, juce::Rectangle<int> area, int inset = 13, int size = 15);
    void setPowered (bool shouldBePowered);
    void onBypassChanged (float value);
    void onPowerToggleClicked();

    //==============================================================================
    // Timer feeds, revision appearance and linking.
    void timerCallback() override;
    void updateVuMeter (MorvaneVU& meter, int slot);
    void updateGrLimitLamp (ChannelStripControls& strip, int slot);
    void applyRevisionAppearance();
    static void setKnobTextColour (juce::Colour colour, DetentedKnob& knob);
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Brings set B into line with set A. Only parameters whose values differ are written unless
        writeEqualValues is set, so opening the editor leaves an unchanged project unchanged. */
    void copyLinkedParametersToB (bool writeEqualValues = false);

    /** Mirrors the linked changes that other threads recorded since the last call, while the sets
        are still linked. Runs on the message thread (every timer tick). */
    void mirrorPendingLinkedChanges();

    //==============================================================================
    // Strip building.
    ChannelStripControls createChannelStrip (const juce::String& suffix);
    std::unique_ptr<DetentedKnob> createStripKnob (const juce::String& stem, const juce::String& suffix,
                                                   const juce::String& label, const juce::StringArray& tickLabels,
                                                   std::function<juce::String (float)> valueText);
    std::unique_ptr<DetentedKnob> createTrimKnob (const juce::String& parameterId, const juce::String& label);

    static juce::String gainValueText (float value);
    static juce::String trimValueText (float value);
    static juce::String attackValueText (float value);
    static juce::String releaseValueText (float value);
    static juce::String mixValueText (float value);
    static juce::String scHpfValueText (float value);
    static juce::String grLimitValueText (float value);
    static juce::String driveValueText (float value);

    static double attackToDisplay (float value);
    static double releaseToDisplay (float value);
    static double saturationToDisplay (float value);
    static double grLimitToDisplay (float value);
    static float driveFromDisplay (double display);
    static float grLimitFromDisplay (double display);

    /** The release time in ms shown for a release knob position. */
    static double releaseDisplayMs (double position);

    /** The ratio bank's labels under a revision, top row ("ALL") first; the rows are the ratio
        choice's values 4 down to 0. */
    static juce::StringArray ratioLabels (int revision);

    //==============================================================================
    // Channel mode and the header menus.
    int getChannelMode() const;
    static juce::String channelModeName (int mode);
    void onModeButtonClicked();
    void onKebabClicked();

    /** The menus as they would open now; showing them is separate so that tests can inspect them. */
    juce::PopupMenu buildChannelModeMenu();
    juce::PopupMenu buildSettingsMenu();
    void showChannelModeMenu();
    void showSettingsMenu();

    /** Result handlers; 0 means the menu was dismissed. */
    void onChannelModeChosen (int id);
    void onSettingsMenuResult (int id);

    //==============================================================================
    // Preset bar.
    void showPresetName (const juce::String& name);
    void showPresetMenu();
    void selectPreviousPreset();
    void selectNextPreset();
    void showSavePresetDialog();
    void showRenamePresetDialog();
    void showDeletePresetDialog();

    /** The open preset dialog (save, rename, delete, or a question or notice that follows one), or
        null. It lies in the content component, over everything else. */
    PresetDialog* getPresetDialog() const noexcept { return presetDialog.get(); }

    //==============================================================================
    // What the editor shows, for tests.
    int getRevisionIndex() const;
    int getDesignWidth() const noexcept { return designWidth; }
    bool hasTwoStrips() const noexcept { return twoStrips; }
    bool isModeButtonShown() const noexcept { return modeButtonShown; }
    bool isPowered() const noexcept { return powered; }
    float getAppliedScale() const noexcept { return appliedScale; }
    juce::Rectangle<int> getPlateBounds (int index) const noexcept { return plateBounds[(size_t) index]; }
    juce::Component& getContent() noexcept { return content; }
    ChannelStripControls& getStrip (int index) noexcept { return index == 0 ? stripA : stripB; }
    VorelDisplay* getDisplay() const noexcept { return display.get(); }
    VorelBarMeters* getBarMeters() const noexcept { return barMeters.get(); }
    DetentedKnob* getInputTrimKnob() const noexcept { return inputTrimKnob.get(); }
    DetentedKnob* getOutputTrimKnob() const noexcept { return outputTrimKnob.get(); }
    ModeButton& getModeButton() noexcept { return modeButton; }
    KebabButton& getSettingsButton() noexcept { return settingsButton; }
    juce::TextButton& getPresetNameButton() noexcept { return presetNameButton; }
    juce::TextButton& getPreviousPresetButton() noexcept { return previousPresetButton; }
    juce::TextButton& getNextPresetButton() noexcept { return nextPresetButton; }
    PresetManager& getPresetManager() noexcept { return *presetManager; }
    PowerLamp* getRailLamp (int index) const noexcept { return railLamps[(size_t) index].get(); }
    PowerToggle& getPowerToggle() noexcept { return powerToggle; }

private:
    std::shared_ptr<FilmstripCacheImpl> imageCache;
    bool mirroring = false; // message thread only
    std::array<juce::Rectangle<int>, 2> plateBounds;
    VorelProcessor& processor;
    TavilLookAndFeel lookAndFeel;
    juce::Component content;
    ChannelStripControls stripA, stripB;
    std::unique_ptr<VorelDisplay> display;
    std::unique_ptr<VorelBarMeters> barMeters;
    std::unique_ptr<DetentedKnob> inputTrimKnob, outputTrimKnob;
    ModeButton modeButton;
    PresetNameButton presetNameButton { "Init" };
    juce::TextButton previousPresetButton { "<" };
    juce::TextButton nextPresetButton { ">" };
    KebabButton settingsButton;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<PresetDialog> presetDialog;
    int presetDialogSerial = 0; // tells a dialog's late result from the result of the dialog now held
    std::array<juce::Image, 5> narrowPanels, widePanels;
    juce::Image screwImage;
    std::array<std::unique_ptr<PowerLamp>, 3> railLamps;
    PowerToggle powerToggle;
    std::unique_ptr<PolledParameterAttachment> bypassAttachment;
    vorel::ChoiceParameter* revisionParameter = nullptr;
    int lastRevision = -1;
    bool powered = true;
    int designWidth = designWidthOneStrip;
    bool twoStrips = false;
    bool modeButtonShown = false;
    int lastStereoMode = -1;
    int lastChannelCount = -1;
    bool lastSummedSidechain = false;

    // The uiScale the window and the content transform were last sized for, and its scale.
    int appliedUiScale = -1;
    float appliedScale = 1.25f;

    // Linked changes made on other threads: bit 2k + side for stem k of the linked list, side 0
    // for set A and 1 for set B; and the side of each stem that changed last.
    std::atomic<std::uint32_t> pendingLinkedChanges { 0 };
    std::array<std::atomic<int>, 8> lastChangedSide {};

    void loadPanelImages();
    void createRailLamps();
    void mirrorToPartner (const juce::String& parameterID);
    int stereoModeIndex() const;
    void setChoiceParameter (const char* parameterId, int index, bool asGesture);

    using DialogAction = std::function<void (VorelEditor&, PresetDialog&)>;
    void openPresetDialog (std::unique_ptr<PresetDialog> dialog, const juce::String& confirmText,
                           DialogAction onConfirm);
    void closePresetDialog();
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                         std::function<void (VorelEditor&, const juce::String&)> onName);
    void saveUnderName (const juce::String& name, bool userConfirmedReplace);
    void renameTo (const juce::String& name, bool userConfirmedReplace);
    void askToReplace (const juce::String& name, std::function<void (VorelEditor&)> onReplace);
    void showPresetFailure (const juce::String& message, const juce::String& reason);
    void showSaveFailure (const juce::String& presetName);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorelEditor)
};

} // namespace vorel
