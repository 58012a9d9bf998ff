#pragma once

namespace vorel
{

/** How the compressor runs two channels. The values are the `stereoMode` choice's indices, which
    sessions and presets store: never renumber them. */
enum class StereoMode
{
    linked = 0,   // one detector for both channels, set A for both
    dualMono = 1, // each channel its own detector and set
    midSide = 2   // as dual mono, on mid and side
};

/** Whether each channel runs its own detector and channel set (B for the second). */
constexpr bool usesBothSets (StereoMode mode) noexcept
{
    return mode != StereoMode::linked;
}

} // namespace vorel
