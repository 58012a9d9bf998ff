/*
 * Drives OversamplingSwitch directly, calling control for each request and nextGain once per
 * sample with a 1/239 step. A new target during the fade-out replaces the pending index. Once
 * faded out, control commits that index and fades in. A request during the fade-in leaves the
 * pending index where it was, and a new fade-out starts only from idle.
 */
#include "OversamplingSwitch.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{

TEST (OversamplingSwitch, ARetargetDuringTheFadeOutWins)
{
    OversamplingSwitch s;
    s.reset (0, 0);
    const auto step = 1.0f / 239.0f;
    s.control (1, 0, 64, step);
    EXPECT_EQ (s.state, OversamplingSwitch::fadingOut);
    s.control (3, 0, 64, step); // still fading out: retarget
    EXPECT_EQ (s.pendingIndex, 3);

    // 300 steps outlast the 239 that a full fade needs.
    for (int i = 0; i < 300; ++i)
        s.nextGain (1.0f / 239.0f);

    EXPECT_TRUE (s.fadedOut);
    EXPECT_TRUE (s.control (2, 0, 64, step)); // commits the pending 3, then waits for the fade-in
    EXPECT_EQ (s.currentIndex, 3);
    EXPECT_EQ (s.state, OversamplingSwitch::fadingIn);
    s.control (2, 0, 64, step);
    EXPECT_EQ (s.pendingIndex, 3);

    for (int i = 0; i < 300; ++i)
        s.nextGain (1.0f / 239.0f);

    EXPECT_EQ (s.state, OversamplingSwitch::idle);
    s.control (2, 0, 64, step);
    EXPECT_EQ (s.state, OversamplingSwitch::fadingOut);
    EXPECT_EQ (s.pendingIndex, 2);
    EXPECT_EQ (OversamplingSwitch::fadeLength (48000.0), 239);
    EXPECT_EQ (OversamplingSwitch::fadeLength (44100.0), 220);
}

} // namespace
} // namespace vorel
