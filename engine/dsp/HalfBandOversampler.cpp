/*
 * Oversamples four interleaved lanes, two wet and two dry, through a chain of half-band polyphase
 * allpass stages and back down. prepare designs each stage's up and down filters and picks their
 * kernels. It also sums the latency in base-rate samples and sizes one interleaved buffer per rate
 * level plus planar wet buffers. processUp interleaves the inputs, runs the stages upward and
 * hands out only the wet lanes, planar, at the top rate. processDown must follow it in the same
 * block, because the dry lanes wait in the top level. Both record, lane by lane, whether a
 * non-finite value appeared.
 */
#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace vorel
{

namespace
{

using Batch = HalfBandOversampler::Batch;
using Structure = juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure;
using Polynomial = juce::dsp::Polynomial<float>;

// The framework's latency of one polyphase structure: the phase delay near DC of the single IIR
// filter the two allpass paths make together, with the polynomials multiplied in floats in the
// framework's order, so the float comes out identical.
float structureLatency (Structure& structure)
{
    constexpr auto one = 1.0f;
    Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });

    // Each path's sections multiply into one numerator and one denominator. The raw coefficients
    // list the numerator terms, then the denominator terms that follow its leading 1.
    const auto multiplyPath = [one] (auto& path, Polynomial& numerator, Polynomial& denominator)
    {
        for (auto* section : path)
        {
            const auto* c = section->getRawCoefficients();

            // A first-order section has three raw coefficients and a second-order one has five.
            if (section->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
            }
        }
    };

    multiplyPath (structure.directPath, numerator1, denominator1);
    multiplyPath (structure.delayedPath, numerator2, denominator2);

    // The two paths are added as fractions: N1/D1 + N2/D2 over the common denominator D1 D2.
    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> filter;
    filter.coefficients.clear();
    // Dividing by the leading denominator term normalises the filter. The coefficient list then
    // holds the numerator terms followed by the denominator terms from the second one on.
    const auto inversion = one / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        filter.coefficients.add (numerator[i] * inversion);

    for (int i = 1; i <= denominator.getOrder(); ++i)
        filter.coefficients.add (denominator[i] * inversion);

    // Phase delay at 0.0001 of a sample rate of 1. A pure one-sample delay has a phase of -2 pi x
    // 0.0001 there, so it would return 1.
    return static_cast<float> (-(filter.getPhaseForFrequency (0.0001, 1.0)) / (0.0001 * juce::MathConstants<double>::twoPi));
}

// The framework snaps every allpass memory within +-1e-8 to zero at the end of each call (and,
// as its test is written, a NaN too): the same select here, lane by lane.
void snapToZero (Batch* memories, int count) noexcept
{
    const Batch below (-1.0e-8f), above (1.0e-8f), zero (0.0f);

    for (int k = 0; k < count; ++k)
        memories[k] = xsimd::select ((memories[k] < below) | (memories[k] > above), memories[k], zero);
}

// The kernels see the batches as the registers they wrap (__m128 may alias anything).
static_assert (sizeof (Batch) == sizeof (__m128));

// The same storage, viewed as the __m128 array the kernels take, with no copy.
template <typename Batches>
auto* registers (Batches& batches) noexcept
{
    return reinterpret_cast<__m128*> (batches.data());
}

template <typename Batches>
const auto* registers (const Batches& batches) noexcept
{
    return reinterpret_cast<const __m128*> (batches.data());
}

__m128* registers (Batch* batch) noexcept
{
    return reinterpret_cast<__m128*> (batch);
}

// x - x is 0 for a finite x and NaN otherwise, so the sum marks every lane that saw one.
inline void accumulateNonFinite (Batch& sum, const Batch& x) noexcept
{
    sum += x - x;
}

// Bit k is set when lane k's sum is not zero. NaN compares unequal, so if only lane 1 saw an
// infinity or NaN, the result is 0b0010.
unsigned nonFiniteMask (const Batch& sum) noexcept
{
    return (unsigned) _mm_movemask_ps (_mm_cmpneq_ps (sum, _mm_setzero_ps()));
}

// Planar to interleaved: batch i holds sample i of lanes 0 to 3. Full groups of four go through a
// 4x4 transpose, and the tail is gathered one sample at a time.
void interleave (const float* const* lanes, Batch* out, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        auto r0 = _mm_loadu_ps (lanes[0] + i), r1 = _mm_loadu_ps (lanes[1] + i);
        auto r2 = _mm_loadu_ps (lanes[2] + i), r3 = _mm_loadu_ps (lanes[3] + i);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        out[i] = r0;
        out[i + 1] = r1;
        out[i + 2] = r2;
        out[i + 3] = r3;
    }

    for (; i < numSamples; ++i)
        out[i] = _mm_setr_ps (lanes[0][i], lanes[1][i], lanes[2][i], lanes[3][i]);
}

/** Writes the first numOutputs lanes out planar and returns the lanes' non-finite sum. */
template <int numOutputs>
Batch deinterleave (const Batch* in, float* const* lanes, int numSamples) noexcept
{
    Batch sum (0.0f);
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 r[4] = { in[i], in[i + 1], in[i + 2], in[i + 3] };

        // The sum covers all four lanes even when fewer are written, so the mask also flags lanes
        // that stay interleaved.
        for (const auto& x : r)
            accumulateNonFinite (sum, x);

        _MM_TRANSPOSE4_PS (r[0], r[1], r[2], r[3]);

        for (int lane = 0; lane < numOutputs; ++lane)
            _mm_storeu_ps (lanes[lane] + i, r[lane]);
    }

    for (; i < numSamples; ++i)
    {
        accumulateNonFinite (sum, in[i]);
        alignas (16) float v[4];
        in[i].store_aligned (v);

        for (int lane = 0; lane < numOutputs; ++lane)
            lanes[lane][i] = v[lane];
    }

    return sum;
}

/** Puts two planar arrays back into lanes 0 and 1, keeping lanes 2 and 3. */
void reinterleaveFirstTwo (const float* lane0, const float* lane1, Batch* inOut, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        // The batches are transposed to planar rows, rows 0 and 1 are replaced by the new wet
        // samples, and the result is transposed back. Lanes 2 and 3 keep what they held.
        __m128 r0 = inOut[i], r1 = inOut[i + 1], r2 = inOut[i + 2], r3 = inOut[i + 3];
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        r0 = _mm_loadu_ps (lane0 + i);
        r1 = _mm_loadu_ps (lane1 + i);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        inOut[i] = r0;
        inOut[i + 1] = r1;
        inOut[i + 2] = r2;
        inOut[i + 3] = r3;
    }

    for (; i < numSamples; ++i)
    {
        alignas (16) float v[4];
        inOut[i].store_aligned (v);
        v[0] = lane0[i];
        v[1] = lane1[i];
        inOut[i] = Batch::load_aligned (v);
    }
}

} // namespace

// Two stages take a fixed pair of designs. Otherwise stage n gets the default transition widths,
// halved for n = 0, and its stopbands are 10 dB shallower per stage: three stages give -90, -80
// and -70 dB for the deeper set. A count of zero or less gives no stage, and a count above
// maxStages is cut to it.
std::vector<HalfBandStageDesign> halfBandStageDesigns (int stages)
{
    if (stages == 2)
        return { { 0.05f, -90.0f, 0.06f, -75.0f }, { 0.215f, -80.0f, 0.155f, -65.0f } };

    // The framework's maximum-quality choice per stage, in its own float arithmetic.
    std::vector<HalfBandStageDesign> designs;

    for (int n = 0; n < std::clamp (stages, 0, HalfBandOversampler::maxStages); ++n)
        designs.push_back ({ 0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n, 0.12f * (n == 0 ? 0.5f : 1.0f),
                             -75.0f + 10.0f * (float) n });

    return designs;
}

void HalfBandOversampler::prepare (int stages, int maximumBlockSize)
{
    const auto designs = halfBandStageDesigns (std::clamp (stages, 0, maxStages));
    numStages = (int) designs.size();
    maxBlock = std::max (0, maximumBlockSize);
    latency = 0.0f;
    // order is the stage's output rate relative to the input: 2 after the first stage, 4 after the
    // second.
    auto order = 1.0f;

    for (int s = 0; s < numStages; ++s)
    {
        const auto& design = designs[(size_t) s];
        auto& stage = stageFilters[(size_t) s];
        float stageLatency = 0.0f;

        const auto fill = [&stageLatency] (Direction& direction, float transition, float stopbandDb)
        {
            auto structure =
                juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition, stopbandDb);
            // The latencies of the up and down structures add, both measured at the stage's output
            // rate.
            stageLatency += structureLatency (structure);
            direction.count = 0;

            const auto add = [&direction] (float alpha)
            {
                // Coefficients past maxCoefficients are dropped: the assertion flags them, and the
                // guard below keeps the array in range.
                jassert (direction.count < maxCoefficients);

                if (direction.count < maxCoefficients)
                    direction.coefficients[(size_t) direction.count++] = Batch (alpha);
            };

            // The delayed path starts with its pure delay, which the polyphase form makes implicit.
            for (int i = 0; i < structure.directPath.size(); ++i)
                add (structure.directPath.getObjectPointer (i)->coefficients[0]);

            for (int i = 1; i < structure.delayedPath.size(); ++i)
                add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
        };

        fill (stage.up, design.transitionUp, design.stopbandDbUp);
        fill (stage.down, design.transitionDown, design.stopbandDbDown);

        // The kernel is chosen here from the section count, so the per-block calls only go through
        // the stored pointer.
        stage.upKernel = halfBandUpKernel (stage.up.count);
        stage.downKernel = halfBandDownKernel (stage.down.count);

        order *= 2.0f;
        // Converted to base-rate samples. For example, 6 samples of latency at stage 0 (2x) add 3,
        // and 6 at stage 1 (4x) add 1.5.
        latency += stageLatency / order;
    }

    // Level k holds a block at 2^k times the rate, which is maxBlock << k batches. Levels above
    // numStages stay empty, and with no stage processUp and processDown only interleave and
    // deinterleave.
    for (int level = 0; level <= maxStages; ++level)
        levels[(size_t) level].assign (level <= numStages ? (size_t) maxBlock << level : 0, Batch (0.0f));

    for (auto& lane : wetPlanar)
        lane.assign ((size_t) maxBlock << numStages, 0.0f);

    // zeros is read for a null input lane and discard is written for a null output lane, so the
    // loops need no null checks.
    zeros.assign ((size_t) maxBlock, 0.0f);
    discard.assign ((size_t) maxBlock, 0.0f);
    reset();
}

void HalfBandOversampler::reset (unsigned laneMask) noexcept
{
    // keep gives all bits clear for a lane in laneMask and all bits set otherwise, so the AND
    // zeroes only the masked lanes. For example, laneMask 0b0011 clears the two wet lanes and
    // keeps the dry ones.
    const auto keep = [laneMask] (int lane) { return (laneMask >> lane & 1u) != 0 ? 0 : -1; };
    const Batch keepBits = _mm_castsi128_ps (_mm_setr_epi32 (keep (0), keep (1), keep (2), keep (3)));

    for (auto& stage : stageFilters)
    {
        for (auto* direction : { &stage.up, &stage.down })
            for (auto& memory : direction->state)
                memory = memory & keepBits;

        stage.delayDown = stage.delayDown & keepBits;
    }

    // The masked lanes also lose their non-finite flag.
    nonFinite &= ~laneMask;
}

void HalfBandOversampler::processUp (const float* wetLeft, const float* wetRight, const float* dryLeft, const float* dryRight,
                                     int numSamples, bool endOfBlock) noexcept
{
    jassert (numSamples >= 0 && numSamples <= maxBlock);
    // Clamped so that no call runs past the buffers sized in prepare.
    numSamples = std::clamp (numSamples, 0, maxBlock);

    const auto* z = zeros.data();
    // The lane order is wet left, wet right, dry left, dry right. It matches the mask bits and
    // processDown's outputs.
    const float* lanes[numLanes] = { wetLeft != nullptr ? wetLeft : z, wetRight != nullptr ? wetRight : z,
                                     dryLeft != nullptr ? dryLeft : z, dryRight != nullptr ? dryRight : z };
    interleave (lanes, levels[0].data(), numSamples);

    for (int s = 0; s < numStages; ++s)
    {
        auto& up = stageFilters[(size_t) s].up;
        // Stage s reads numSamples << s batches from level s and writes twice as many to level s +
        // 1.
        stageFilters[(size_t) s].upKernel (registers (levels[(size_t) s]), registers (levels[(size_t) s + 1]), numSamples << s,
                                           registers (up.coefficients), registers (up.state), up.count);

        // Memories snap to zero only when endOfBlock is set, so earlier calls within a block leave
        // them untouched.
        if (endOfBlock)
            snapToZero (up.state.data(), up.count);
    }

    float* wetOut[2] = { wetPlanar[0].data(), wetPlanar[1].data() };
    // Only the wet lanes go out planar, while the dry lanes stay in the top level for processDown.
    // This mask replaces the previous one.
    nonFinite = nonFiniteMask (deinterleave<2> (levels[(size_t) numStages].data(), wetOut, numSamples << numStages));
}

void HalfBandOversampler::processDown (float* wetLeft, float* wetRight, float* dryLeft, float* dryRight, int numSamples,
                                       bool endOfBlock) noexcept
{
    jassert (numSamples >= 0 && numSamples <= maxBlock);
    numSamples = std::clamp (numSamples, 0, maxBlock);

    // Needs the top level as processUp left it, since only lanes 0 and 1 are overwritten here.
    reinterleaveFirstTwo (wetPlanar[0].data(), wetPlanar[1].data(), levels[(size_t) numStages].data(), numSamples << numStages);
    Batch delaySum (0.0f);

    // Stages run from the highest rate down. Each one writes numSamples << s batches from twice as
    // many.
    for (int s = numStages - 1; s >= 0; --s)
    {
        auto& stage = stageFilters[(size_t) s];
        stage.downKernel (registers (levels[(size_t) s + 1]), registers (levels[(size_t) s]), numSamples << s,
                          registers (stage.down.coefficients), registers (stage.down.state), stage.down.count,
                          *registers (&stage.delayDown));

        if (endOfBlock)
            snapToZero (stage.down.state.data(), stage.down.count);

        // The held odd-phase samples are checked too, because a non-finite one would reach the
        // output only in the next call.
        accumulateNonFinite (delaySum, stage.delayDown);
    }

    auto* d = discard.data();
    // Every null output lane writes to the same discard buffer.
    float* lanes[numLanes] = { wetLeft != nullptr ? wetLeft : d, wetRight != nullptr ? wetRight : d,
                               dryLeft != nullptr ? dryLeft : d, dryRight != nullptr ? dryRight : d };
    // The OR keeps the flags processUp set, and delaySum adds the values held in the stages'
    // delays.
    nonFinite |= nonFiniteMask (deinterleave<numLanes> (levels[0].data(), lanes, numSamples) + delaySum);
}

} // namespace vorel
