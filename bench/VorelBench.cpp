// vorel_bench: the cost of the signal path (reading one block's settings and processing it, as
// VorelProcessor::processBlock does without the host around it) on a 60 s stereo, 48 kHz
// music-like signal, for the settings that change the work per sample. Every figure is printed next to a
// plain double-precision feed-forward compressor loop timed in the same run, so the ratios hold
// however fast or busy the machine is.
//
//   vorel_bench [--seconds S] [--repeats N] [--only TEXT] [--block N]
//   (--only: settings whose name contains TEXT; --block: those block sizes, e.g. 64,512, instead of 512 and 64)
//   vorel_bench --mode editor [--repeats N] [--scale PERCENT]
//   (the first editor of a process: time to its first paint and the memory it adds; EditorOpenBench.cpp)
//   tools/with-display.sh vorel_bench --mode editor-window [--repeats N] [--scale PERCENT]
//   (the same in a desktop window through the VST3 host, until the X server shows it drawn)
//   vorel_bench --mode hosted [--seconds S] [--repeats N] [--block N,N...] [--only NAME] [--buses main|all]
//                             [--against PATH/Vorel.vst3]
//   (the built Vorel.vst3 and a trivial plug-in, both through the VST3 host, and another build's
//   bundle beside them; HostedBench.cpp)
//   vorel_bench --mode memory [--instances N]
//   (memory per instance at announced maximum blocks 512 .. 65536, prepare time of a session; MemoryBench.cpp)
//   vorel_bench --mode presets [--repeats N]
//   (the preset menu's build and the editor's open with thousands of user presets; PresetFolderBench.cpp)
//
// The "kernel" section times the per-sample transcendental kernels over a 4096-sample array: the
// double libm path, xsimd's functions and hand-written ones, each with its accuracy measured
// against double. A kernel of our own is used in the engine only at equal accuracy and when
// xsimd's is at least 1.5 times slower.
//
// With `--only slice`: the signal path at long host blocks, its buffers prepared for slices of
// 256 to 2048 samples and for the whole block, to show what slicing costs.
//
// Then the oversamplers alone (its section runs when TEXT is part of "oversampler"): the framework's
// wet and dry pair against our four-lane one, both up and down once per block.

#include "EditorOpenBench.h"
#include "PresetFolderBench.h"
#include "HalfBandOversampler.h"
#include "HostedBench.h"
#include "MemoryBench.h"
#include "OwnKernels.h"
#include "Oversamplers.h"
#include "Saturator.h"
#include "SignalPath.h"
#include "ParameterValues.h"
#include "SignalPathSettingsReader.h"
#include "VectorKernels.h"
#include "VectorMath.h"
#include "VectorMathBatch.h"
#include "render/TestSignal.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

/** The reference: a minimal stereo-linked feed-forward compressor, peak detector in dB, one-pole
    attack and release, no oversampling, no filters. */
void referenceCompressor (juce::AudioBuffer<float>& buffer, int blockSize)
{
    // Fixed settings of the reference: threshold -20 dB and ratio 4:1 at 48 kHz. Every ratio the
    // benchmark prints divides by this loop's time, so changing any of these values changes all
    // the printed ratios.
    const double fs = 48000.0, threshold = -20.0, ratio = 4.0;
    // One-pole coefficients exp (-1 / (time * fs)): the 5 ms attack spans 240 samples, so attack
    // is about exp (-1 / 240) = 0.99584; the 100 ms release spans 4800 samples, giving about
    // 0.99979. The nearer to 1, the slower the envelope moves.
    const double attack = std::exp (-1.0 / (0.005 * fs)), release = std::exp (-1.0 / (0.1 * fs));
    // The envelope holds the gain reduction in dB, not a level. It carries over from block to
    // block, so the block size changes only where the loop boundaries fall, never the output.
    double envelope = 0.0;
    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);

    // The signal is walked in blocks only so that the reference is timed at the same block size as
    // the signal path it is compared with. The work per sample is the same at any block size.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 frames at block 512 give blocks of 512 and 488.
        const auto end = std::min (buffer.getNumSamples(), start + blockSize);

        for (int i = start; i < end; ++i)
        {
            // Stereo link: the louder channel drives the one detector. The 1e-9 keeps log10 finite
            // on silence, where the level comes out at about -180 dB.
            const double level = 20.0 * std::log10 (std::max (std::abs ((double) l[i]), std::abs ((double) r[i])) + 1e-9);
            // Reduction wanted above the threshold. For example, a level of -8 dB is 12 dB over
            // the threshold, and 12 * (1 - 1/4) gives 9 dB of reduction. At or below the threshold
            // the target is 0.
            const double target = std::max (0.0, (level - threshold) * (1.0 - 1.0 / ratio));
            // The attack coefficient is used while the reduction must grow, and the release
            // coefficient while it falls back.
            const double k = target > envelope ? attack : release;
            // One step of the one-pole filter: it moves a fraction 1 - k of the way from the
            // envelope to the target.
            envelope = (envelope - target) * k + target;
            // dB of reduction to a linear gain: 9 dB gives 10^(-0.45), about 0.355.
            const double gain = std::pow (10.0, -envelope / 20.0);
            // Both channels get the same gain, so the balance between them is kept.
            l[i] = (float) (l[i] * gain);
            r[i] = (float) (r[i] * gain);
        }
    }
}

/** What a setting changes: parameter values, and the options that are no parameters. */
struct BenchState
{
    // Constructed with 48000.0, the rate at which timeVorel prepares every signal path.
    vorel::ParameterValues parameters { 48000.0 };
    // Oversampling index. Index 1 is the setting named "2x oversampling (default)", and os (index)
    // below overrides it.
    int osMode = 1;
    // Lives outside the parameter set, so each setting sets it directly on the state.
    bool detectorOversampled = false;

    // Rebuilds the settings from the current values on every call. timeVorel calls it once per
    // block inside the timed span, so reading the settings counts in the measured cost.
    vorel::SignalPathSettings read() const { return vorel::readSignalPathSettings (parameters, osMode, detectorOversampled); }
};

// One named case of the benchmark. `--only` picks cases by a substring of `name`.
struct Setting
{
    const char* name;
    // Runs once on a fresh BenchState, before the path is prepared, so the path is prepared with
    // the values it sets.
    std::function<void (BenchState&)> apply;
    // When set, runs before every block outside the clock to play automation. blockIndex counts
    // blocks from 0.
    std::function<void (BenchState&, int blockIndex)> beforeBlock = {}; // automation, untimed
};

// Writes the value under a parameter id, as the settings below pass it: for example "stereoMode"
// or "scHpf".
void setParameter (BenchState& state, const char* id, float value)
{
    state.parameters.set (id, value);
}

// Seconds spent inside SignalPath::process over the whole signal. Preparing the path, copying the
// signal and applying automation are left out. The slice section passes other slice lengths; every
// other caller uses the engine's default.
double timeVorel (const Setting& setting, const juce::AudioBuffer<float>& signal, int blockSize,
                  int sliceLength = vorel::SignalPath::defaultSliceLength)
{
    // A fresh state and a fresh path on every call, so each repeat starts from the same settings
    // and from a path that has processed nothing.
    BenchState state;
    setting.apply (state);
    auto path = std::make_unique<vorel::SignalPath>();
    // Prepared for at most blockSize samples per block, stereo, with the settings as `apply` left
    // them.
    path->prepare (48000.0, blockSize, 2, state.read(), sliceLength);

    // Works on a copy, so the caller's signal is left unchanged and every repeat processes the
    // same input.
    auto work = signal;
    double seconds = 0.0;

    for (int start = 0, blockIndex = 0; start < work.getNumSamples(); start += blockSize, ++blockIndex)
    {
        const auto length = std::min (blockSize, work.getNumSamples() - start);
        // Wraps the channel pointers from `start` for `length` frames without copying, so the path
        // writes into `work`.
        juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), 2, start, length);
        // A buffer with zero channels: the path runs with no sidechain audio.
        juce::AudioBuffer<float> noSidechain (work.getArrayOfWritePointers(), 0, length);

        // Automation runs here, before the clock starts, so its cost is not counted.
        if (setting.beforeBlock)
            setting.beforeBlock (state, blockIndex);

        const auto t0 = Clock::now();
        // read () sits inside the timed span on purpose: the engine reads one block's settings
        // before processing it.
        path->process (state.read(), view, noSidechain);
        seconds += std::chrono::duration<double> (Clock::now() - t0).count();
    }

    return seconds;
}

// The copy of the signal is made before the clock starts, so only the compressor loop is timed.
double timeReference (const juce::AudioBuffer<float>& signal, int blockSize)
{
    auto work = signal;
    const auto t0 = Clock::now();
    referenceCompressor (work, blockSize);
    return std::chrono::duration<double> (Clock::now() - t0).count();
}

// The fastest of `repeats` runs, the one least disturbed by other load on the machine. The start
// value of 1e30 makes the first run always win. With repeats of 0 or less the result stays 1e30,
// which is why main clamps --repeats to at least 1.
double best (int repeats, const std::function<double()>& run)
{
    double result = 1e30;

    for (int i = 0; i < repeats; ++i)
        result = std::min (result, run());

    return result;
}

// ---- kernels ----------------------------------------------------------------------------------

using ArrayKernel = std::function<void (const float*, float*, int)>;
using DoubleArrayKernel = std::function<void (const double*, double*, int)>;

/** Best time per sample of kernel over a 4096-sample array. */
template <typename Kernel, typename T>
double nsPerSample (const Kernel& kernel, const std::vector<T>& input, int repeats)
{
    std::vector<T> out (input.size());
    const auto n = (int) input.size();
    double best = 1e30;

    for (int r = 0; r < repeats; ++r)
    {
        // 2000 passes over a 4096-sample array make 8,192,000 samples per timing, long enough that
        // reading the clock costs next to nothing.
        constexpr int passes = 2000;
        const auto t0 = Clock::now();

        for (int p = 0; p < passes; ++p)
        {
            kernel (input.data(), out.data(), n);
            // The empty asm with a memory clobber makes the compiler treat `out` as read, so it
            // cannot drop the kernel call as dead code.
            asm volatile("" : : "r"(out.data()) : "memory"); // the result is used
        }

        // ns per sample = seconds * 1e9 / (passes * n). The best of the repeats is kept.
        best = std::min (best, std::chrono::duration<double> (Clock::now() - t0).count() * 1e9 / (passes * (double) n));
    }

    return best;
}

// Worst absolute error in dB against double log10. The inputs are 200,001 magnitudes spaced evenly
// in log from 1e-12 to 1e4, plus zero.
double levelError (const ArrayKernel& kernel)
{
    std::vector<float> m;

    // The exponent goes from -12 at i = 0 to +4 at i = 200000.
    for (int i = 0; i <= 200000; ++i)
        m.push_back ((float) std::pow (10.0, -12.0 + 16.0 * i / 200000.0));

    // Zero tests the floor for silence: the reference gives 20 log10 (1e-9) = -180 dB.
    m.push_back (0.0f);
    std::vector<float> dB (m.size());
    kernel (m.data(), dB.data(), (int) m.size());
    double worst = 0.0;

    for (size_t i = 0; i < m.size(); ++i)
        worst = std::max (worst, std::abs (dB[i] - 20.0 * std::log10 ((double) m[i] + 1e-9)));

    return worst;
}

// Worst float gain error, in float ulps of the exact gain. Reductions run from -100 to 200 dB in
// steps of 0.00113 dB, about 265,500 points.
double gainErrorUlps (const ArrayKernel& kernel)
{
    std::vector<float> dB;

    for (double r = -100.0; r <= 200.0; r += 0.00113)
        dB.push_back ((float) r);

    std::vector<float> gain (dB.size());
    kernel (dB.data(), gain.data(), (int) dB.size());
    double worst = 0.0;

    for (size_t i = 0; i < dB.size(); ++i)
    {
        const auto exact = std::pow (10.0, -(double) dB[i] / 20.0);
        // One float ulp at `exact` is 2^(ilogb (exact) - 23). For example, 0.355 has ilogb -2, so
        // one ulp there is 2^-25, about 2.98e-8.
        worst = std::max (worst, std::abs (gain[i] - exact) / std::ldexp (1.0, std::ilogb (exact) - 23));
    }

    return worst;
}

/** Worst error of a double gain kernel in double ulps of std::exp (-dB * ln 10 / 20), the
    product rounded to double as the engine's scalar path computed it. */
double doubleGainErrorUlps (const DoubleArrayKernel& kernel)
{
    std::vector<double> dB;

    for (double r = -100.0; r <= 200.0; r += 0.00113)
        dB.push_back (r);

    // A second, coarser sweep far past the working range, with gains from about 1e38 down to about
    // 3e-38, where whole octaves must be split off over a wide range.
    for (double r = -760.0; r <= 750.0; r += 0.0371)
        dB.push_back (r);

    std::vector<double> gain (dB.size());
    kernel (dB.data(), gain.data(), (int) dB.size());
    double worst = 0.0;

    for (size_t i = 0; i < dB.size(); ++i)
    {
        const auto exact = std::exp (-dB[i] * 0.11512925464970229);
        // The same measure in double ulps: 52 fraction bits instead of 23.
        worst = std::max (worst, std::abs (gain[i] - exact) / std::ldexp (1.0, std::ilogb (exact) - 52));
    }

    return worst;
}

/** A saturator kernel for one drive and bias. */
using SaturatorKernel = std::function<void (vorel::Saturator&, const float*, float*, int)>;

// Worst absolute difference from Saturator::processSample, over 16,001 inputs from -8 to 8 in
// steps of 0.001, at each point of an 11 by 11 grid of drive and bias from 0 to 1.
double saturatorError (const SaturatorKernel& kernel)
{
    std::vector<float> x;

    for (int i = -8000; i <= 8000; ++i)
        x.push_back ((float) i * 1.0e-3f);

    std::vector<float> y (x.size());
    double worst = 0.0;

    for (int d = 0; d <= 10; ++d)
        for (int b = 0; b <= 10; ++b)
        {
            // The kernel gets an instance of its own, so nothing it does to `s` can reach the
            // instance used for the exact values.
            vorel::Saturator s, exact;
            s.setDriveAndBias (d / 10.0, b / 10.0);
            exact.setDriveAndBias (d / 10.0, b / 10.0);
            kernel (s, x.data(), y.data(), (int) x.size());

            for (size_t i = 0; i < x.size(); ++i)
                worst = std::max (worst, std::abs (y[i] - exact.processSample (x[i])));
        }

    return worst;
}

// Adapts a double-lane shape function to the float interface: two samples are widened to double,
// shaped and narrowed back.
SaturatorKernel doubleLanes (vorel::bench::Doubles (*shape) (vorel::bench::Doubles, vorel::bench::Doubles, vorel::bench::Doubles))
{
    return [shape] (vorel::Saturator& s, const float* in, float* out, int n)
    {
        using vorel::bench::Doubles;
        // The same two constants that the engine's settled kernel gets in runKernelBench: the
        // pre-gain, and the pre-gain times tanh of the bias.
        const Doubles k0 (s.getPreGain()), k1 (s.getPreGain() * vorel::Saturator::tanhOf (s.getBias()));

        // `i + 2 <= n` stops before an odd last sample, which the scalar path then handles.
        for (int i = 0; i + 2 <= n; i += 2)
        {
            // A 16-byte aligned pair, since load_aligned and store_aligned need aligned memory.
            alignas (16) double lanes[2] = { in[i], in[i + 1] };
            shape (Doubles::load_aligned (lanes), k0, k1).store_aligned (lanes);
            out[i] = (float) lanes[0];
            out[i + 1] = (float) lanes[1];
        }

        // With an odd n, the last sample goes through the scalar saturator.
        if (n % 2 != 0)
            out[n - 1] = (float) s.processSample (in[n - 1]);
    };
}

// Prints the time per sample and the worst error of every kernel row, and the speed ratios of
// xsimd's kernels to our own. The reference is the loop's ns per frame at block 512.
void runKernelBench (double referenceNsPerFrame, int repeats)
{
    using namespace vorel::vectormath;
    using vorel::bench::Doubles;

    std::vector<float> magnitudes (4096), reductions (4096), samples (4096);
    std::vector<double> doubleReductions (4096);

    // The inputs are sine-driven sweeps computed from the index, so every run and every kernel
    // sees the same values.
    for (size_t i = 0; i < 4096; ++i)
    {
        const auto phase = 0.0123 * (double) i;
        // Magnitudes from 1e-6 to 1, for the level kernels.
        magnitudes[i] = (float) std::pow (10.0, -6.0 + 6.0 * (0.5 + 0.5 * std::sin (phase)));
        // Reductions from 0 to 40 dB, for the gain kernels.
        reductions[i] = (float) (20.0 + 20.0 * std::sin (0.7 * phase));
        doubleReductions[i] = 20.0 + 20.0 * std::sin (0.7 * phase);
        // Samples within about ±1.2, reaching into the saturating part of the curve.
        samples[i] = (float) (1.2 * std::sin (phase) * std::sin (0.05 * phase + 0.4));
    }

    const ArrayKernel levelScalar = [] (const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = (float) (20.0 * std::log10 ((std::isfinite (in[i]) ? (double) in[i] : 0.0) + 1e-9));
    };
    const ArrayKernel levelXsimd = [] (const float* in, float* out, int n)
    { forEach (in, out, n, [] (Floats m) { return levelOf (m, [] (Floats x) { return xsimd::log2 (x); }); }); };
    // The engine's SSE2 kernel table. Its functions are wrapped directly as the "own" rows.
    const auto& sse2 = vorel::sse2VectorKernels();
    // Without AVX2 on this processor its rows time the baseline again.
    const auto& avx2 = vorel::avx2VectorKernels() != nullptr ? *vorel::avx2VectorKernels() : sse2;
    const ArrayKernel levelOwn = sse2.levelsDb;
    const ArrayKernel levelOwnAvx2 = avx2.levelsDb;

    const ArrayKernel gainScalar = [] (const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = (float) std::exp (-(double) in[i] * 0.11512925464970229);
    };
    const ArrayKernel gainXsimd = [] (const float* in, float* out, int n)
    { forEach (in, out, n, [] (Floats r) { return vorel::bench::floatGainOf (r, [] (Floats x) { return xsimd::exp2 (x); }); }); };
    const ArrayKernel gainOwn = [] (const float* in, float* out, int n)
    { forEach (in, out, n, [] (Floats r) { return vorel::bench::floatGainOf (r, vorel::bench::exp2OfFraction); }); };

    const DoubleArrayKernel gainDoubleScalar = [] (const double* in, double* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::exp (-in[i] * 0.11512925464970229);
    };
    const DoubleArrayKernel gainDoubleXsimd = [] (const double* in, double* out, int n)
    { forEach (in, out, n, [] (Doubles r) { return gainOf (r, [] (Doubles x) { return xsimd::exp (x); }); }); };
    // The engine's own double gain kernels: the SSE2 ones here, the AVX2 ones on the next line.
    const DoubleArrayKernel gainDoubleOwn = sse2.gainsOfReductionDb;
    const DoubleArrayKernel gainDoubleOwnAvx2 = avx2.gainsOfReductionDb;

    const SaturatorKernel saturatorScalar = [] (vorel::Saturator& s, const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = (float) s.processSample (in[i]);
    };
    // The returned kernel keeps a reference to the table it is given, so the table must outlive
    // it. The tables here come from sse2VectorKernels and avx2VectorKernels.
    const auto settled = [] (const vorel::VectorKernels& kernels) -> SaturatorKernel
    {
        return [&kernels] (vorel::Saturator& s, const float* in, float* out, int n)
        {
            // saturateSettled works in place, so the input is copied to `out` first.
            std::copy (in, in + n, out);
            kernels.saturateSettled (out, n, s.getPreGain(), s.getPreGain() * vorel::Saturator::tanhOf (s.getBias()));
        };
    };
    const SaturatorKernel saturatorXsimd = settled (sse2);
    const SaturatorKernel saturatorXsimdAvx2 = settled (avx2);
    const SaturatorKernel saturatorOwn = doubleLanes (vorel::bench::ownSaturatorShape);
    // The same formula in float lanes: the speed it would buy, and the accuracy it costs.
    const SaturatorKernel saturatorXsimdFloat = [] (vorel::Saturator& s, const float* in, float* out, int n)
    {
        // The double constants are rounded to float: part of the accuracy this row gives up.
        const Floats k0 ((float) s.getPreGain()), k1 ((float) (s.getPreGain() * vorel::Saturator::tanhOf (s.getBias())));
        forEach (in, out, n,
                 [&] (Floats x)
                 {
                     const auto t = xsimd::tanh (x * k0);
                     const auto y = t / (k0 + k1 * t);
                     // NaN (y != y) becomes 0; anything else is clamped to ±4, as
                     // ownSaturatorShape does.
                     return xsimd::select (y == y, xsimd::min (xsimd::max (y, Floats (-4.0f)), Floats (4.0f)), Floats (0.0f));
                 });
    };

    // Turns a saturator kernel into the array interface nsPerSample times, with drive and bias
    // fixed at 0.5 each.
    const auto onSaturator = [] (const SaturatorKernel& kernel)
    {
        return [kernel] (const float* in, float* out, int n)
        {
            vorel::Saturator s;
            s.setDriveAndBias (0.5, 0.5);
            kernel (s, in, out, n);
        };
    };

    struct Row
    {
        const char* name;
        double ns, error;
        const char* unit;
    };

    // Row order matters: the ratio line at the end indexes rows 1, 2, 4, 5, 7, 8, 10 and 11 by
    // position, so a row inserted above row 11 shifts what those ratios compare.
    std::vector<Row> rows {
        { "level: std::log10, double", nsPerSample (levelScalar, magnitudes, repeats), levelError (levelScalar), "dB" },
        { "level: xsimd log2, float", nsPerSample (levelXsimd, magnitudes, repeats), levelError (levelXsimd), "dB" },
        { "level: own log2, 4x float (sse2)", nsPerSample (levelOwn, magnitudes, repeats), levelError (levelOwn), "dB" },
        { "gain: std::exp to float", nsPerSample (gainScalar, reductions, repeats), gainErrorUlps (gainScalar), "ulp" },
        { "gain: xsimd exp2, float", nsPerSample (gainXsimd, reductions, repeats), gainErrorUlps (gainXsimd), "ulp" },
        { "gain: own exp2, float (before)", nsPerSample (gainOwn, reductions, repeats), gainErrorUlps (gainOwn), "ulp" },
        { "gain: std::exp, double", nsPerSample (gainDoubleScalar, doubleReductions, repeats),
          doubleGainErrorUlps (gainDoubleScalar), "d-ulp" },
        { "gain: xsimd exp, 2x double", nsPerSample (gainDoubleXsimd, doubleReductions, repeats),
          doubleGainErrorUlps (gainDoubleXsimd), "d-ulp" },
        { "gain: own exp, 2x double (sse2)", nsPerSample (gainDoubleOwn, doubleReductions, repeats),
          doubleGainErrorUlps (gainDoubleOwn), "d-ulp" },
        { "saturator: tanhOf, double", nsPerSample (onSaturator (saturatorScalar), samples, repeats),
          saturatorError (saturatorScalar), "abs" },
        { "saturator: xsimd tanh, 2x double (sse2)", nsPerSample (onSaturator (saturatorXsimd), samples, repeats),
          saturatorError (saturatorXsimd), "abs" },
        { "saturator: own exp-tanh, 2x double", nsPerSample (onSaturator (saturatorOwn), samples, repeats),
          saturatorError (saturatorOwn), "abs" },
        { "saturator: xsimd tanh, 4x float", nsPerSample (onSaturator (saturatorXsimdFloat), samples, repeats),
          saturatorError (saturatorXsimdFloat), "abs" },
        // The engine's kernels where the processor has AVX2: the same bits, twice the lanes.
        { "level: own log2, 8x float (avx2)", nsPerSample (levelOwnAvx2, magnitudes, repeats), levelError (levelOwnAvx2), "dB" },
        { "gain: own exp, 4x double (avx2)", nsPerSample (gainDoubleOwnAvx2, doubleReductions, repeats),
          doubleGainErrorUlps (gainDoubleOwnAvx2), "d-ulp" },
        { "saturator: xsimd tanh, 4x double (avx2)", nsPerSample (onSaturator (saturatorXsimdAvx2), samples, repeats),
          saturatorError (saturatorXsimdAvx2), "abs" },
    };

    std::cout << "\nkernels, per sample over 4096 samples (reference loop " << std::fixed << std::setprecision (2)
              << referenceNsPerFrame << " ns/frame at block 512)\n";
    std::cout << "  " << std::left << std::setw (40) << "kernel" << std::right << std::setw (10) << "ns/sample" << std::setw (14)
              << "x reference" << std::setw (16) << "max error"
              << "\n";

    for (const auto& row : rows)
        std::cout << "  " << std::left << std::setw (40) << row.name << std::right << std::fixed << std::setprecision (3)
                  << std::setw (10) << row.ns << std::setw (14) << row.ns / referenceNsPerFrame << std::scientific
                  << std::setprecision (2) << std::setw (12) << row.error << " " << row.unit << "\n";

    // Each ratio is xsimd's time over our own time for the same kind of kernel, so a value above 1
    // means xsimd's kernel is slower.
    std::cout << std::fixed << std::setprecision (2) << "  xsimd / own: level " << rows[1].ns / rows[2].ns << ", float gain "
              << rows[4].ns / rows[5].ns << ", double gain " << rows[7].ns / rows[8].ns << ", saturator "
              << rows[10].ns / rows[11].ns << "\n";
}

// ---- oversamplers alone -----------------------------------------------------------------------

/** The wet and the dry oversampler the processor runs at one index, 2 channels each, up and down. */
double timeFrameworkOversamplers (const juce::AudioBuffer<float>& signal, int index, int blockSize)
{
    // Two independent oversamplers at one index, stereo each, as the processor runs for its wet
    // and its dry signal.
    auto wet = vorel::createOversampler (2, index);
    auto dry = vorel::createOversampler (2, index);
    // Sized for the largest block they will be given.
    wet->initProcessing ((size_t) blockSize);
    dry->initProcessing ((size_t) blockSize);
    auto wetWork = signal, dryWork = signal;
    const auto t0 = Clock::now();

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto n = (size_t) std::min (blockSize, signal.getNumSamples() - start);
        // AudioBlock views from `start` for n frames, without copying.
        juce::dsp::AudioBlock<float> wetBlock (wetWork.getArrayOfWritePointers(), 2, (size_t) start, n);
        juce::dsp::AudioBlock<float> dryBlock (dryWork.getArrayOfWritePointers(), 2, (size_t) start, n);
        // Up and then straight back down, with no processing at the high rate, so only the rate
        // conversion is timed.
        wet->processSamplesUp (wetBlock);
        wet->processSamplesDown (wetBlock);
        dry->processSamplesUp (dryBlock);
        dry->processSamplesDown (dryBlock);
    }

    return std::chrono::duration<double> (Clock::now() - t0).count();
}

/** The same work through our oversampler: four lanes up and down together. */
double timeHalfBandOversampler (const juce::AudioBuffer<float>& signal, int index, int blockSize)
{
    // One object carries both the wet and the dry signal, in stereo: four lanes.
    vorel::HalfBandOversampler oversampler;
    oversampler.prepare (index, blockSize);
    auto wetWork = signal, dryWork = signal;
    const auto t0 = Clock::now();

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, signal.getNumSamples() - start);
        auto* wl = wetWork.getWritePointer (0, start);
        auto* wr = wetWork.getWritePointer (1, start);
        auto* dl = dryWork.getWritePointer (0, start);
        auto* dr = dryWork.getWritePointer (1, start);
        // The same up-and-down pair as the framework's, on all four channel pointers together.
        oversampler.processUp (wl, wr, dl, dr, n);
        oversampler.processDown (wl, wr, dl, dr, n);
    }

    return std::chrono::duration<double> (Clock::now() - t0).count();
}

} // namespace

// Printed for --help, and after an unknown option, a missing value or an unknown mode.
const char* const usage = R"(vorel_bench: what Vorel's signal path, editor and bundle cost, each figure beside a
reference timed in the same run.

  vorel_bench [--seconds S] [--repeats N] [--only TEXT] [--block N,N...]
      the signal path on a music-like signal (S seconds, default 60), best of N runs
      (default 3), for each setting whose name contains TEXT (all by default), at the
      given block sizes (default 512 and 64); then the per-sample kernels and the
      oversamplers. --only slice: the signal path at long host blocks, sliced.
  vorel_bench --mode editor [--repeats N] [--scale PERCENT]
      the first editor of a process: time to its first paint and the memory it adds.
  vorel_bench --mode editor-window [--repeats N] [--scale PERCENT]
      the first editor in a desktop window (under an X server with a window manager),
      from creating the window until the server shows it drawn, beside a plain window.
  vorel_bench --mode hosted [--seconds S] [--repeats N] [--block N,N...] [--only NAME]
                            [--buses main|all] [--against PATH/Vorel.vst3]
      the built Vorel.vst3 and a trivial plug-in through the VST3 host (and another
      build's bundle beside them).
  vorel_bench --mode memory [--instances N]
      memory per instance at maximum blocks of 512 to 65536 samples, and the time to
      prepare a session of N instances (default 16).
  vorel_bench --mode presets [--repeats N]
      the preset menu and the first editor open with 0, 500 and 5000 user presets, and
      the memory they hold.
  vorel_bench --help
      this text.
)";

// Parses option pairs, runs modes that need no test signal straight away, and then runs the
// default sections in order: kernels, settings per block size, slices and oversamplers. Each
// section is filtered by --only.
int main (int argc, char** argv)
{
    double seconds = 60.0;
    int repeats = 3;
    juce::String only;
    std::vector<int> blockSizes { 512, 64 };
    juce::String mode;
    // --mode editor measures at 100 and 200 percent unless --scale gives one scale.
    std::vector<int> scales { 100, 200 };
    // Lets the hosted and slice sections keep their own default block sizes unless --block was
    // given.
    bool blockGiven = false;
    juce::String buses = "main";
    juce::String against; // another build's Vorel.vst3, hosted beside this one
    int instances = 16;

    // Every option takes a value; anything else is refused before a benchmark starts, since the
    // default run takes minutes.
    const juce::StringArray options { "--editor-once", "--mode",    "--instances", "--buses", "--against",
                                      "--scale",       "--seconds", "--repeats",   "--only",  "--block" };

    // Arguments come in steps of two, a name then its value. --help and --editor-window-once are
    // checked first, since they do not fit that pattern.
    for (int i = 1; i < argc; i += 2)
    {
        const juce::String arg (argv[i]);

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }

        // The child process of --mode editor-window: a scale, then "--plain" for the bare window.
        if (arg == "--editor-window-once" && i + 1 < argc)
            return vorel::bench::runEditorWindowOnce (juce::jlimit (100, 200, juce::String (argv[i + 1]).getIntValue()),
                                                      i + 2 < argc && juce::String (argv[i + 2]) == "--plain");

        // An unknown name, or a known one given last with no value, ends the run with exit code 2
        // and the usage text.
        if (! options.contains (arg) || i + 1 >= argc)
        {
            std::cerr << (options.contains (arg) ? "missing value for " : "unknown option ") << arg << "\n\n" << usage;
            return 2;
        }

        // Returns at once: this is a child run started by the editor and preset benchmarks. The
        // scale is clamped to 100..200.
        if (arg == "--editor-once") // the child process of --mode editor
            return vorel::bench::runEditorOpenOnce (juce::jlimit (100, 200, juce::String (argv[i + 1]).getIntValue()));

        // If an option is repeated, the later value replaces the earlier one.
        if (arg == "--mode")
            mode = argv[i + 1];
        else if (arg == "--instances")
            instances = juce::String (argv[i + 1]).getIntValue();
        else if (arg == "--buses")
            buses = argv[i + 1];
        else if (arg == "--against")
            against = argv[i + 1];
        else if (arg == "--scale")
            scales = { juce::jlimit (100, 200, juce::String (argv[i + 1]).getIntValue()) };
        else if (arg == "--seconds")
            seconds = juce::String (argv[i + 1]).getDoubleValue();
        else if (arg == "--repeats")
            repeats = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
        else if (arg == "--only")
            only = argv[i + 1];
        else if (arg == "--block")
        {
            // The sizes given replace the default 512 and 64 rather than adding to them.
            blockSizes.clear();
            // Split at commas and clamped to 1..8192, so a token that is no number reads as 0 and
            // becomes 1.
            for (const auto& size : juce::StringArray::fromTokens (argv[i + 1], ",", ""))
                blockSizes.push_back (juce::jlimit (1, 8192, size.getIntValue()));
            blockGiven = true;
        }
    }

    // Modes that need no test signal run before it is made.
    if (mode == "editor")
        return vorel::bench::runEditorOpenBench (argv[0], repeats, scales);

    if (mode == "editor-window")
        return vorel::bench::runEditorWindowBench (argv[0], repeats, scales);

    if (mode == "memory")
        return vorel::bench::runMemoryBench (instances);

    if (mode == "presets")
        return vorel::bench::runPresetFolderBench (argv[0], repeats);

    // An empty mode is the default run. "hosted" goes on, since it needs the signal too.
    if (mode.isNotEmpty() && mode != "hosted")
    {
        std::cerr << "unknown mode " << mode << " (editor, editor-window, hosted, memory or presets)\n\n" << usage;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // S seconds at 48 kHz: the default 60 s gives 2,880,000 frames.
    const auto signal = vorel::tools::makeMusicLikeSignal (48000.0, seconds);
    // Every time printed below is divided by this count to give ns per frame.
    const auto frames = (double) signal.getNumSamples();

    if (mode == "hosted")
    {
        // The hosted default covers small blocks, 16 up to 512.
        const auto hostedBlocks = blockGiven ? blockSizes : std::vector<int> { 16, 32, 64, 128, 512 };
        // The reference is passed as a function, so the hosted benchmark can time it at each of
        // its block sizes, best of `repeats`.
        return vorel::bench::runHostedBench (
            signal, repeats, hostedBlocks, only, buses != "all",
            [&] (int blockSize) { return best (repeats, [&] { return timeReference (signal, blockSize); }); }, against);
    }

    // os (index) builds an `apply` that sets only the oversampling index, leaving every parameter
    // at its default.
    const auto os = [] (int index) { return [index] (BenchState& p) { p.osMode = index; }; };
    // The names are what --only matches. The slice section takes entries 0, 1 and 3 by position,
    // so reordering the first four changes what it measures.
    const std::vector<Setting> settings {
        { "defaults at 1x", os (0) },
        { "2x oversampling (default)", os (1) },
        { "4x oversampling", os (2) },
        { "8x oversampling", os (3) },
        { "1x, look-ahead 20 ms",
          [] (auto& p)
          {
              p.osMode = 0;
              setParameter (p, "lookMode", 5.0f);
          } },
        { "1x, dual mono",
          [] (auto& p)
          {
              p.osMode = 0;
              setParameter (p, "stereoMode", 1.0f);
          } },
        { "1x, M/S",
          [] (auto& p)
          {
              p.osMode = 0;
              setParameter (p, "stereoMode", 2.0f);
          } },
        { "4x, detector oversampled",
          [] (auto& p)
          {
              p.osMode = 2;
              p.detectorOversampled = true;
          } },
        { "1x, SC HPF and 2 EQ bands",
          [] (auto& p)
          {
              p.osMode = 0;
              setParameter (p, "scHpf", 120.0f);
              setParameter (p, "scEqGain2", 6.0f);
              setParameter (p, "scEqGain3", -4.0f);
          } },
        { "1x, SC filters, summed",
          [] (auto& p)
          {
              p.osMode = 0;
              setParameter (p, "sumSc", 1.0f);
              setParameter (p, "scHpf", 120.0f);
              setParameter (p, "scEqGain2", 6.0f);
              setParameter (p, "scEqGain3", -4.0f);
          } },
        { "2x, saturation automated", os (1),
          [] (auto& p, int block) { setParameter (p, "saturation", (float) (block % 50) / 49.0f); } },
        { "2x, revision automated", os (1),
          [] (auto& p, int block) { setParameter (p, "revision", (float) ((block / 20) % 5)); } },
        { "1x, look changed", os (0), [] (auto& p, int block) { setParameter (p, "lookMode", (float) ((block / 10) % 6)); } },
        { "os switched", os (1), [] (auto& p, int block) { p.osMode = (block / 40) % 4; } },
    };

    // Names the kernel table chosen for this processor.
    std::cout << "Vorel signal path on " << seconds << " s of stereo audio at 48 kHz (best of " << repeats << "), "
              << vorel::vectorKernels().name << " kernels\n";

    // The test is reversed compared with the settings: "kernel" must contain TEXT, so --only kern
    // runs this section, but --only kernels does not.
    if (only.isEmpty() || juce::String ("kernel").contains (only))
    {
        const auto reference = best (repeats, [&] { return timeReference (signal, 512); });
        // The reference in ns per frame at block 512, for the kernels' "x reference" column.
        runKernelBench (reference * 1e9 / frames, repeats);
    }

    // If no setting matches --only, the whole block loop is skipped, its reference timing
    // included.
    const auto anySetting =
        std::any_of (settings.begin(), settings.end(),
                     [&] (const Setting& setting) { return only.isEmpty() || juce::String (setting.name).contains (only); });

    for (const int blockSize : blockSizes)
    {
        if (! anySetting)
            break;

        // Timed again for every block size, so each row is compared with the reference at the same
        // block size in the same run.
        const auto reference = best (repeats, [&] { return timeReference (signal, blockSize); });
        const auto referenceNs = reference * 1e9 / frames;

        // "x realtime" is audio seconds over processing seconds: 60 s of audio processed in 0.5 s
        // prints 120.
        std::cout << "\nblock " << blockSize << ": reference loop " << std::fixed << std::setprecision (2) << referenceNs
                  << " ns/frame, " << std::setprecision (0) << seconds / reference << "x realtime\n";
        std::cout << "  " << std::left << std::setw (30) << "setting" << std::right << std::setw (12) << "ns/frame"
                  << std::setw (14) << "x realtime" << std::setw (14) << "x reference"
                  << "\n";

        for (const auto& setting : settings)
        {
            if (only.isNotEmpty() && ! juce::String (setting.name).contains (only))
                continue;

            // Best of `repeats`, each run on a freshly prepared path.
            const auto t = best (repeats, [&] { return timeVorel (setting, signal, blockSize); });
            std::cout << "  " << std::left << std::setw (30) << setting.name << std::right << std::fixed << std::setprecision (2)
                      << std::setw (12) << t * 1e9 / frames << std::setprecision (0) << std::setw (14) << seconds / t
                      << std::setprecision (2) << std::setw (14) << t / reference << "\n";
        }
    }

    // Not part of a plain run: it only serves choosing the slice length.
    if (only.isNotEmpty() && juce::String ("slices").contains (only))
    {
        // Long host blocks, 4096 and 8192, unless --block is given; --block can go no higher than
        // 8192.
        const std::vector<int> hostBlocks = blockGiven ? blockSizes : std::vector<int> { 4096, 8192 };
        const std::vector<int> slices { 256, 512, 1024, 2048 };

        for (const int blockSize : hostBlocks)
        {
            const auto reference = best (repeats, [&] { return timeReference (signal, blockSize); });
            std::cout << "\nblock " << blockSize << " in slices (ns/frame; in brackets x the unsliced path; reference loop "
                      << std::fixed << std::setprecision (2) << reference * 1e9 / frames << " ns/frame); slice "
                      << vorel::SignalPath::defaultSliceLength << " in use\n";
            std::cout << "  " << std::left << std::setw (28) << "setting" << std::right << std::setw (10) << "unsliced";

            for (const int slice : slices)
                std::cout << std::setw (16) << slice;

            std::cout << "\n";

            // Entries 0, 1 and 3: defaults at 1x, 2x and 8x.
            for (const int index : { 0, 1, 3 })
            {
                // The lengths take turns within each repeat, so a busy spell of the machine falls
                // on all of them alike; each keeps its best.
                const Setting& setting = settings[(size_t) index];
                // Slot 0 is the unsliced path, then one slot for each slice length. Each slot
                // starts at 1e30, so its first run always sets it.
                std::vector<double> times (slices.size() + 1, 1e30);

                // For v = 0, the slice length is the whole host block, so the path runs as one
                // slice per block.
                for (int r = 0; r < repeats; ++r)
                    for (size_t v = 0; v < times.size(); ++v)
                        times[v] =
                            std::min (times[v], timeVorel (setting, signal, blockSize, v == 0 ? blockSize : slices[v - 1]));

                std::cout << "  " << std::left << std::setw (28) << setting.name << std::right << std::fixed
                          << std::setprecision (2) << std::setw (10) << times[0] * 1e9 / frames;

                for (size_t v = 1; v < times.size(); ++v)
                    std::cout << std::setw (8) << times[v] * 1e9 / frames << " (" << std::setprecision (3) << times[v] / times[0]
                              << ")" << std::setprecision (2);

                std::cout << "\n";
            }
        }
    }

    if (only.isEmpty() || juce::String ("oversampler").contains (only))
    {
        constexpr int blockSize = 512;
        // The reference at the same block size as the oversamplers, timed in the same run.
        const auto reference = best (repeats, [&] { return timeReference (signal, blockSize); });

        std::cout << "\noversampler alone, block " << blockSize << ": wet and dry pair up and down, stereo (reference loop "
                  << std::fixed << std::setprecision (2) << reference * 1e9 / frames << " ns/frame)\n";
        std::cout << "  " << std::left << std::setw (8) << "factor" << std::right << std::setw (16) << "framework ns/fr"
                  << std::setw (14) << "x reference" << std::setw (12) << "ours ns/fr" << std::setw (14) << "x reference"
                  << std::setw (16) << "ours/framework"
                  << "\n";

        // Index 0 (1x) is skipped, since there is nothing to resample. The factor printed is 1 <<
        // index.
        for (int index = 1; index < vorel::numOversamplingIndices; ++index)
        {
            // Both are timed under the same repeats. "ours/framework" below 1 means our
            // oversampler is faster.
            const auto framework = best (repeats, [&] { return timeFrameworkOversamplers (signal, index, blockSize); });
            const auto ours = best (repeats, [&] { return timeHalfBandOversampler (signal, index, blockSize); });
            std::cout << "  " << std::left << std::setw (8) << (juce::String (1 << index) + "x") << std::right << std::fixed
                      << std::setprecision (2) << std::setw (16) << framework * 1e9 / frames << std::setw (14)
                      << framework / reference << std::setw (12) << ours * 1e9 / frames << std::setw (14) << ours / reference
                      << std::setw (16) << ours / framework << "\n";
        }
    }

    // Every section ran; exit code 0.
    return 0;
}
