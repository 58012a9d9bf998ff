#include "EditorLibrary.h"
#include "VorelProcessor.h"
#include "resources/Filmstrip.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorel
{
namespace
{
TEST (FilmstripCache, SecondRequestSharesThePixelsAndDecodesNothing)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    const auto first = FilmstripCacheImpl::getImage ("vorel_btn_up.png");
    const auto second = FilmstripCacheImpl::getImage ("vorel_btn_up.png");

    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
    EXPECT_TRUE (hold->holds ("vorel_btn_up.png"));
}

TEST (FilmstripCache, MissingNamesAreStoredAsNullAndNotSearchedAgain)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    for (auto name : { "VOREL_BTN_UP.png", "vorel_btn_up.PNG", "morvane_vu_face.png", "", "vorel_btn_up_png" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (FilmstripCacheImpl::getImage (name).isNull());
        EXPECT_TRUE (hold->holds (name));
        EXPECT_TRUE (FilmstripCacheImpl::getImage (name).isNull());
    }

    EXPECT_EQ (hold->size(), 5u);
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes);
}

TEST (FilmstripCache, UndecodableResourceIsTriedOnceAndStoredAsNull)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    // A font is an embedded resource, but no picture.
    EXPECT_TRUE (FilmstripCacheImpl::getImage ("metapro_bold.otf").isNull());
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
    EXPECT_TRUE (hold->holds ("metapro_bold.otf"));

    Filmstrip strip;
    EXPECT_FALSE (FilmstripCacheImpl::loadFilmstrip (strip, "metapro_bold.otf", 16));
    EXPECT_EQ (strip.frameHeight, 0);
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
}

TEST (FilmstripCache, DiesWithItsLastHolderAndIsMadeAfreshLater)
{
    std::weak_ptr<FilmstripCacheImpl> watch;
    {
        auto first = getSharedFilmstripCache();
        auto second = getSharedFilmstripCache();
        EXPECT_EQ (first, second);
        watch = first;
        FilmstripCacheImpl::getImage ("dornak_screw_hex.png");
        EXPECT_EQ (first->size(), 1u);
    }
    EXPECT_TRUE (watch.expired());

    // Without a holder a request makes a cache for itself alone; the image outlives it.
    const auto decodes = FilmstripCacheImpl::decodesSoFar();
    const auto screw = FilmstripCacheImpl::getImage ("dornak_screw_hex.png");
    EXPECT_TRUE (screw.isValid());
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
    EXPECT_EQ (getSharedFilmstripCache()->size(), 0u);
}

// Processors hold the cache for their whole life, so a widget of a second editor finds what the
// first decoded; when every processor and widget has gone the cache goes too.
TEST (FilmstripCache, DecodesOnceAcrossTwoProcessorInstances)
{
    registerEditorLibrary();
    std::weak_ptr<FilmstripCacheImpl> watch;
    const auto decodes = FilmstripCacheImpl::decodesSoFar();
    {
        VorelProcessor first, second;
        watch = getSharedFilmstripCache();

        {
            Filmstrip knobOfFirstEditor;
            EXPECT_TRUE (FilmstripCacheImpl::loadFilmstrip (knobOfFirstEditor, "vorel_knob_silver.png", 150));
        }
        EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);

        {
            Filmstrip knobOfSecondEditor;
            EXPECT_TRUE (FilmstripCacheImpl::loadFilmstrip (knobOfSecondEditor, "vorel_knob_silver.png", 150));
            EXPECT_EQ (knobOfSecondEditor.frameHeight, 176);
        }
        EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
        EXPECT_FALSE (watch.expired());
    }
    EXPECT_TRUE (watch.expired());
}

TEST (FilmstripCacheConcurrent, FirstRequestsFromManyThreadsDecodeOnce)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();
    constexpr int numThreads = 8;
    std::vector<juce::Image> results (numThreads);
    std::vector<std::thread> threads;
    std::atomic<bool> go { false };

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i]
        {
            while (! go.load())
                std::this_thread::yield();
            auto handle = getSharedFilmstripCache();
            results[(size_t) i] = FilmstripCacheImpl::getImage (i % 2 == 0 ? "dornak_lamp_red.png" : "dornak_lamp_green.png");
        });

    go = true;
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 2);
    for (int i = 2; i < numThreads; ++i)
        EXPECT_EQ (results[(size_t) i].getPixelData(), results[(size_t) (i % 2)].getPixelData());
}

TEST (FilmstripCacheConcurrent, HandlesComeAndGoOnManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> distinctFailures { 0 };

    for (int t = 0; t < 6; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                auto a = getSharedFilmstripCache();
                auto b = getSharedFilmstripCache();
                if (a == nullptr || a != b)
                    ++distinctFailures;
            }
        });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (distinctFailures.load(), 0);
}

} // namespace
} // namespace vorel
