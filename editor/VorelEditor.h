#pragma once

#include "ChannelStripControls.h"
#include "HeaderMenus.h"
#include "PresetBar.h"
#include "VorelProcessor.h"
#include "display/VorelDisplay.h"
#include "meters/VorelBarMeters.h"
#include "resources/FilmstripCache.h"
#include "resources/ScaledPicture.h"
#include "widgets/PowerLamp.h"
#include "widgets/PolledParameterAttachment.h"
#include "widgets/PowerToggle.h"
#include "widgets/TavilLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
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
class VorelEditor : public juce::AudioProcessorEditor, public juce::Timer, public juce::AudioProcessorValueTreeState::Listener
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

    /** Starts decoding, off the message thread, the large pictures an editor about to open over
        this processor shows at once (its panel and the needle meters'): called before the editor
        is built, so they decode while it builds its components. */
    static void prefetchPictures (VorelProcessor&);

    //==============================================================================
    // Window, layout and scale.
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Lays the window out again for the channel count and channel mode (force: even when neither
        changed). Run by the constructor, the mode menu and every timer tick. */
    void updateChannelLayout (bool force);

    /** Sizes the window and the content's transform for the processor's uiScale. */
    void applyUiScale();

    /** Draws the panel of the current width and revision (a plain fill without its picture), in
        design units: the context must carry the window's scale. */
    void paintPanel (juce::Graphics&);

    //==============================================================================
    // Timer feeds, power and linking.
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The bypass parameter's change, as its attachment delivers it: powered below 0.5. */
    void onBypassChanged (float value);

    /** Brings set B into line with set A. Only parameters whose values differ are written unless
        writeEqualValues is set, so opening the editor leaves an unchanged project unchanged. */
    void copyLinkedParametersToB (bool writeEqualValues = false);

    //==============================================================================
    // Texts and display mappings of the strips' knobs.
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
    // What the editor holds and shows: the parts tests and tools look at and drive. The header
    // menus and the preset bar are parts of their own, reached whole.
    HeaderMenus& getMenus() noexcept { return menus; }
    PresetBar& getPresetBar() noexcept { return presetBar; }

    /** The open preset dialog (save, rename, delete, or a question or notice that follows one), or
        null. It lies in the content component, over everything else. */
    PresetDialog* getPresetDialog() const noexcept { return presetBar.getDialog(); }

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
    ModeButton& getModeButton() noexcept { return menus.getModeButton(); }
    KebabButton& getSettingsButton() noexcept { return menus.getSettingsButton(); }
    juce::TextButton& getPresetNameButton() noexcept { return presetBar.getNameButton(); }
    juce::TextButton& getPreviousPresetButton() noexcept { return presetBar.getPreviousButton(); }
    juce::TextButton& getNextPresetButton() noexcept { return presetBar.getNextButton(); }
    PresetManager& getPresetManager() noexcept { return presetBar.getManager(); }
    PowerLamp* getRailLamp (int index) const noexcept { return railLamps[(size_t) index].get(); }
    PowerToggle& getPowerToggle() noexcept { return powerToggle; }
    const ScaledPicture& getScaledPanel() const noexcept { return scaledPanel; }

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
    HeaderMenus menus;
    PresetBar presetBar;                                 // after content, which holds its dialogs
    std::array<juce::Image, 5> narrowPanels, widePanels; // by revision index, each decoded when first drawn
    std::array<bool, 5> narrowPanelsLoaded {}, widePanelsLoaded {};
    ScaledPicture scaledPanel;        // the panel shown, resampled for the window's scale
    juce::Image panelDrawnScaledFrom; // what a paint last drew scaled, with what and within what
    juce::AffineTransform panelDrawnScaledWith;
    juce::Rectangle<int> panelDrawnScaledWithin;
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
    std::optional<StereoMode> lastStereoMode;
    int lastChannelCount = -1;
    bool lastSummedSidechain = false;

    // The uiScale the window and the content transform were last sized for, and its scale.
    int appliedUiScale = -1;
    float appliedScale = 1.25f;

    // Linked changes made on other threads: bit 2k + side for stem k of the linked list, side 0
    // for set A and 1 for set B; and the side of each stem that changed last.
    std::atomic<std::uint32_t> pendingLinkedChanges { 0 };
    std::array<std::atomic<int>, 8> lastChangedSide {};

    /** Window pixels per design unit for a uiScale in percent (clamped to 100..200). */
    static float scaleForUiScale (int uiScalePercent) noexcept;

    void layoutChannelStrip (ChannelStripControls& strip, int x0, int index);
    int getChannelMode() const { return menus.getChannelMode(); }

    void paintStripPlate (int index, juce::Graphics&);
    void paintBadge (juce::Graphics&, juce::Point<float> centre, float radius);
    void paintScrewsAround (juce::Graphics&, juce::Rectangle<int> area, int inset = 13, int size = 15);
    void setPowered (bool shouldBePowered);
    void onPowerToggleClicked();

    void updateVuMeter (MorvaneVU& meter, int slot);
    void updateGrLimitLamp (ChannelStripControls& strip, int slot);
    void applyRevisionAppearance();
    static void setKnobTextColour (juce::Colour colour, DetentedKnob& knob);

    /** Mirrors the linked changes that other threads recorded since the last call, while the sets
        are still linked. Runs on the message thread (every timer tick). */
    void mirrorPendingLinkedChanges();

    ChannelStripControls createChannelStrip (const juce::String& suffix);
    std::unique_ptr<DetentedKnob> createStripKnob (const juce::String& stem, const juce::String& suffix,
                                                   const juce::String& label, const juce::StringArray& tickLabels,
                                                   std::function<juce::String (float)> valueText);
    std::unique_ptr<DetentedKnob> createTrimKnob (const juce::String& parameterId, const juce::String& label);

    const juce::Image& panelImage (bool wide, int revision);
    void createRailLamps();
    void mirrorToPartner (const juce::String& parameterID);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorelEditor)
};

} // namespace vorel
