// The stages of a slice, in the order the flows (SignalPathFlows.cpp) run them.
//
// Per-sample recurrences (filters, ballistics, DC blocker, delay lines, smoothers) run as scalar
// loops in double; everything between them runs over whole arrays, one channel at a time.

#include "SignalPath.h"

#include "SignalPathArrayStages.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

namespace stages = arrayStages;

void SignalPath::takeInput (const Routing& routing, const Slice& slice, juce::AudioBuffer<float>& main,
                            juce::AudioBuffer<float>& sidechain, std::array<PeakAndSquares, 2>& measured) noexcept
{
    const auto N = slice.numSamples;
    auto* const* audio = main.getArrayOfWritePointers();

    for (int c = 0; c < routing.channels; ++c)
        measured[(size_t) c] = stages::measureScrubbed (audio[c], N);

    stages::scrub (sidechain.getArrayOfWritePointers(), sidechain.getNumChannels(), N);
    bypassBuffers.captureInput (main, routing.mainChannels, N, routing.bypassed);
}

void SignalPath::trimAndEncodeInput (const Routing& routing, const Slice& slice, float* const* audio,
                                     std::array<PeakAndSquares, 2>& measured) noexcept
{
    const auto N = slice.numSamples, K = routing.channels;
    auto trimmed = true;

    if (smoothers.inputTrim.isSmoothing())
    {
        for (int n = 0; n < N; ++n)
        {
            const auto t = smoothers.inputTrim.getNextValue();

            for (int c = 0; c < K; ++c)
                audio[c][n] *= t;
        }
    }
    else if (const auto t = smoothers.inputTrim.getTargetValue(); t != 1.0f)
    {
        for (int c = 0; c < K; ++c)
            juce::FloatVectorOperations::multiply (audio[c], t, N);
    }
    else
    {
        trimmed = false;
    }

    if (routing.midSide)
    {
        auto* l = audio[0];
        auto* r = audio[1];

        for (int n = 0; n < N; ++n)
        {
            const auto left = l[n], right = r[n];
            l[n] = (left + right) * 0.5f;
            r[n] = (left - right) * 0.5f;
        }
    }

    // The trim and the encoding can overflow a finite input (FLT_MAX x 2): nothing infinite may
    // enter the delay lines or the filters, and the meters read what the path goes on with.
    // Without either the audio, and its measure, are as takeInput left them.
    if (trimmed || routing.midSide)
        for (int c = 0; c < K; ++c)
            measured[(size_t) c] = stages::measureScrubbed (audio[c], N);
}

void SignalPath::meterInput (const Routing& routing, const std::array<PeakAndSquares, 2>& measured, Measures& measures) noexcept
{
    // The dry signal is taken later, as the look lines hand the audio on: delayed as the audio.
    for (size_t c = 0; c < (size_t) routing.channels; ++c)
    {
        measures.inputPeak[c] = std::max (measures.inputPeak[c], measured[c].peak);
        measures.inputSquares[c] += measured[c].squares;
    }
}

SignalPath::Delayed SignalPath::readLookLines (const Routing& routing, const float* const* audio, const float* const* sidechain,
                                               int start, int length) noexcept
{
    auto& a0 = arrays[0];
    auto& a1 = arrays[1];
    const auto* audio0 = audio[0] + start;
    const auto* audio1 = routing.channels > 1 ? audio[1] + start : audio0;
    const Delayed lines { { a0.delayedDetector.data(), a1.delayedDetector.data() },
                          { a0.delayedAudio.data(), a1.delayedAudio.data() } };
    const auto* key0 = routing.external ? sidechain[0] + start : audio0;
    const auto* key1 = routing.external ? sidechain[routing.externalChannels > 1 ? 1 : 0] + start : audio1;

    if (! (routing.external && routing.midSide))
    {
        // Without look-ahead or look-behind the lines only keep their history: the stages read the
        // input itself instead of a copy of it.
        if (lookLines.passesThrough())
        {
            lookLines.writeOnly (key0, key1, audio0, audio1, length);
            return { { key0, key1 }, { audio0, audio1 } };
        }

        lookLines.processBlock (key0, key1, audio0, audio1, a0.delayedDetector.data(), a1.delayedDetector.data(),
                                a0.delayedAudio.data(), a1.delayedAudio.data(), length);
        return lines;
    }

    // The key's mid and side are formed in double and rounded once, frame by frame.
    for (int i = 0; i < length; ++i)
    {
        const double k0 = key0[i], k1 = key1[i];
        const auto mid = (k0 + k1) * 0.5, side = (k0 - k1) * 0.5;
        lookLines.process ((float) mid, (float) side, audio0[i], audio1[i], a0.delayedDetector[(size_t) i],
                           a1.delayedDetector[(size_t) i], a0.delayedAudio[(size_t) i], a1.delayedAudio[(size_t) i]);
    }

    return lines;
}

SignalPath::StretchGains SignalPath::smoothChannelGains (const Routing& routing, int length) noexcept
{
    // Set B's smoothers move with their targets even while unused; outside dual operation both
    // channels take set A's gains, so set B's values are only worked out to step a moving one.
    auto held = true;
    std::array<double, 2> inputTargets {}, outputTargets {};

    for (size_t c = 0; c < 2; ++c)
    {
        const auto& set = smoothers.sets[c];
        const auto used = c == 0 || routing.dual;

        if (used)
            held = held && ! set.inputGain.isSmoothing() && ! set.outputGain.isSmoothing();

        inputTargets[c] = (double) set.inputGain.getTargetValue();
        outputTargets[c] = (double) set.outputGain.getTargetValue();
    }

    for (size_t c = 0; c < 2; ++c)
    {
        auto& set = smoothers.sets[c];
        auto& a = arrays[c];
        const auto used = c == 0 || routing.dual;

        if ((used && ! held) || set.inputGain.isSmoothing())
            stages::fillSmoothed (set.inputGain, a.inputGain.data(), length);

        if ((used && ! held) || set.outputGain.isSmoothing())
            stages::fillSmoothed (set.outputGain, a.outputGain.data(), length);
    }

    const size_t second = routing.dual ? 1 : 0;
    StretchGains gains;
    gains.held = held;
    gains.input = { inputTargets[0], inputTargets[second] };
    gains.output = { outputTargets[0], outputTargets[second] };
    gains.inputs = { arrays[0].inputGain.data(), arrays[second].inputGain.data() };
    gains.outputs = { arrays[0].outputGain.data(), arrays[second].outputGain.data() };
    return gains;
}

// Settled gains (the usual case) are read as constants rather than from filled arrays; the
// arithmetic is the same.
void SignalPath::gainDetectorInputs (const Delayed& delayed, const StretchGains& gains, int length) noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        auto* detectorInput = arrays[c].detectorInput.data();

        if (gains.held)
            stages::gainDetectorInput (delayed.detector[c], stages::Constant<double> { gains.input[c] }, detectorInput, length);
        else
            stages::gainDetectorInput (delayed.detector[c], stages::PerSample<double> { gains.inputs[c] }, detectorInput, length);
    }
}

void SignalPath::applyGainsAndReduction (const Routing& routing, const Delayed& delayed, const StretchGains& gains,
                                         float* const* audio, int start, int length) noexcept
{
    // Outside dual operation channel 1 reads channel 0's reduction.
    auto* const* dry = dryBuffer.getArrayOfWritePointers();

    for (size_t c = 0; c < (size_t) routing.channels; ++c)
    {
        const auto* gain = arrays[routing.dual ? c : 0].gain.data();
        auto* out = audio[c] + start;
        auto* dryOut = dry[c] + start;

        if (gains.held)
            stages::applyGains (delayed.audio[c], stages::Constant<double> { gains.input[c] }, gain,
                                stages::Constant<double> { gains.output[c] }, out, dryOut, length);
        else
            stages::applyGains (delayed.audio[c], stages::PerSample<double> { gains.inputs[c] }, gain,
                                stages::PerSample<double> { gains.outputs[c] }, out, dryOut, length);
    }
}

void SignalPath::keepDetectorInput (int start, int length) noexcept
{
    // The gained detector input waits at the base rate for its oversampler.
    for (int c = 0; c < 2; ++c)
        stages::convert (arrays[(size_t) c].detectorInput.data(), detectorBuffer.getWritePointer (c) + start, length);
}

void SignalPath::applyChannelGains (const Routing& routing, const Delayed& delayed, const StretchGains& gains,
                                    float* const* audio, int start, int length) noexcept
{
    auto* const* dry = dryBuffer.getArrayOfWritePointers();

    for (size_t c = 0; c < (size_t) routing.channels; ++c)
    {
        auto* out = audio[c] + start;
        auto* dryOut = dry[c] + start;

        if (gains.held)
            stages::applyChannelGains (delayed.audio[c], stages::Constant<double> { gains.input[c] },
                                       stages::Constant<double> { gains.output[c] }, out, dryOut, length);
        else
            stages::applyChannelGains (delayed.audio[c], stages::PerSample<double> { gains.inputs[c] },
                                       stages::PerSample<double> { gains.outputs[c] }, out, dryOut, length);
    }
}

void SignalPath::playFilteredDetector (const Routing& routing, float* const* audio, int start, int length) noexcept
{
    for (int c = 0; c < routing.channels; ++c)
        stages::convert (arrays[(size_t) c].filtered.data(), audio[c] + start, length);
}

void SignalPath::detect (const Routing& routing, int length, bool oversampledFilters) noexcept
{
    // Two models in dual operation, one detector serving both channels otherwise. The sidechain
    // filters run on audio, never on a rectified signal: summed filters the sum, linked filters
    // each side and then takes the louder.
    auto& a0 = arrays[0];
    auto& a1 = arrays[1];
    auto& modelA = models[0];

    if (routing.dual)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& model = models[(size_t) c];
            auto& a = arrays[(size_t) c];
            model.filterDetector (a.detectorInput.data(), a.filtered.data(), length, oversampledFilters);

            for (int i = 0; i < length; ++i)
                a.magnitude[(size_t) i] = std::abs (a.filtered[(size_t) i]);

            ChannelModel::staticGainReduction (a.magnitude.data(), a.target.data(), a.limitAmount.data(), length,
                                               curves[(size_t) c]);
            model.followBallistics (a.target.data(), a.reduction.data(), length);
        }

        return;
    }

    if (routing.channels < 2 || routing.summed)
    {
        if (routing.channels >= 2)
            for (int i = 0; i < length; ++i)
                a0.detectorInput[(size_t) i] = (a0.detectorInput[(size_t) i] + a1.detectorInput[(size_t) i]) * 0.5;

        modelA.filterDetector (a0.detectorInput.data(), a0.filtered.data(), length, oversampledFilters);

        for (int i = 0; i < length; ++i)
            a0.magnitude[(size_t) i] = std::abs (a0.filtered[(size_t) i]);

        std::copy_n (a0.filtered.begin(), (size_t) length, a1.filtered.begin());
    }
    else
    {
        modelA.filterLinkedDetector (a0.detectorInput.data(), a1.detectorInput.data(), a0.filtered.data(), a1.filtered.data(),
                                     length, oversampledFilters);

        for (int i = 0; i < length; ++i)
            a0.magnitude[(size_t) i] = std::max (std::abs (a0.filtered[(size_t) i]), std::abs (a1.filtered[(size_t) i]));
    }

    ChannelModel::staticGainReduction (a0.magnitude.data(), a0.target.data(), a0.limitAmount.data(), length, curves[0]);
    modelA.followBallistics (a0.target.data(), a0.reduction.data(), length);
}

void SignalPath::captureAndMeasure (const Routing& routing, Measures& measures, int start, int length, int captureEvery) noexcept
{
    // One base-rate value of each channel's filtered detector goes to the display's ring.
    if (auto* ring = measures.capture)
    {
        for (int i = 0; i < length; ++i)
        {
            if ((start + i) % captureEvery != 0)
                continue;

            for (size_t c = 0; c < 2; ++c)
                ring->rings[c][(size_t) measures.captureIndex].store ((float) arrays[c].filtered[(size_t) i],
                                                                      std::memory_order_relaxed);

            measures.captureIndex = (measures.captureIndex + 1) & (DetectorCaptureRing::ringLength - 1);
        }
    }

    // One detector serves both channels unless they run as two.
    const auto detectors = routing.dual ? 2 : 1;

    for (size_t c = 0; c < (size_t) detectors; ++c)
    {
        // In locals: the compiler cannot tell the maxima from the arrays they are taken over.
        const auto& a = arrays[c];
        auto gainReduction = measures.gainReduction[c], limitAmount = measures.limitAmount[c];

        for (size_t i = 0; i < (size_t) length; ++i)
        {
            gainReduction = std::max (gainReduction, a.reduction[i]);
            limitAmount = std::max (limitAmount, a.limitAmount[i]);
        }

        measures.gainReduction[c] = gainReduction;
        measures.limitAmount[c] = limitAmount;
    }

    if (! routing.dual)
    {
        measures.gainReduction[1] = measures.gainReduction[0];
        measures.limitAmount[1] = measures.limitAmount[0];
    }
}

void SignalPath::gainsOfReduction (const Routing& routing, int length) noexcept
{
    // 10^(-dB/20), two at a time. In double: the gained audio is rounded to float once, and a
    // gain off by a float ulp would flip that rounding in many samples.
    // Outside dual operation channel 1 reads channel 0's gains.
    gainsOfReductionDb (arrays[0].reduction.data(), arrays[0].gain.data(), length);

    if (routing.dual)
        gainsOfReductionDb (arrays[1].reduction.data(), arrays[1].gain.data(), length);
}

SignalPath::Upsampled SignalPath::upsample (HalfBandOversampler& oversampler, const Routing& routing, const Slice& slice,
                                            float* const* audio) noexcept
{
    // The dry signal rides along in the oversampler's other two lanes, so it carries the same
    // latency as the wet one at no extra cost.
    const auto K = routing.channels;
    auto* const* dry = dryBuffer.getArrayOfWritePointers();
    oversampler.processUp (audio[0], K > 1 ? audio[1] : nullptr, dry[0], K > 1 ? dry[1] : nullptr, slice.numSamples, slice.last);
    return { { oversampler.wet (0), K > 1 ? oversampler.wet (1) : nullptr }, slice.numSamples * oversampler.getFactor() };
}

void SignalPath::downsample (HalfBandOversampler& oversampler, const Routing& routing, const Slice& slice,
                             float* const* audio) noexcept
{
    const auto N = slice.numSamples, K = routing.channels;
    auto* const* dry = dryBuffer.getArrayOfWritePointers();
    oversampler.processDown (audio[0], K > 1 ? audio[1] : nullptr, dry[0], K > 1 ? dry[1] : nullptr, N, slice.last);

    // A huge (finite) sample overflows the filter memories to infinity, and from there to NaN
    // for good: the lanes that went non-finite start again next slice.
    if (const auto lanes = oversampler.nonFiniteLanes(); lanes != 0)
    {
        oversampler.reset (lanes);

        if ((lanes & HalfBandOversampler::dryLanes) != 0)
            stages::scrub (dry, K, N);
    }
}

void SignalPath::detectOversampled (const Routing& routing, const Slice& slice, Measures& measures,
                                    const Upsampled& upsampled) noexcept
{
    // The detector's input, gained at the base rate, goes up by the same factor as the audio; the
    // gain reduction then follows the oversampled signal and applies to the oversampled audio.
    auto* oversampler = detectorOversamplers.get (routing.oversamplingIndex);
    oversampler->processUp (detectorBuffer.getReadPointer (0), detectorBuffer.getReadPointer (1), nullptr, nullptr,
                            slice.numSamples, slice.last);

    if (oversampler->nonFiniteLanes() != 0)
        oversampler->reset();

    const float* upsampledDetector[2] { oversampler->wet (0), oversampler->wet (routing.channels > 1 ? 1 : 0) };

    for (int start = 0; start < upsampled.numSamples; start += stretchLength)
    {
        const auto length = juce::jmin (stretchLength, upsampled.numSamples - start);

        for (int c = 0; c < 2; ++c)
            stages::convert (upsampledDetector[c] + start, arrays[(size_t) c].detectorInput.data(), length);

        detect (routing, length, true);
        captureAndMeasure (routing, measures, start, length, oversampler->getFactor());
        gainsOfReduction (routing, length);

        for (int c = 0; c < routing.channels; ++c)
            stages::applyReduction (arrays[routing.dual ? (size_t) c : 0].gain.data(), upsampled.channels[(size_t) c] + start,
                                    length);
    }
}

void SignalPath::saturate (const Routing& routing, float* const* audio, int numSamples) noexcept
{
    for (int c = 0; c < routing.channels; ++c)
        models[(size_t) c].saturate (audio[c], numSamples);
}

bool SignalPath::finishOutput (const Routing& routing, const Slice& slice, float* const* audio, Measures& measures) noexcept
{
    // The DC blocker, the mix with the aligned dry signal, the output level (trim times the
    // oversampling fade) with the decoding, and the output meters.
    const auto N = slice.numSamples, K = routing.channels;
    const auto* const* dry = dryBuffer.getArrayOfReadPointers();
    auto& modelA = models[0];
    auto& modelB = models[1];
    auto& mixA = smoothers.sets[0].mix;
    auto& mixB = smoothers.sets[routing.dual ? 1u : 0u].mix;
    float* wet1 = K > 1 ? audio[1] : nullptr;
    const float* dry1 = K > 1 ? dry[1] : nullptr;

    const auto settled = oversamplingSwitch.isSettled() && ! smoothers.outputTrim.isSmoothing()
                         && ! smoothers.sets[0].mix.isSmoothing() && ! smoothers.sets[1].mix.isSmoothing();

    if (settled)
    {
        const auto level = smoothers.outputTrim.getTargetValue();
        stages::blockDcAndMix (modelA, modelB, audio[0], wet1, dry[0], dry1, stages::Constant<float> { mixA.getTargetValue() },
                               stages::Constant<float> { mixB.getTargetValue() }, N);

        if (routing.midSide || level != 1.0f)
            stages::applyOutputLevel (audio[0], wet1, routing.midSide, stages::Constant<float> { level }, N);
    }
    else
    {
        const auto fadeStep = 1.0f / (float) OversamplingSwitch::fadeLength (sampleRate);

        for (int start = 0; start < N; start += stretchLength)
        {
            const auto length = juce::jmin (stretchLength, N - start);

            // Both channels' mix smoothers move, whichever of them the block uses.
            for (size_t c = 0; c < 2; ++c)
                stages::fillSmoothed (smoothers.sets[c].mix, arrays[c].mix.data(), length);

            stages::fillSmoothed (smoothers.outputTrim, outputLevel.data(), length);

            for (int i = 0; i < length; ++i)
                outputLevel[(size_t) i] *= oversamplingSwitch.nextGain (fadeStep);

            stages::blockDcAndMix (modelA, modelB, audio[0] + start, wet1 != nullptr ? wet1 + start : nullptr, dry[0] + start,
                                   dry1 != nullptr ? dry1 + start : nullptr, stages::PerSample<float> { arrays[0].mix.data() },
                                   stages::PerSample<float> { arrays[routing.dual ? 1u : 0u].mix.data() }, length);
            stages::applyOutputLevel (audio[0] + start, wet1 != nullptr ? wet1 + start : nullptr, routing.midSide,
                                      stages::PerSample<float> { outputLevel.data() }, length);
        }
    }

    // True when every output sample is finite: squares summed in double overflow only from a
    // sample that is not.
    auto finite = true;

    for (int c = 0; c < K; ++c)
    {
        const auto measured = peakAndSquares (audio[c], N);
        measures.outputPeak[(size_t) c] = std::max (measures.outputPeak[(size_t) c], measured.peak);
        measures.outputSquares[(size_t) c] += measured.squares;
        finite = finite && std::isfinite (measured.squares);
    }

    return finite;
}

void SignalPath::meterListenOutput (const Routing& routing, const Slice& slice, const juce::AudioBuffer<float>& main,
                                    Measures& measures) const noexcept
{
    const auto N = slice.numSamples;

    for (int c = 0; c < routing.channels; ++c)
    {
        const auto rms = (double) main.getRMSLevel (c, 0, N);
        measures.outputPeak[(size_t) c] = std::max (measures.outputPeak[(size_t) c], (double) main.getMagnitude (c, 0, N));
        measures.outputSquares[(size_t) c] += N * rms * rms;
    }
}

} // namespace vorel
