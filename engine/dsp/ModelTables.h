#pragma once

#include <array>
#include <cstddef>

namespace vorel
{

// The compressor's character in numbers. Every table is a compile-time constant: nothing is
// computed, allocated or locked when the audio thread or the editor first reads one.

inline constexpr int numRatios = 5;    // "4", "8", "12", "20", "All" (Rev AE: "2", "4", "8", "20", "All")
inline constexpr int numRevisions = 5; // "Rev A", "Rev AE", "LN", "Rev F", "Rev H"

/** One static curve. The threshold is measured on the detector scale, which sits 9 dB above the
    sample's dBFS level, so a threshold of -9 compresses from -18 dBFS. */
struct StaticCurve
{
    double thresholdDb;
    double kneeDb; // full width of the quadratic knee; 0 is a hard knee
    double ratio;
};

// [revision][ratio]. The ratio a user reads on the bank is the ratio above the knee (Rev AE's bank
// reads "2", "4", "8", "20", "ALL", the others' "4", "8", "12", "20", "ALL"); a higher ratio
// sits at a slightly higher threshold, as on a fixed-threshold compressor driven by its input, yet
// still squeezes a loud signal harder. "All" is the extreme setting: a very high ratio with a lower
// threshold and the widest knee of the revision. Rev A is soft and early; Rev AE firmer-kneed and
// reaching down to a gentle 2:1;
// LN the cleanest and latest-starting; Rev F hard and aggressive (its 20 is a true hard knee);
// Rev H the balanced modern default.
inline constexpr std::array<std::array<StaticCurve, numRatios>, numRevisions> staticCurveTable { {
    { { { -9.0, 10.0, 4.0 }, { -8.0, 8.0, 8.0 }, { -7.5, 7.0, 12.0 }, { -7.0, 6.0, 20.0 }, { -11.0, 14.0, 50.0 } } },
    { { { -8.0, 8.0, 2.0 }, { -7.0, 7.0, 4.0 }, { -6.5, 6.0, 8.0 }, { -6.0, 5.0, 20.0 }, { -10.0, 12.0, 60.0 } } },
    { { { -7.0, 6.0, 4.0 }, { -6.0, 5.0, 8.0 }, { -5.5, 4.0, 12.0 }, { -5.0, 3.0, 20.0 }, { -8.0, 10.0, 80.0 } } },
    { { { -10.0, 4.0, 4.0 }, { -9.0, 3.0, 8.0 }, { -8.5, 1.5, 12.0 }, { -8.0, 0.0, 20.0 }, { -13.0, 8.0, 100.0 } } },
    { { { -8.5, 7.0, 4.0 }, { -7.5, 6.0, 8.0 }, { -7.0, 5.0, 12.0 }, { -6.5, 4.0, 20.0 }, { -10.5, 9.0, 70.0 } } },
} };

// Knob positions shared by every time map: the ends and the middle of the travel, where the
// knob rests by default.
inline constexpr std::array<double, 3> timeMapBreakpointValues { 0.0, 0.5, 1.0 };

// Attack in ms, "SLOW" at the left end to "FAST" at the right: 35 ms lets every transient through,
// 2 ms at rest catches the body of a drum, 50 us grabs almost everything.
inline constexpr std::array<double, 3> attackTimeTable { 35.0, 2.0, 0.05 };

// Release of the fast follower in ms: it carries the quick recovery between hits.
inline constexpr std::array<double, 3> releaseTime1Table { 900.0, 180.0, 30.0 };

// Release of the slow follower in ms: it holds the body of dense material, so sustained
// compression lets go more slowly than an isolated peak.
inline constexpr std::array<double, 3> releaseTime2Table { 3000.0, 900.0, 250.0 };

// Weight of the fast follower: the slow knob leans on the slow follower for a smooth, long tail,
// the fast knob is nearly all fast follower for an audible pump.
inline constexpr std::array<double, 3> releaseBlendTable { 0.55, 0.7, 0.85 };

// Drive at saturation 0, per revision: the colour a revision has even with the DRIVE knob down
// (LN the cleanest, Rev A the most coloured).
inline constexpr std::array<double, numRevisions> revisionDriveFloor { 0.18, 0.14, 0.04, 0.10, 0.08 };

// Share of the remaining drive range the DRIVE knob reaches at full turn; below 1 for the
// revisions that should stay usable fully driven.
inline constexpr std::array<double, numRevisions> revisionDriveScale { 0.95, 0.9, 0.8, 1.0, 0.85 };

// Saturator bias (0..1): the even-harmonic asymmetry of each revision, strongest in Rev A.
inline constexpr std::array<double, numRevisions> revisionBias { 0.30, 0.22, 0.08, 0.18, 0.12 };

//==============================================================================
namespace detail
{
constexpr bool isIncreasing (const std::array<double, 3>& v)
{
    return v[0] < v[1] && v[1] < v[2];
}
constexpr bool isPositive (const std::array<double, 3>& v)
{
    return v[0] > 0.0 && v[1] > 0.0 && v[2] > 0.0;
}

constexpr bool curvesAreSensible()
{
    for (const auto& revision : staticCurveTable)
        for (const auto& curve : revision)
            if (! (curve.ratio > 1.0 && curve.kneeDb >= 0.0))
                return false;

    return true;
}

constexpr bool drivesStayInRange()
{
    for (std::size_t r = 0; r < revisionDriveFloor.size(); ++r)
    {
        const auto floor = revisionDriveFloor[r];
        const auto fullDrive = floor + (1.0 - floor) * revisionDriveScale[r];

        if (! (floor >= 0.0 && fullDrive <= 1.0 && revisionBias[r] >= 0.0 && revisionBias[r] <= 1.0))
            return false;
    }

    return true;
}
} // namespace detail

static_assert (detail::isIncreasing (timeMapBreakpointValues), "knob breakpoints must rise");
static_assert (detail::isPositive (attackTimeTable) && detail::isPositive (releaseTime1Table)
                   && detail::isPositive (releaseTime2Table),
               "times must be above zero");
static_assert (detail::isPositive (releaseBlendTable) && releaseBlendTable[0] < 1.0 && releaseBlendTable[1] < 1.0
                   && releaseBlendTable[2] < 1.0,
               "both followers are heard at every release setting");
static_assert (detail::curvesAreSensible(), "ratios above 1, knees 0 or wider");
static_assert (detail::drivesStayInRange(), "drive and bias must stay within 0..1");

} // namespace vorel
