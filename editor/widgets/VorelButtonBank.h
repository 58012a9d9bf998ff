#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorel
{

/** A vertical column of push buttons of which one is lit: the row whose value equals what the
    getter returns. The bank knows no parameter: a click sends the row's value to the setter (the
    builder wraps it in a gesture), and every paint asks the getter again, so a change made
    elsewhere shows at the next repaint. */
class VorelButtonBank : public juce::Component
{
public:
    VorelButtonBank (juce::StringArray labels, std::vector<int> values, std::function<int()> getter,
                     std::function<void (int)> setter, int allValue, bool labelsOnRight);
    ~VorelButtonBank() override;

    void setTitle (const juce::String&);

    /** Replaces the labels when there are as many as rows; otherwise changes nothing. */
    void setLabels (const juce::StringArray&);
    const juce::StringArray& getLabels() const noexcept { return labels; }

    /** Fetches the pictures once (at the first paint). */
    void loadImages();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** How the bank's area splits, in the bank's own units. */
    struct Geometry
    {
        int innerWidth = 0, x0 = 0, titleHeight = 0, rowsHeight = 0;
        int labelWidth = 0, slotWidth = 0, slotX = 0, labelX = 0;
        float rowHeight = 0.0f; // a fraction: five rows in 148 units are 29.6 each
    };
    Geometry geometry() const;

    /** The row a click at this height picks, or -1 when the bank has no room for rows. */
    int rowAt (float y) const;

    /** A copy of the pressed-button picture, 15 % darker (colour channels x 0.85, halves to
        even), alpha unchanged; the image given stays untouched. */
    static juce::Image darkenedCopy (const juce::Image&);

    /** The slot's background for rows this high, at five times their resolution: the top slice,
        the middle slice stretched, the bottom slice. Null for missing slices or rows too low to
        hold them (the slot is then filled flat). */
    static juce::Image composeSlot (const juce::Image& top, const juce::Image& middle, const juce::Image& bottom, int rowsHeight);

    juce::Colour textColour;

    // The pictures, for the editor's tests and for painting.
    const juce::Image& getPressedButtonImage() const noexcept { return buttonDownImage; }
    const juce::Image& getSlotBackground() const noexcept { return slotBackground; }

private:
    int numRows() const noexcept;

    juce::StringArray labels;
    std::vector<int> values;
    std::function<int()> getter;
    std::function<void (int)> setter;
    int allValue;
    bool labelsOnRight;
    juce::String title;
    juce::Image buttonUpImage, buttonDownImage, slotTopImage, slotMidImage, slotBottomImage;
    juce::Image slotBackground;
    int slotBackgroundHeight = -1;
    bool imagesLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorelButtonBank)
};

} // namespace vorel
