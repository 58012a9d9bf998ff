#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>

namespace vorel
{

/** The process-wide image cache: each embedded picture is decoded once and the same image is
    shared by every widget of every instance in the process. It lives while anybody holds it. */
class FilmstripCacheImpl
{
public:
    FilmstripCacheImpl() = default;

    /** Number of names stored so far, decoded or not. */
    size_t size() const;

private:
    friend std::shared_ptr<FilmstripCacheImpl> getSharedFilmstripCache();

    mutable std::mutex mutex;
    std::map<juce::String, juce::Image> images;
};

/** A handle on the current cache, made when none is alive. Never empty. */
std::shared_ptr<FilmstripCacheImpl> getSharedFilmstripCache();

} // namespace vorel
