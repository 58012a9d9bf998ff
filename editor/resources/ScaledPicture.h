#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorel
{

/** A picture resampled once for one placement on the device's pixels, then drawn as a plain copy.

    render() lays down what the framework's software renderer draws for
    `drawImageTransformed (source, transform)` at high resampling quality into a context whose
    origin is device pixel (0, 0) and whose clip is the rectangle clipLimits: the same spans,
    sample positions, four-pixel averages, edge rules and edge coverage, kept premultiplied by
    that coverage. Copied onto a background at `origin`, it gives that draw's pixels bit for bit.
    Rendering costs about two thirds of the renderer's scaled draw (which steps through a general
    per-pixel path), and each paint after that is a copy, about a fifth of that draw. */
class ScaledPicture
{
public:
    /** Empty unless the source is an ARGB picture and the transform a finite, non-singular scale
        and translation (no rotation or shear), and unless it reaches into clipLimits. */
    static ScaledPicture render (const juce::Image& source, const juce::AffineTransform& transform,
                                 juce::Rectangle<int> clipLimits);

    /** True when this was rendered from this very picture (same pixels) with this transform and
        these clip limits. */
    bool isFor (const juce::Image& source, const juce::AffineTransform& transform, juce::Rectangle<int> clipLimits) const;

    bool isValid() const noexcept { return image.isValid(); }

    /** Copies the pixels at `origin` of a context whose user space is the device's pixels. */
    void drawUnscaled (juce::Graphics&) const;

    juce::Image image;       // ARGB, premultiplied; transparent where the picture does not reach
    juce::Point<int> origin; // device pixel of the image's top-left corner
    juce::Image source;      // what it was rendered from, so a change of picture is seen
    juce::AffineTransform transform;
    juce::Rectangle<int> clipLimits;
};

} // namespace vorel
