#pragma once

#include <array>

namespace vorel
{

// Band ranges of the sidechain equaliser, shared by the parameters and the filter design.
struct EqBandRange
{
    double minimum, maximum, defaultFrequency;
};

inline constexpr int numEqBands = 4;
inline constexpr std::array<EqBandRange, numEqBands> eqBandRanges {
    { { 30.0, 300.0, 80.0 }, { 100.0, 2000.0, 300.0 }, { 500.0, 8000.0, 1500.0 }, { 2000.0, 18000.0, 6000.0 } }
};
inline constexpr std::array<double, numEqBands> eqBandDefaultQ { 0.707, 0.9, 0.9, 0.707 };

} // namespace vorel
