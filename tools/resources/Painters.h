#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorel::art
{

/** The faces every printed text of the pictures is set in (the product's embedded fonts). */
struct Faces
{
    juce::Typeface::Ptr regular, bold;

    juce::Font font (float height, bool isBold) const { return juce::Font (isBold ? bold : regular).withHeight (height); }
};

/** Knob strips: square frames stacked top to bottom, frame i pointing at
    -135 + 270 * i / (frames - 1) degrees clockwise from straight up. */
constexpr int knobFrames = 150;
juce::Image paintSilverKnobStrip();
juce::Image paintWhiteKnobStrip();

/** Lamp strips: 16 square frames of rising brightness, frame 0 dark, frame 15 fully lit. */
constexpr int lampFrames = 16;
enum class LampKind
{
    railGreen,
    railRed,
    limitOrange
};
juce::Image paintLampStrip (LampKind);

/** The power rocker: upper half bypassed, lower half powered. */
juce::Image paintRocker (const Faces&);
juce::Image paintScrewHead();

/** Button-bank pieces: one button (released or pressed) and the three slices of its slot. */
juce::Image paintBankButton (bool pressed);
enum class SlotSlice
{
    top,
    middle,
    bottom
};
juce::Image paintSlotSlice (SlotSlice);

/** Panel backgrounds per revision index (0 "Rev A" .. 4 "Rev H"): design point (x, y) lies at
    pixel (2x, 2 (y - 56)); wide panels hold two strips. */
juce::Image paintPanel (int revisionIndex, bool wide, const Faces&);

/** The needle meter's square bezel (opaque, transparent over the window) and its printed faces. */
juce::Image paintVuBezel (int size);
juce::Image paintVuFace (int width, int height, bool lit, const Faces&);

/** A preview of every picture, and of a strip put together, for people to look at. */
juce::Image paintContactSheet (const juce::File& folder, const Faces&);
juce::Image paintPreviewAtScale (const juce::File& folder, int revisionIndex, float scale, const Faces&);

} // namespace vorel::art
