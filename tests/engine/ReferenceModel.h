#pragma once

#include "ChannelModel.h"

#include <cmath>

namespace vorel::test
{

/** What one detector step yields. */
struct DetectorOutput
{
    double filtered;        // the detector sample after the sidechain filters
    double gainReductionDb; // after ballistics; positive = reduction
    double limitAmountDb;   // how much the GR limit took off this sample's static reduction
};

/** The reference model: one detector sample through the sidechain filters (the oversampled set
    when asked), the static curve, the GR limit and the ballistics, by the very stages the signal
    path runs over arrays, on an array of one. Tests drive a model sample by sample through it. */
inline DetectorOutput gainReductionOf (ChannelModel& model, double x, const ChannelSettings& settings, bool oversampled) noexcept
{
    double filtered, target, limitAmount, reduction;
    model.filterDetector (&x, &filtered, 1, oversampled);
    const auto magnitude = std::abs (filtered);
    ChannelModel::staticGainReduction (&magnitude, &target, &limitAmount, 1, settings);
    model.followBallistics (&target, &reduction, 1);
    return { filtered, reduction, limitAmount };
}

} // namespace vorel::test
