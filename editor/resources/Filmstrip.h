#pragma once

#include "FilmstripCache.h"

namespace vorel
{

/** A vertical strip of equal frames (knob positions, lamp brightness steps), owned by value by
    its widget, which draws one frame of it chosen by a value from 0 to 1. The record keeps a
    handle on the image cache, so pictures stay decoded while the widget lives. Set it up, then
    fill it with FilmstripCacheImpl::loadFilmstrip before the first draw. */
struct Filmstrip
{
    juce::Image strip;
    int numFrames = 1;
    int frameHeight = 0;
    std::shared_ptr<FilmstripCacheImpl> cache = getSharedFilmstripCache();
    juce::Image cachedFrame; // standalone copy of the frame drawn last
    int cachedIndex = -1;

    /** Set before loading by owners that draw one frame at a time (knobs, lamps): loading then
        only reads the picture's size, and each frame is decoded when it is first drawn
        (FilmstripCacheImpl::getFrameFor), so `strip` stays null and `cachedFrame` is the
        cache's frame. frameHeight stays the picture's. */
    bool framesOnDemand = false;

    /** Set as well by owners whose frames are drawn much smaller than the picture's (the knobs):
        frames are then decoded halved as often as the size drawn allows, and again sharper when
        drawn larger. */
    bool mayReduce = false;
    juce::String fileName; // the picture an on-demand record decodes from; empty otherwise
    int stripHalvings = 0; // how often the frames drawn are halved; -1 before the first one

    /** Whether draw has something to draw: a strip, or a picture to decode one from. */
    bool isUsable() const noexcept { return frameHeight > 0 && (strip.isValid() || fileName.isNotEmpty()); }

    /** Draws the frame for value (clamped to 0..1) into the square of side
        min (width, height) x scale centred on the area, at high resampling quality (which stays
        set in the caller's context). Draws nothing without a usable strip. */
    void draw (juce::Graphics&, juce::Rectangle<float> area, float value, float scale);

    /** Draws one frame by index, stretched into the area snapped outwards to whole units. */
    void drawFrame (juce::Graphics&, juce::Rectangle<float> area, int index, float opacity);

private:
    void fetchFrame (int index, float devicePixels);
};

} // namespace vorel
