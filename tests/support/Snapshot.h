#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel::test
{

/** Paints a component (and its children) into an image at a scale, without any display. */
juce::Image snapshot (juce::Component&, float scale = 1.0f);

/** Writes an image as PNG into the build's snapshot folder (VOREL_SNAPSHOT_DIR, or the folder
    the build names), so people can look at what a test drew. Returns the file. */
juce::File writeSnapshot (const juce::Image&, const juce::String& name);

/** The average colour of a region (premultiplied channels averaged, then unpremultiplied). */
juce::Colour averageColour (const juce::Image&, juce::Rectangle<int> region);

/** Whether two colours differ by at most `tolerance` in every channel, alpha included. */
bool closeTo (juce::Colour a, juce::Colour b, int tolerance);

} // namespace vorel::test
