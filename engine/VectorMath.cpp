#include "VectorMath.h"

#include "VectorMathBatch.h"

namespace vorel
{

void levelsDb (const float* magnitude, float* levelDb, int numSamples) noexcept
{
    using namespace vectormath;
    forEach (magnitude, levelDb, numSamples, [] (Floats m) { return levelOf (m, log2OfMantissa); });
}

void gainsOfReductionDb (const double* reductionDb, double* gain, int numSamples) noexcept
{
    using namespace vectormath;
    forEach (reductionDb, gain, numSamples, [] (Doubles r) { return gainOf (r, expOfGainNepers); });
}

} // namespace vorel
