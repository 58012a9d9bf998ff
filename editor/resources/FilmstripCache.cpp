#include "FilmstripCache.h"

#include "EmbeddedResources.h"
#include "Filmstrip.h"

#include <atomic>
#include <thread>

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

juce::Image FilmstripCacheImpl::getImage (const juce::String& fileName)
{
    return getSharedFilmstripCache()->lookUp (fileName);
}

bool FilmstripCacheImpl::loadFilmstrip (Filmstrip& filmstrip, const juce::String& fileName, int frameCount)
{
    auto strip = getImage (fileName);

    filmstrip.numFrames = frameCount < 2 ? 1 : frameCount;
    filmstrip.strip = strip;
    filmstrip.frameHeight = strip.isNull() ? 0 : strip.getHeight() / filmstrip.numFrames;
    return strip.isValid() && filmstrip.frameHeight > 0;
}

// The mutex is held across the search and the decoding, so two first requests for one name
// decode it once; a name that finds nothing is stored too and never searched again.
juce::Image FilmstripCacheImpl::lookUp (const juce::String& fileName)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (auto found = images.find (fileName); found != images.end())
        return found->second;

    juce::Image result;

    for (int i = 0; i < numEmbeddedResources; ++i)
    {
        const auto* name = embeddedResourceOriginalFileName (embeddedResourceIdentifiers[i]);

        if (name == nullptr || fileName != juce::String (juce::CharPointer_UTF8 (name)))
            continue;

        int numBytes = 0;
        if (const auto* data = lookupEmbeddedResource (embeddedResourceIdentifiers[i], numBytes))
            result = decode (data, numBytes);
        break;
    }

    images.emplace (fileName, result);
    return result;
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

int FilmstripCacheImpl::decodesSoFar() noexcept
{
    return decodeCount.load();
}

} // namespace vorel
