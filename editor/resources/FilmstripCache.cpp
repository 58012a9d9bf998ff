#include "FilmstripCache.h"

#include "BlockAverager.h"
#include "EmbeddedResources.h"
#include "Filmstrip.h"
#include "FramedPngReader.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <thread>
#include <vector>

namespace vorel
{

namespace
{
std::atomic<int> decodeCount { 0 };

// The registry: a weak reference, so the cache dies with its last holder, and a spin lock held
// only while that reference is read or replaced, never while images decode.
struct SharedRegistry
{
    std::weak_ptr<FilmstripCacheImpl> cache;
    juce::Atomic<int> lock { 0 };
};

SharedRegistry& registry()
{
    static SharedRegistry instance;
    return instance;
}

void enter (juce::Atomic<int>& lock)
{
    if (lock.compareAndSetBool (1, 0))
        return;

    for (int attempt = 0; attempt < 20; ++attempt)
        if (lock.compareAndSetBool (1, 0))
            return;

    for (;;)
    {
        std::this_thread::yield();

        if (lock.compareAndSetBool (1, 0))
            return;
    }
}

// The bytes are read where they lie; JUCE asks each registered format in turn.
juce::Image decode (const char* data, int numBytes)
{
    if (data == nullptr || numBytes < 5)
        return {};

    ++decodeCount;
    juce::MemoryInputStream stream (data, (size_t) numBytes, false);
    return juce::ImageFileFormat::loadFrom (stream);
}

struct Resource
{
    const char* data = nullptr;
    int numBytes = 0;
};

// The first entry whose file name is this one, exactly; the search stops there whether or not it
// has bytes.
Resource findResource (const juce::String& fileName)
{
    for (int i = 0; i < numEmbeddedResources; ++i)
    {
        const auto* name = embeddedResourceOriginalFileName (embeddedResourceIdentifiers[i]);

        if (name == nullptr || fileName != juce::String (juce::CharPointer_UTF8 (name)))
            continue;

        Resource resource;
        resource.data = lookupEmbeddedResource (embeddedResourceIdentifiers[i], resource.numBytes);
        return resource;
    }

    return {};
}

constexpr unsigned char pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

/** Width and height from a PNG's header chunk, without decoding anything; false for bytes that
    are no PNG. */
bool readPngSize (const Resource& resource, int& width, int& height)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (resource.data);

    if (bytes == nullptr || resource.numBytes < 24 || std::memcmp (bytes, pngSignature, 8) != 0
        || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return false;

    const auto bigEndian = [] (const unsigned char* b)
    { return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3]; };
    const auto w = bigEndian (bytes + 16), h = bigEndian (bytes + 20);

    if (w == 0 || h == 0 || w > 1u << 16 || h > 1u << 20)
        return false;

    width = (int) w;
    height = (int) h;
    return true;
}

/** How many times a strip may be halved so that its frames stay at least devicePixels high:
    at most three, and only while the halving divides the frame exactly, so blocks never straddle
    two frames. */
int halvingsFor (int width, int frameHeight, float devicePixels)
{
    int halvings = 0;

    while (halvings < 3)
    {
        const auto factor = 1 << (halvings + 1);

        if (width % factor != 0 || frameHeight % factor != 0 || (float) (frameHeight / factor) < devicePixels)
            break;

        ++halvings;
    }

    return halvings;
}

struct PngSource
{
    const unsigned char* data;
    size_t size, position;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));

    if (length > source->size - source->position)
        png_error (png, "truncated");

    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

void ignoreWarning (png_structp, png_const_charp) {}
void failOnError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

/** Reads every row as 8-bit BGRA and hands it to the sink. Only plain values live in this frame,
    because an error leaves it by longjmp. */
template <typename Sink>
bool readRows (png_structp png, png_infop info, PngSource& source, int expectedWidth, int expectedHeight, Sink& sink)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_set_read_fn (png, &source, readFromMemory);
#ifdef PNG_IGNORE_ADLER32
    png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON); // our own bytes, compiled in
#endif
    png_read_info (png, info);

    if (png_get_interlace_type (png, info) != PNG_INTERLACE_NONE || (int) png_get_image_width (png, info) != expectedWidth
        || (int) png_get_image_height (png, info) != expectedHeight)
        return false;

    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr (png); // bytes B G R A: a PixelARGB in memory
    png_read_update_info (png, info);

    if (png_get_rowbytes (png, info) != (size_t) expectedWidth * 4)
        return false;

    for (int y = 0; y < expectedHeight; ++y)
    {
        png_read_row (png, sink.row(), nullptr);
        sink.rowDone (y);
    }

    return true;
}

/** Takes rows of 8-bit B G R A straight into an image's own rows and premultiplies each as the
    framework's loader does. */
class PremultipliedRows
{
public:
    explicit PremultipliedRows (juce::Image& target) : bitmap (target, juce::Image::BitmapData::writeOnly) {}

    unsigned char* row() { return bitmap.getLinePointer (next); }

    void rowDone (int y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y));

        for (int x = 0; x < bitmap.width; ++x)
            if (pixel[x].getAlpha() != 0xff)
                pixel[x].premultiply();

        next = y + 1;
    }

private:
    juce::Image::BitmapData bitmap;
    int next = 0;
};

// Ours are all 8-bit RGBA, not interlaced: those are read straight into the picture's rows, with
// the zlib checksum unchecked (they are compiled in). The framework's loader reads into rows of
// its own, converts every pixel and checks the checksum; for the panel that was two fifths of its
// decoding. Anything else goes to the framework's loader, as do bytes this reader refuses.
juce::Image decodeWhole (const Resource& resource)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (resource.data);
    int width = 0, height = 0;

    if (readPngSize (resource, width, height) && bytes[24] == 8 && bytes[25] == 6 && bytes[28] == 0)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        auto ok = false;
        {
            PremultipliedRows sink (image);
            PngSource source { bytes, (size_t) resource.numBytes, 0 };
            auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, failOnError, ignoreWarning);
            auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
            ok = info != nullptr && readRows (png, info, source, width, height, sink);
            png_destroy_read_struct (&png, &info, nullptr);
        }

        if (ok)
        {
            ++decodeCount;
            image.getProperties()->set ("originalImageHadAlpha", true);
            return image;
        }
    }

    return decode (resource.data, resource.numBytes);
}

juce::Image decodeReduced (const Resource& resource, int width, int height, int halvings)
{
    const auto factor = 1 << halvings;
    juce::Image reduced (juce::Image::ARGB, width / factor, height / factor, false);
    BlockAverager sink (reduced, width, halvings);
    PngSource source { reinterpret_cast<const unsigned char*> (resource.data), (size_t) resource.numBytes, 0 };

    ++decodeCount;
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, failOnError, ignoreWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    const auto ok = info != nullptr && readRows (png, info, source, width, height, sink);
    png_destroy_read_struct (&png, &info, nullptr);

    if (ok)
        reduced.getProperties()->set ("originalImageHadAlpha", true);

    return ok ? reduced : juce::Image();
}
} // namespace

std::shared_ptr<FilmstripCacheImpl> getSharedFilmstripCache()
{
    auto& shared = registry();
    enter (shared.lock);

    auto result = shared.cache.lock();

    if (result == nullptr)
    {
        result = std::make_shared<FilmstripCacheImpl>();
        shared.cache = result;
    }

    shared.lock.set (0);
    return result;
}

FilmstripCacheImpl::~FilmstripCacheImpl()
{
    for (auto& worker : workers)
        worker.join();
}

juce::Image FilmstripCacheImpl::getImage (const juce::String& fileName)
{
    return getSharedFilmstripCache()->lookUp (fileName);
}

void FilmstripCacheImpl::prefetch (const juce::StringArray& fileNames)
{
    getSharedFilmstripCache()->startDecoding (fileNames);
}

void FilmstripCacheImpl::startDecoding (const juce::StringArray& fileNames)
{
    const std::lock_guard<std::mutex> lock (mutex);

    for (const auto& fileName : fileNames)
    {
        if (images.count (fileName) > 0 || pending.count (fileName) > 0)
            continue;

        auto done = std::make_shared<std::promise<void>>();
        pending.emplace (fileName, done->get_future().share());

        // Decoded without the lock, so the message thread goes on building the editor meanwhile;
        // stored under it, and only then announced.
        workers.emplace_back (
            [this, fileName, done]
            {
                auto image = decodeWhole (findResource (fileName));
                {
                    const std::lock_guard<std::mutex> stored (mutex);
                    images.emplace (fileName, std::move (image));
                    pending.erase (fileName);
                }
                done->set_value();
            });
    }
}

bool FilmstripCacheImpl::loadFilmstrip (Filmstrip& filmstrip, const juce::String& fileName, int frameCount)
{
    filmstrip.numFrames = frameCount < 2 ? 1 : frameCount;
    filmstrip.cachedFrame = {};
    filmstrip.cachedIndex = -1;

    if (filmstrip.framesOnDemand || filmstrip.mayReduce)
    {
        int width = 0, height = 0;
        const auto known = readPngSize (findResource (fileName), width, height);

        filmstrip.strip = {};
        filmstrip.stripHalvings = -1;
        filmstrip.fileName = known ? fileName : juce::String();
        filmstrip.frameHeight = known ? height / filmstrip.numFrames : 0;
        return filmstrip.frameHeight > 0;
    }

    auto strip = getImage (fileName);
    filmstrip.fileName = {};
    filmstrip.stripHalvings = 0;
    filmstrip.strip = strip;
    filmstrip.frameHeight = strip.isNull() ? 0 : strip.getHeight() / filmstrip.numFrames;
    return strip.isValid() && filmstrip.frameHeight > 0;
}

// The mutex is held across the search and the decoding (but for prefetched pictures, above), so
// two first requests for one name decode it once; a name that finds nothing is stored too and
// never searched again.
juce::Image FilmstripCacheImpl::lookUp (const juce::String& fileName)
{
    std::unique_lock<std::mutex> lock (mutex);

    // A picture being prefetched is waited for, not decoded a second time.
    if (auto found = pending.find (fileName); found != pending.end())
    {
        const auto ready = found->second;
        lock.unlock();
        ready.wait();
        lock.lock();
    }

    return lookUpLocked (fileName);
}

juce::Image FilmstripCacheImpl::lookUpLocked (const juce::String& fileName)
{
    if (auto found = images.find (fileName); found != images.end())
        return found->second;

    const auto result = decodeWhole (findResource (fileName));
    images.emplace (fileName, result);
    return result;
}

juce::Image FilmstripCacheImpl::getMade (const juce::String& key, const std::function<juce::Image()>& make)
{
    const auto cache = getSharedFilmstripCache();
    {
        const std::lock_guard<std::mutex> lock (cache->mutex);
        if (auto found = cache->images.find (key); found != cache->images.end())
            return found->second;
    }

    auto made = make ? make() : juce::Image();

    // Another thread that made it meanwhile wins: every holder sees the same pixels.
    const std::lock_guard<std::mutex> lock (cache->mutex);
    return cache->images.emplace (key, std::move (made)).first->second;
}

FilmstripCacheImpl::ReducedStrip FilmstripCacheImpl::getStripFor (const juce::String& fileName, int frameCount,
                                                                  float devicePixels)
{
    return getSharedFilmstripCache()->lookUpStrip (fileName, frameCount, devicePixels);
}

// A reduction is stored under the picture's name with its factor ("name@4"), so it is decoded
// once like any picture; a reduction that fails is stored as null and drawn from the picture.
FilmstripCacheImpl::ReducedStrip FilmstripCacheImpl::lookUpStrip (const juce::String& fileName, int frameCount,
                                                                  float devicePixels)
{
    const std::lock_guard<std::mutex> lock (mutex);
    return lookUpStripLocked (fileName, frameCount, devicePixels);
}

FilmstripCacheImpl::ReducedStrip FilmstripCacheImpl::lookUpStripLocked (const juce::String& fileName, int frameCount,
                                                                        float devicePixels)
{
    const auto resource = findResource (fileName);
    const auto numFrames = juce::jmax (1, frameCount);
    int width = 0, height = 0;

    if (! readPngSize (resource, width, height) || height % numFrames != 0)
        return { lookUpLocked (fileName), 0 };

    const auto halvings = halvingsFor (width, height / numFrames, devicePixels);

    if (halvings == 0)
        return { lookUpLocked (fileName), 0 };

    const auto key = fileName + "@" + juce::String (1 << halvings);
    auto found = images.find (key);

    if (found == images.end())
        found = images.emplace (key, decodeReduced (resource, width, height, halvings)).first;

    if (found->second.isNull())
        return { lookUpLocked (fileName), 0 };

    return { found->second, halvings };
}

FilmstripCacheImpl::ReducedStrip FilmstripCacheImpl::getFrameFor (const juce::String& fileName, int frameCount, int frameIndex,
                                                                  float devicePixels)
{
    return getSharedFilmstripCache()->lookUpFrame (fileName, frameCount, frameIndex, devicePixels);
}

// A frame is stored under the picture's name, its reduction and its index ("name@2#74", or
// "name#74" at the picture's size), so each is decoded once. A strip written without a frame
// index still works: its frame is cut out of the whole (reduced) strip, decoded once as above.
FilmstripCacheImpl::ReducedStrip FilmstripCacheImpl::lookUpFrame (const juce::String& fileName, int frameCount, int frameIndex,
                                                                  float devicePixels)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto resource = findResource (fileName);
    const auto numFrames = juce::jmax (1, frameCount);
    int width = 0, height = 0;

    if (! readPngSize (resource, width, height) || height % numFrames != 0 || frameIndex < 0 || frameIndex >= numFrames)
        return {};

    const auto frameHeight = height / numFrames;
    const auto halvings = halvingsFor (width, frameHeight, devicePixels);
    const auto key =
        fileName + (halvings > 0 ? "@" + juce::String (1 << halvings) : juce::String()) + "#" + juce::String (frameIndex);

    if (auto found = images.find (key); found != images.end())
        return { found->second, halvings };

    auto frame = decodeFramedPngFrame (resource.data, (size_t) resource.numBytes, numFrames, frameIndex, halvings);
    auto frameHalvings = halvings;

    if (frame.isValid())
    {
        ++decodeCount;
    }
    else
    {
        const auto strip = lookUpStripLocked (fileName, numFrames, devicePixels);
        const auto rows = frameHeight >> strip.halvings;
        frameHalvings = strip.halvings;

        if (strip.image.isValid())
            frame = strip.image.getClippedImage ({ 0, frameIndex * rows, strip.image.getWidth(), rows }).createCopy();
    }

    images.emplace (key, frame);
    return { frame, frameHalvings };
}

size_t FilmstripCacheImpl::size() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return images.size();
}

bool FilmstripCacheImpl::holds (const juce::String& fileName) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return images.count (fileName) > 0;
}

juce::StringArray FilmstripCacheImpl::namesStartingWith (const juce::String& prefix) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    juce::StringArray names;

    for (const auto& [name, image] : images)
        if (name.startsWith (prefix))
            names.add (name);

    return names;
}

int FilmstripCacheImpl::decodesSoFar() noexcept
{
    return decodeCount.load();
}

} // namespace vorel
