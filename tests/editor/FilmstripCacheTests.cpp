/*
 * Tests for the shared cache of decoded pictures and film strips. getSharedFilmstripCache hands
 * out one shared cache for as long as some caller holds it; the static FilmstripCacheImpl calls
 * (getImage, getStripFor, loadFilmstrip, prefetch) store their results in that cache, and
 * decodesSoFar counts real decodes. Most tests take a holder first, note the count, then check
 * that repeat requests, misses, reduced strips and requests from many threads decode the expected
 * number of times. Other tests let the last holder go and check that the cache dies with it and
 * that later requests start from an empty one.
 */
#include "EditorLibrary.h"
#include "VorelProcessor.h"
#include "resources/EmbeddedResources.h"
#include "resources/Filmstrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

namespace vorel
{
namespace
{
TEST (FilmstripCache, SecondRequestSharesThePixelsAndDecodesNothing)
{
    const auto hold = getSharedFilmstripCache();
    // The counter runs across the whole process, so each test compares against its own starting
    // value rather than zero.
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    const auto first = FilmstripCacheImpl::getImage ("vorel_btn_up.png");
    const auto second = FilmstripCacheImpl::getImage ("vorel_btn_up.png");

    ASSERT_TRUE (first.isValid());
    // Equal pixel-data pointers mean the second image shares the first one's buffer instead of
    // holding a second decode.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
    EXPECT_TRUE (hold->holds ("vorel_btn_up.png"));
}

TEST (FilmstripCache, MissingNamesAreStoredAsNullAndNotSearchedAgain)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    // Each of these names misses, differing from a stored resource only by case, extension case,
    // separator or by being empty, so the lookup is exact.
    for (auto name : { "VOREL_BTN_UP.png", "vorel_btn_up.PNG", "morvane_vu_face.png", "", "vorel_btn_up_png" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (FilmstripCacheImpl::getImage (name).isNull());
        EXPECT_TRUE (hold->holds (name));
        EXPECT_TRUE (FilmstripCacheImpl::getImage (name).isNull());
    }

    // Five distinct names, each asked for twice, give five entries. The cache is empty at the
    // start because earlier tests' holders are gone, so a fresh cache was made.
    EXPECT_EQ (hold->size(), 5u);
    // A name with no resource behind it is recorded without counting a decode.
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes);
}

TEST (FilmstripCache, UndecodableResourceIsTriedOnceAndStoredAsNull)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    // A font is an embedded resource, but no picture.
    EXPECT_TRUE (FilmstripCacheImpl::getImage ("metapro_bold.otf").isNull());
    // The font is found as a resource, so one decode is tried and counted; its failure is then
    // stored under the name.
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
    EXPECT_TRUE (hold->holds ("metapro_bold.otf"));

    Filmstrip strip;
    // loadFilmstrip finds the stored null, so it returns false, leaves frameHeight at 0 and
    // decodes nothing more.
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
        // While one holder is alive, every call returns that same cache.
        EXPECT_EQ (first, second);
        watch = first;
        FilmstripCacheImpl::getImage ("dornak_screw_hex.png");
        EXPECT_EQ (first->size(), 1u);
    }
    // The weak pointer keeps nothing alive, so it expires once both shared holders leave scope.
    EXPECT_TRUE (watch.expired());

    // Without a holder a request makes a cache for itself alone; the image outlives it.
    const auto decodes = FilmstripCacheImpl::decodesSoFar();
    // With no holder, this request decodes into a cache of its own, which is then dropped; the
    // shared cache fetched afterwards is empty.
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
        // The two processors hold the cache, so this returns theirs; the weak pointer does not
        // extend its life.
        watch = getSharedFilmstripCache();

        {
            Filmstrip knobOfFirstEditor;
            EXPECT_TRUE (FilmstripCacheImpl::loadFilmstrip (knobOfFirstEditor, "vorel_knob_silver.png", 150));
        }
        EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);

        {
            Filmstrip knobOfSecondEditor;
            EXPECT_TRUE (FilmstripCacheImpl::loadFilmstrip (knobOfSecondEditor, "vorel_knob_silver.png", 150));
            // 176 is the picture's height divided by 150 frames, so the silver knob strip is 26400
            // pixels high.
            EXPECT_EQ (knobOfSecondEditor.frameHeight, 176);
        }
        EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
        EXPECT_FALSE (watch.expired());
    }
    // Both processors are gone and no Filmstrip remains, so the cache has died.
    EXPECT_TRUE (watch.expired());
}

// devicePixels is the height a frame is drawn at in device pixels; halvings is how many times the
// strip is expected to be halved.
struct StripSizeCase
{
    const char* fileName;
    int frameCount;
    float devicePixels;
    int halvings;
};

// GoogleTest calls this to name a parameter case in its output.
void PrintTo (const StripSizeCase& c, std::ostream* os)
{
    *os << c.fileName << " drawn " << c.devicePixels << " px";
}

class ReducedStrips : public testing::TestWithParam<StripSizeCase>
{
};

// A strip is halved while its frames stay at least as high as they are drawn, at most three
// times; drawn at or above the picture's size it is the picture itself.
TEST_P (ReducedStrips, AreHalvedOnlyWhileTheFramesStayAsLargeAsDrawn)
{
    const auto [fileName, frameCount, devicePixels, halvings] = GetParam();
    const auto hold = getSharedFilmstripCache();
    const auto picture = FilmstripCacheImpl::getImage (fileName);
    const auto reduced = FilmstripCacheImpl::getStripFor (fileName, frameCount, devicePixels);

    ASSERT_TRUE (reduced.image.isValid());
    EXPECT_EQ (reduced.halvings, halvings);
    // Each halving halves both sides, so one halving of the silver strip gives 88-pixel frames.
    EXPECT_EQ (reduced.image.getWidth(), picture.getWidth() >> halvings);
    EXPECT_EQ (reduced.image.getHeight(), picture.getHeight() >> halvings);
    // Integer division gives the frame height. A frame must reach the drawn height, or the
    // picture's own frame height when drawn larger than that.
    EXPECT_GE ((float) (reduced.image.getHeight() / frameCount),
               std::min (devicePixels, (float) (picture.getHeight() / frameCount)));

    if (halvings == 0)
    {
        // Without a halving the result is the decoded picture itself, sharing its buffer.
        EXPECT_EQ (reduced.image.getPixelData(), picture.getPixelData());
    }
}

// Silver frames are 176 pixels. At 74.3, 88 is still at least 74.3 but 44 is not, giving one
// halving. At 148.5, 88 is too small, giving none. At 44.0, 44 still fits, giving two; at 44.5 it
// does not, giving one. The lamp's 128-pixel frames could shrink below 16 only past the cap of
// three halvings.
INSTANTIATE_TEST_SUITE_P (Sizes, ReducedStrips,
                          testing::Values (StripSizeCase { "vorel_knob_silver.png", 150, 74.3f, 1 },  // strip knob at 100 %
                                           StripSizeCase { "vorel_knob_silver.png", 150, 148.5f, 0 }, // strip knob at 200 %
                                           StripSizeCase { "vorel_knob_silver.png", 150, 176.0f, 0 },
                                           StripSizeCase { "vorel_knob_silver.png", 150, 300.0f, 0 },
                                           StripSizeCase { "vorel_knob_silver.png", 150, 44.0f, 2 },
                                           StripSizeCase { "vorel_knob_silver.png", 150, 44.5f, 1 },
                                           StripSizeCase { "tavil_knob_white.png", 150, 44.3f, 1 }, // trim knob at 100 %
                                           StripSizeCase { "tavil_knob_white.png", 150, 88.5f, 0 }, // trim knob at 200 %
                                           StripSizeCase { "vorel_lamp_orange.png", 16, 1.0f, 3 },  // never more than 8 times
                                           StripSizeCase { "dornak_lamp_red.png", 16, 0.0f, 3 }));

// The reduction is decoded from the compressed rows, not from the picture: it must be the
// picture's premultiplied pixels averaged over each block, channel by channel, in every frame.
TEST (ReducedStrip, IsTheBlockAverageOfThePicture)
{
    // Each size is small enough that at least one halving is chosen, which the ASSERT below
    // requires.
    for (auto [name, frames, pixels] :
         { std::tuple ("vorel_lamp_orange.png", 16, 30.0f), std::tuple ("vorel_knob_silver.png", 150, 80.0f),
           std::tuple ("tavil_knob_white.png", 150, 20.0f) })
    {
        SCOPED_TRACE (name);
        const auto picture = FilmstripCacheImpl::getImage (name);
        const auto reduced = FilmstripCacheImpl::getStripFor (name, frames, pixels);
        ASSERT_GT (reduced.halvings, 0);
        // Two halvings give a factor of 4, so each result pixel covers a 4 x 4 block.
        const auto factor = 1 << reduced.halvings;
        const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData result (reduced.image, juce::Image::BitmapData::readOnly);
        int worst = 0;
        long covered = 0;

        // Only every third row is checked, to keep the test quick.
        for (int y = 0; y < result.height; y += 3)
        {
            for (int x = 0; x < result.width; ++x)
            {
                // Bytes are compared as stored in the ARGB bitmap, which holds premultiplied
                // values.
                for (int channel = 0; channel < 4; ++channel)
                {
                    int sum = 0;
                    for (int dy = 0; dy < factor; ++dy)
                        for (int dx = 0; dx < factor; ++dx)
                            sum += source.getPixelPointer (x * factor + dx, y * factor + dy)[channel];

                    // This is a rounded mean. For example, a sum of 10 over a 2 x 2 block gives
                    // (10 + 2) / 4 = 3.
                    const auto expected = (sum + factor * factor / 2) / (factor * factor);
                    worst = std::max (worst, std::abs (expected - (int) result.getPixelPointer (x, y)[channel]));
                    // Counting non-empty blocks stops a fully transparent region from passing with
                    // no real comparison.
                    covered += sum > 0 ? 1 : 0;
                }
            }
        }

        // A difference of one allows for rounding.
        EXPECT_LE (worst, 1);
        EXPECT_GT (covered, 0);
        EXPECT_EQ (reduced.image.getFormat(), juce::Image::ARGB);
    }
}

TEST (ReducedStrip, IsDecodedOnceAndSharedWithoutTheFullPicture)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    // Both 70 and 80 fit 88-pixel frames but not 44-pixel ones, so both ask for one halving and
    // share one entry.
    const auto first = FilmstripCacheImpl::getStripFor ("vorel_knob_silver.png", 150, 70.0f);
    const auto second = FilmstripCacheImpl::getStripFor ("vorel_knob_silver.png", 150, 80.0f);

    EXPECT_EQ (first.image.getPixelData(), second.image.getPixelData());
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
    // The reduced strip comes straight from the compressed data; the full picture is never stored
    // under its own name.
    EXPECT_FALSE (hold->holds ("vorel_knob_silver.png")) << "the full strip was decoded for a reduced one";
}

// What the cache cannot reduce (no picture, no PNG, frames that do not divide the strip) it
// answers as getImage does.
TEST (ReducedStrip, FallsBackToThePictureItself)
{
    const auto hold = getSharedFilmstripCache();

    EXPECT_TRUE (FilmstripCacheImpl::getStripFor ("no_such_strip.png", 150, 10.0f).image.isNull());
    EXPECT_TRUE (FilmstripCacheImpl::getStripFor ("metapro_bold.otf", 16, 10.0f).image.isNull());

    // 7 does not divide the lamp strip's height, so no frame size exists to reduce and the whole
    // picture is returned.
    const auto odd = FilmstripCacheImpl::getStripFor ("vorel_lamp_orange.png", 7, 10.0f);
    EXPECT_EQ (odd.halvings, 0);
    EXPECT_EQ (odd.image.getPixelData(), FilmstripCacheImpl::getImage ("vorel_lamp_orange.png").getPixelData());
}

// Pictures prefetched for an editor decode once, off the calling thread; a request made while one
// is decoding waits for it, and gets the same pixels as a picture decoded on request.
TEST (FilmstripCacheConcurrent, PrefetchedPicturesDecodeOnceAndRequestsWaitForThem)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();
    const juce::StringArray names { "vorel_panel_bg_wide_reva.png", "vorel_vu_bezel_real.png", "vorel_vu_face_real_on.png" };

    FilmstripCacheImpl::prefetch (names);
    // These names are already being prefetched, so the second call adds no decode.
    FilmstripCacheImpl::prefetch (names); // already under way: nothing more

    std::vector<juce::Image> seen (8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back ([&seen, &names, t] { seen[t] = FilmstripCacheImpl::getImage (names[(int) (t % 3)]); });
    for (auto& thread : threads)
        thread.join();

    // Prefetch and requests together decode each of the three names exactly once.
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 3);

    for (size_t t = 0; t < seen.size(); ++t)
    {
        ASSERT_TRUE (seen[t].isValid());
        // Thread t asked for the same name as thread t % 3, so both must share one buffer.
        EXPECT_EQ (seen[t].getPixelData(), seen[t % 3].getPixelData());
    }

    // The same pixels as the picture decoded here, on request.
    int numBytes = 0;
    // Embedded resources are looked up by identifier, with an underscore where the file name has a
    // dot.
    const auto* bytes = lookupEmbeddedResource ("vorel_panel_bg_wide_reva_png", numBytes);
    const auto direct = juce::ImageFileFormat::loadFrom (bytes, (size_t) numBytes);
    const juce::Image::BitmapData prefetched (seen[0], juce::Image::BitmapData::readOnly),
        expected (direct, juce::Image::BitmapData::readOnly);
    ASSERT_EQ (prefetched.width, expected.width);
    ASSERT_EQ (prefetched.height, expected.height);
    for (int y = 0; y < expected.height; ++y)
        ASSERT_EQ (std::memcmp (prefetched.getLinePointer (y), expected.getLinePointer (y), (size_t) expected.width * 4), 0) << y;
}

// A cache dropped while it still decodes waits for its threads; nothing outlives it.
TEST (FilmstripCacheConcurrent, CacheDroppedDuringAPrefetchWaitsForItsThreads)
{
    std::weak_ptr<FilmstripCacheImpl> watch;
    {
        const auto cache = getSharedFilmstripCache();
        watch = cache;
        // The list mixes real pictures with a missing name, and all of it is still in flight when
        // the only holder leaves scope.
        FilmstripCacheImpl::prefetch (
            { "vorel_panel_bg_wide_revh.png", "vorel_panel_bg_narrow_revh.png", "no_such_picture.png" });
    }
    // The expired pointer and the empty cache that follows show the dropped cache and its prefetch
    // left nothing behind.
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (getSharedFilmstripCache()->size(), 0u);
}

TEST (FilmstripCacheConcurrent, FirstRequestsFromManyThreadsDecodeOnce)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();
    constexpr int numThreads = 8;
    std::vector<juce::Image> results (numThreads);
    std::vector<std::thread> threads;
    // Threads spin until this flag is set, so their first requests start together and race.
    std::atomic<bool> go { false };

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back (
            [&, i]
            {
                while (! go.load())
                    std::this_thread::yield();
                // Each thread holds a handle alongside the test's own, keeping the same cache
                // alive while it asks.
                auto handle = getSharedFilmstripCache();
                results[(size_t) i] = FilmstripCacheImpl::getImage (i % 2 == 0 ? "dornak_lamp_red.png" : "dornak_lamp_green.png");
            });

    go = true;
    for (auto& t : threads)
        t.join();

    // Eight threads share two names, giving just two decodes.
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 2);
    // Threads 0 and 1 are the references; each later thread must share the buffer of the one with
    // the same parity.
    for (int i = 2; i < numThreads; ++i)
        EXPECT_EQ (results[(size_t) i].getPixelData(), results[(size_t) (i % 2)].getPixelData());
}

TEST (FilmstripCacheConcurrent, HandlesComeAndGoOnManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> distinctFailures { 0 };

    // No holder exists outside these threads, so caches are made and dropped repeatedly. Within
    // one round, two handles taken back to back must be the same object.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back (
            [&]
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

    // A null handle or two different caches in any round counts as a failure.
    EXPECT_EQ (distinctFailures.load(), 0);
}

} // namespace
} // namespace vorel
