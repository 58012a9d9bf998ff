// The AVX2 kernels against the SSE2 ones: the same bits for every input, length and alignment,
// so the processor a session runs on never changes its sound. On a processor without AVX2 there
// is only one set, and nothing to compare. Then the one choice between them.

#include "HalfBandKernels.h"
#include "InstructionSet.h"
#include "VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorel
{
namespace
{

const VectorKernels& wide()
{
    return *avx2VectorKernels();
}

const VectorKernels& baseline()
{
    return sse2VectorKernels();
}

template <typename T>
::testing::AssertionResult sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (T)) != 0)
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " against " << b[i];

    return ::testing::AssertionSuccess();
}

/** Values over the kernels' whole ranges, specials among them at every lane position. */
template <typename T>
std::vector<T> hostileSweep (double scale)
{
    std::vector<T> x;
    const T specials[] = { T (0),
                           T (-0.0),
                           std::numeric_limits<T>::infinity(),
                           -std::numeric_limits<T>::infinity(),
                           std::numeric_limits<T>::quiet_NaN(),
                           std::numeric_limits<T>::denorm_min(),
                           std::numeric_limits<T>::min(),
                           std::numeric_limits<T>::max(),
                           -std::numeric_limits<T>::max() };

    for (int i = 0; i < 6000; ++i)
    {
        // Smooth runs, where a whole vector stays on one side of every branch, then jumps.
        const auto smooth = scale * std::sin (0.0137 * i) * std::exp (-0.002 * (i % 1500));
        x.push_back ((T) (i % 13 == 0 ? smooth * 40.0 : smooth));
    }

    for (int lane = 0; lane < 8; ++lane)
        for (auto s : specials)
        {
            for (int k = 0; k < lane; ++k)
                x.push_back ((T) (0.1 * scale));

            x.push_back (s);
        }

    return x;
}

class VectorKernelSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (avx2VectorKernels() == nullptr)
            GTEST_SKIP() << "this processor runs only the baseline kernels";
    }

    // Every length up to 40 from every offset up to 7 (all lane positions of a tail), then the whole array.
    template <typename T, typename Run>
    void expectSameForAnyLayout (const std::vector<T>& input, Run run)
    {
        for (int offset = 0; offset < 8; ++offset)
            for (int length = 0; length <= 40; ++length)
            {
                std::vector<T> a (input.begin() + offset, input.begin() + offset + length), b = a;
                run (baseline(), a);
                run (wide(), b);
                ASSERT_TRUE (sameBits (a, b)) << "offset " << offset << ", length " << length;
            }

        auto a = input, b = input;
        run (baseline(), a);
        run (wide(), b);
        EXPECT_TRUE (sameBits (a, b));
    }
};

TEST_F (VectorKernelSets, LevelsAreTheSame)
{
    auto magnitudes = hostileSweep<float> (2.0);

    for (size_t i = 0; i < magnitudes.size(); i += 3)
        magnitudes[i] = std::pow (10.0f, (float) (i % 40) * 0.25f - 9.0f); // -180 .. +14 dB

    expectSameForAnyLayout (magnitudes, [] (const VectorKernels& k, std::vector<float>& x)
                            { k.levelsDb (x.data(), x.data(), (int) x.size()); });
}

TEST_F (VectorKernelSets, GainsAreTheSame)
{
    // Reductions from -900 to +7000 dB reach both clamps and the denormal gains between.
    auto reductions = hostileSweep<double> (40.0);
    reductions.insert (reductions.end(), { -900.0, -770.0, 6100.0, 6400.0, 6470.0, 7000.0, 1.0e300 });

    expectSameForAnyLayout (reductions, [] (const VectorKernels& k, std::vector<double>& x)
                            { k.gainsOfReductionDb (x.data(), x.data(), (int) x.size()); });
}

TEST_F (VectorKernelSets, SaturatedSamplesAreTheSameForEveryDriveAndBias)
{
    // Pre gains over the drive's range, with and without bias: a vector mixes lanes on the small
    // form and lanes through tanh wherever the signal crosses |d| = 0.625.
    struct Curve
    {
        double k0, tanhBias;
    };

    for (const auto curve :
         { Curve { 0.05, 0.0 }, Curve { 0.5, 0.3 }, Curve { 1.0, 0.0 }, Curve { 7.0, 0.716 }, Curve { 7.0, -0.716 } })
    {
        SCOPED_TRACE (curve.k0);
        expectSameForAnyLayout (hostileSweep<float> (3.0), [curve] (const VectorKernels& k, std::vector<float>& x)
                                { k.saturateSettled (x.data(), (int) x.size(), curve.k0, curve.k0 * curve.tanhBias); });
    }
}

TEST_F (VectorKernelSets, CurveReductionsAreTheSame)
{
    // Levels around a soft knee and the GR limit's knee, and far either side.
    std::vector<float> levels;

    for (int i = 0; i < 6000; ++i)
        levels.push_back ((float) (-40.0 + 30.0 * std::sin (0.0137 * i) + (i % 7) * 0.5));

    CurveConstants soft;
    soft.thresholdDb = -12.0;
    soft.halfKneeDb = 3.0;
    soft.twiceKneeDb = 12.0;
    soft.slope = 0.75;
    auto limited = soft;
    limited.limited = true;
    limited.ceiling = 6.0;
    limited.kneeStart = 4.0;
    limited.limitSlope = 0.08 * 1.0;
    limited.kneeCurvature = (0.08 - 1.0) / 8.0;
    auto hard = soft;
    hard.halfKneeDb = hard.twiceKneeDb = 0.0;

    for (const auto& curve : { soft, limited, hard })
        for (int offset = 0; offset < 8; ++offset)
            for (const int length : { 0, 1, 2, 3, 5, 7, 8, 9, 15, 17, 31, 256, 5990 })
            {
                std::vector<double> targetA (length), targetB (length), limitA (length), limitB (length);
                baseline().staticGainReductions (levels.data() + offset, targetA.data(), limitA.data(), length, curve);
                wide().staticGainReductions (levels.data() + offset, targetB.data(), limitB.data(), length, curve);
                ASSERT_TRUE (sameBits (targetA, targetB)) << offset << ", " << length;
                ASSERT_TRUE (sameBits (limitA, limitB)) << offset << ", " << length;
            }
}

TEST_F (VectorKernelSets, MeterSumsAreTheSame)
{
    const auto samples = hostileSweep<float> (1.5);
    const std::vector<float> finite (samples.begin(), samples.begin() + 6000);

    for (int offset = 0; offset < 8; ++offset)
        for (const int length : { 0, 1, 3, 4, 5, 7, 8, 9, 63, 512, 5990 })
        {
            const auto a = baseline().peakAndSquares (finite.data() + offset, length);
            const auto b = wide().peakAndSquares (finite.data() + offset, length);
            EXPECT_EQ (std::memcmp (&a.peak, &b.peak, sizeof (double)), 0) << offset << ", " << length;
            EXPECT_EQ (std::memcmp (&a.squares, &b.squares, sizeof (double)), 0) << offset << ", " << length;
        }
}

// One choice for every kernel family: the vector maths and the oversampler's loops both run the
// widest set this processor has, or both the baseline when VOREL_VECTOR_KERNELS asks for it (the
// baseline pass of the sound tests relies on that reaching the oversampler too).
TEST (InstructionSetChoice, EveryKernelFamilyRunsTheOneChosenSet)
{
    const auto* requested = std::getenv ("VOREL_VECTOR_KERNELS");
    const auto baselineRequested = requested != nullptr && std::string (requested) == "sse2";
    const auto wideChosen = processorRuns (InstructionSet::avx2) && ! baselineRequested;
    ASSERT_EQ (chosenInstructionSet(), wideChosen ? InstructionSet::avx2 : InstructionSet::sse2);

    ASSERT_NE (avx2VectorKernels() == nullptr, processorRuns (InstructionSet::avx2));
    EXPECT_EQ (&vectorKernels(), wideChosen ? avx2VectorKernels() : &sse2VectorKernels()) << vectorKernels().name;

    // The wide loops cover the unrolled designs; a longer one takes the baseline's generic loop.
    for (int count = 1; count <= maxUnrolledSections + 1; ++count)
    {
        const auto wide = wideChosen && count <= maxUnrolledSections;
        EXPECT_EQ (halfBandUpKernel (count), wide ? avx2HalfBandUpKernel (count) : sse2HalfBandUpKernel (count)) << count;
        EXPECT_EQ (halfBandDownKernel (count), wide ? avx2HalfBandDownKernel (count) : sse2HalfBandDownKernel (count)) << count;

        if (wide)
        {
            EXPECT_NE (halfBandUpKernel (count), sse2HalfBandUpKernel (count)) << count;
        }
    }
}

} // namespace
} // namespace vorel
