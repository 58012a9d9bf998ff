#include "FilmstripCache.h"

#include <juce_core/juce_core.h>

#include <thread>

namespace vorel
{

size_t FilmstripCacheImpl::size() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return images.size();
}

namespace
{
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

} // namespace vorel
