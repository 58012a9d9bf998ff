#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorel
{

struct Filmstrip;

/** The process-wide image cache: each embedded picture is decoded once, at its first request,
    and the same image is shared by every widget of every instance in the process. It lives while
    anybody holds a handle on it (each processor holds one for its whole life). */
class FilmstripCacheImpl
{
public:
    FilmstripCacheImpl() = default;

    /** Waits for any decoding started by prefetch. */
    ~FilmstripCacheImpl();

    /** The decoded picture of the embedded file with this name, sharing pixels with the cache;
        a null image when no entry has that name or it does not decode. Names are exact and
        case-sensitive. */
    static juce::Image getImage (const juce::String& fileName);

    /** Fills strip, numFrames and frameHeight of a film strip of frameCount frames stacked top
        to bottom (a count below 2 means one frame). True when it holds a usable strip. A record
        that may draw from a reduced strip (Filmstrip::mayReduce) only reads the picture's size
        here: its pixels are decoded at its first draw, at the size drawn (getStripFor). */
    static bool loadFilmstrip (Filmstrip&, const juce::String& fileName, int frameCount);

    /** A strip decoded for frames drawn devicePixels high: the largest halving of the picture
        (by 2, 4 or 8, box-averaged) whose frames are still at least that high, or the picture
        itself (getImage) when no halving is. Each reduction is decoded once, straight from the
        compressed rows, so the full picture is never held for it. */
    struct ReducedStrip
    {
        juce::Image image;
        int halvings = 0; // frames are 2^halvings times smaller than the picture's
    };
    static ReducedStrip getStripFor (const juce::String& fileName, int frameCount, float devicePixels);

    /** One frame of a strip, decoded for drawing devicePixels high: halved as getStripFor would
        (pass a huge size for the picture's own pixels), but only that frame is decoded when the
        strip was written frame by frame (FramedPngReader), so a first editor decodes only the
        frames its knobs and lamps show. Null for a missing picture or an index outside the
        strip. */
    static ReducedStrip getFrameFor (const juce::String& fileName, int frameCount, int frameIndex, float devicePixels);

    /** A picture made from others (a composition, a resampled copy), made by `make` at the first
        request for its key and shared after that like a decoded one; a null result is stored too.
        Keys must not be file names. `make` runs without the cache's lock, so it may ask the cache
        for the pictures it needs. */
    static juce::Image getMade (const juce::String& key, const std::function<juce::Image()>& make);

    /** Starts decoding these pictures at once, each on a thread of its own, so that they are
        ready (or nearly) when the editor first asks for them with getImage, which then waits for
        the one it asks for instead of decoding it again. Names stored already, or being decoded,
        are skipped. For whole pictures only (getImage), never strips: the editor calls it before
        it builds its components, with the pictures its first paint shows. */
    static void prefetch (const juce::StringArray& fileNames);

    /** Names stored so far, decoded or not (a name that found nothing is stored as null). */
    size_t size() const;
    bool holds (const juce::String& fileName) const;

    /** The names stored so far that begin with this text, in the map's order. */
    juce::StringArray namesStartingWith (const juce::String& prefix) const;

    /** Pictures decoded in this process so far, by any cache. */
    static int decodesSoFar() noexcept;

private:
    juce::Image lookUp (const juce::String& fileName);
    juce::Image lookUpLocked (const juce::String& fileName);
    ReducedStrip lookUpStrip (const juce::String& fileName, int frameCount, float devicePixels);
    ReducedStrip lookUpStripLocked (const juce::String& fileName, int frameCount, float devicePixels);
    ReducedStrip lookUpFrame (const juce::String& fileName, int frameCount, int frameIndex, float devicePixels);

    void startDecoding (const juce::StringArray& fileNames);

    mutable std::mutex mutex;
    std::map<juce::String, juce::Image> images;
    std::map<juce::String, std::shared_future<void>> pending; // being decoded by a prefetch thread

    // Joined by the destructor, before the map they fill goes; they hold no handle on the cache,
    // so the last handle is never dropped on one of them.
    std::vector<std::thread> workers;

    JUCE_DECLARE_NON_COPYABLE (FilmstripCacheImpl)
};

/** A handle on the current cache, made when none is alive. Never empty. */
std::shared_ptr<FilmstripCacheImpl> getSharedFilmstripCache();

} // namespace vorel
