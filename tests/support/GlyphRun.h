#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorel::test
{

/** Whether a painted picture's text was set in a given face: the text's ink in a region of the
    picture is compared with the ink of the same glyph run drawn by that face.

    A pixel counts as ink when its colour lies nearer the text's colour than the background's.
    Both ink masks are cut to their bounding boxes and overlaid (with shifts of up to two pixels,
    for sub-pixel placement); the result is the best intersection over union, 1 for the same
    shapes. Different faces at the same size give clearly lower figures. */
double inkOverlap (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour ink, juce::Colour background,
                   const juce::GlyphArrangement& reference);

/** The glyph run of one line of text in a font, its top at the origin. */
juce::GlyphArrangement lineOfText (const juce::Font&, const juce::String& text);

/** The glyph run of text broken into lines no wider than width, its top at the origin. */
juce::GlyphArrangement wrappedText (const juce::Font&, const juce::String& text, float width);

/** The bounding box of the ink in a region (empty when there is none). */
juce::Rectangle<int> inkBounds (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour ink,
                                juce::Colour background);

/** The bounding box of the pixels within tolerance of a colour in a region (empty when none). */
juce::Rectangle<int> boundsOfColour (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour colour, int tolerance);

} // namespace vorel::test
