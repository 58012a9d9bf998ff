// VorelProcessor::processBlock: the whole compressor path of one host block.
//
// Order: block set-up and reads, input trim and mid-side encoding, the detector and gain at the
// base rate, the oversampled gain and saturation stage, dry alignment, the oversampling fade, DC
// blocker, mix, output trim and decoding, then meters, host reporting and the bypass crossfade.

#include "VorelProcessor.h"

#include "FiniteCheck.h"

#include <cmath>

namespace vorel
{

namespace
{
// A level that overflowed reads as silence rather than put an infinity on the meters.
inline double dbOf (double v) noexcept { return 20.0 * std::log10 ((std::isfinite (v) ? v : 0.0) + 1e-9); }
// 10^(-dB/20), as exp: the same value, at a fraction of pow's cost per sample.
inline double gainOfReduction (double reductionDb) noexcept
{
    constexpr double ln10Over20 = 0.11512925464970229;
    return std::exp (-reductionDb * ln10Over20);
}
inline float gainFromDb (float dB) noexcept { return (float) std::pow (10.0, (double) dB / 20.0); }

/** A view of some channels of the host buffer, without allocating. */
juce::AudioBuffer<float> channelView (juce::AudioBuffer<float>& buffer, int first, int count, int numSamples)
{
    count = juce::jlimit (0, juce::jmax (0, buffer.getNumChannels() - first), count);
    return { buffer.getArrayOfWritePointers() + (count > 0 ? first : 0), count, numSamples };
}

/** True when a sample had to be replaced. */
bool scrub (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    bool any = false;

    for (int c = 0; c < channels; ++c)
        any = scrubNonFinite (buffer.getWritePointer (c), numSamples) || any;

    return any;
}

bool allFinite (const juce::dsp::AudioBlock<float>& block, int channels) noexcept
{
    for (int c = 0; c < channels; ++c)
        if (! vorel::allFinite (block.getChannelPointer ((size_t) c), (int) block.getNumSamples()))
            return false;

    return true;
}

struct CombinedDetector
{
    DetectorOutput a, b;
};

/** The gain reduction of one detector frame: two models in dual operation, one linked detector
    serving both channels otherwise. */
CombinedDetector detect (ChannelModel& modelA, ChannelModel& modelB, double x0, double x1, int numChannels, bool dual,
                         bool summed, const ChannelSettings& settingsA, const ChannelSettings& settingsB,
                         bool oversampled) noexcept
{
    if (dual)
        return { modelA.computeGainReduction (x0, settingsA, oversampled),
                 modelB.computeGainReduction (x1, settingsB, oversampled) };

    // The sidechain filters run on audio, never on a rectified signal: summed filters the sum,
    // linked filters each side and then takes the louder.
    if (numChannels < 2 || summed)
    {
        const auto a = modelA.computeGainReduction (numChannels < 2 ? x0 : (x0 + x1) * 0.5, settingsA, oversampled);
        return { a, a };
    }

    const auto linked = modelA.computeLinkedGainReduction (x0, x1, settingsA, oversampled);
    auto b = linked.output;
    b.filtered = linked.filtered1;
    return { linked.output, b };
}
/** One base-rate value of each channel's filtered detector into the display's ring. */
inline void capture (DetectorCaptureRing& ring, int& index, const CombinedDetector& result) noexcept
{
    ring.rings[0][(size_t) index].store ((float) result.a.filtered, std::memory_order_relaxed);
    ring.rings[1][(size_t) index].store ((float) result.b.filtered, std::memory_order_relaxed);
    index = (index + 1) & (DetectorCaptureRing::ringLength - 1);
}
} // namespace

void VorelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Before the first preparation nothing is sized for audio: leave the buffer as the host gave it.
    if (! prepared.load (std::memory_order_acquire))
        return;

    heldValueReporter->noteAudioThread();

    // A block longer than prepared runs in slices of the prepared length: every buffer stays the
    // size preparation gave it, and no block allocates. The slices are views of the host buffer
    // (up to 32 channels need no allocation for the view).
    const auto total = buffer.getNumSamples();
    const auto slice = juce::jmax (1, maximumBlockSize.load (std::memory_order_relaxed));

    if (total <= slice)
    {
        processSlice (buffer);
        return;
    }

    for (int start = 0; start < total; start += slice)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       juce::jmin (slice, total - start));
        processSlice (view);
    }
}

void VorelProcessor::processSlice (juce::AudioBuffer<float>& buffer)
{
    //==============================================================================
    // Block set-up.
    const auto N = buffer.getNumSamples();
    const auto mainBusChannels = getMainBusNumInputChannels();
    auto main = channelView (buffer, 0, mainBusChannels, N);
    auto sidechain = channelView (buffer, mainBusChannels, getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0, N);
    const auto mainChannels = main.getNumChannels();
    const auto K = juce::jmin (mainChannels, 2);

    if (N == 0 || K == 0)
        return;

    scrub (main, K, N);
    scrub (sidechain, sidechain.getNumChannels(), N);
    bypassBuffers.captureInput (main, mainChannels, N);

    const auto bypass = switchIsOn (getRawParameter (globalIndex::bypass));
    const auto stereoMode = getStereoMode();
    const auto midSide = K >= 2 && stereoMode == 2;
    const auto dual = K >= 2 && (stereoMode == 1 || stereoMode == 2);
    const auto summed = switchIsOn (getRawParameter (globalIndex::sumSc));
    const auto external = sidechain.getNumChannels() > 0
                          && choiceIndex (getRawParameter (globalIndex::scSource), scSourceChoices.size(), 0) == 1;
    const auto settingsA = readChannelSettings (*this, "");
    const auto settingsB = readChannelSettings (*this, setBSuffix);
    const auto& settingsForB = dual ? settingsB : settingsA;

    modelA.inputGainSmoother.setTargetValue ((float) settingsA.inputGain);
    modelA.outputGainSmoother.setTargetValue ((float) settingsA.outputGain);
    modelA.mixSmoother.setTargetValue ((float) settingsA.mix);
    modelB.inputGainSmoother.setTargetValue ((float) settingsForB.inputGain);
    modelB.outputGainSmoother.setTargetValue ((float) settingsForB.outputGain);
    modelB.mixSmoother.setTargetValue ((float) settingsForB.mix);
    inputTrimSmoother.setTargetValue (gainFromDb (getRawParameter (globalIndex::inputTrim)));
    outputTrimSmoother.setTargetValue (gainFromDb (getRawParameter (globalIndex::outputTrim)));

    // Input trim, then mid-side encoding.
    for (int n = 0; n < N; ++n)
    {
        const auto t = inputTrimSmoother.getNextValue();

        for (int c = 0; c < K; ++c)
            main.getWritePointer (c)[n] *= t;

        if (midSide)
        {
            auto* l = main.getWritePointer (0);
            auto* r = main.getWritePointer (1);
            const auto left = l[n], right = r[n];
            l[n] = (left + right) * 0.5f;
            r[n] = (left - right) * 0.5f;
        }
    }

    // The trim and the encoding can overflow a finite input (FLT_MAX x 2): nothing infinite may
    // enter the delay lines or the filters.
    scrub (main, K, N);

    dryBuffer.setSize (K, N, false, false, true);

    for (int c = 0; c < K; ++c)
        dryBuffer.copyFrom (c, 0, main, c, 0, N);

    std::array<double, 2> inputPeak {}, inputRms {};

    for (int c = 0; c < K; ++c)
    {
        inputPeak[(size_t) c] = (double) dryBuffer.getMagnitude (c, 0, N);
        inputRms[(size_t) c] = (double) dryBuffer.getRMSLevel (c, 0, N);
    }

    if (dual && ! lastBlockDual)
    {
        modelB.resetBallistics();
        modelB.highPass.reset();
        modelB.oversampledHighPass.reset();
        modelB.equaliser.reset();
        modelB.oversampledEqualiser.reset();
    }

    lastBlockDual = dual;

    // A look-ahead change is only stored here; the message thread tells the host.
    if (refreshLookTimes())
        computeLatency();

    lookLines.setBlockDelays (lookLines.aheadSamples.load (std::memory_order_relaxed),
                              lookLines.behindSamples.load (std::memory_order_relaxed));

    const auto captureOn = captureRing.captureEnabled.load (std::memory_order_relaxed);
    const auto listen = sidechainListen.load (std::memory_order_relaxed);
    auto captureIndex = captureRing.writeIndex.load (std::memory_order_relaxed) & (DetectorCaptureRing::ringLength - 1);

    //==============================================================================
    // Oversampling switch: changes fade out at the end of a block, switch at the next, fade back in.
    const auto fs = preparedSampleRate.load (std::memory_order_relaxed);

    if (! listen)
    {
        if (oversamplingSwitch.control (activeOversamplingIndex(), options.detOs.load (std::memory_order_relaxed) != 0 ? 1 : 0,
                                        N, 1.0f / (float) OversamplingSwitch::fadeLength (fs)))
        {
            const auto index = oversamplingSwitch.currentIndex;

            if (auto* oversampler = mainOversamplers.get (index))
            {
                oversampler->reset();
                dryOversamplers.get (index)->reset();
                detectorOversamplers.get (index)->reset();
            }
        }
    }

    const auto osIndex = oversamplingSwitch.currentIndex;
    const auto factor = 1 << osIndex;
    const auto detectorOversampled = ! listen && oversamplingSwitch.currentDetectorOs != 0 && osIndex > 0
                                     && mainOversamplers.get (osIndex) != nullptr;
    const auto detectorRate = detectorOversampled ? factor * fs : fs;

    if (detectorRate != lastDetectorRate || std::isnan (detectorRate) || std::isnan (lastDetectorRate))
    {
        modelA.setDetectorRate (detectorRate);
        modelB.setDetectorRate (detectorRate);
        lastDetectorRate = detectorRate;
    }

    if (detectorOversampled && detectorRate != lastOversampledDetectorRate)
    {
        for (auto* model : { &modelA, &modelB })
        {
            model->oversampledEqualiser.setSampleRate (detectorRate);
            model->oversampledEqualiser.reset();
            model->oversampledHighPass.reset();
        }

        lastOversampledDetectorRate = detectorRate;
    }

    if (detectorOversampled != lastDetectorOversampled)
    {
        for (auto* model : { &modelA, &modelB })
        {
            if (detectorOversampled)
            {
                model->oversampledHighPass.reset();
                model->oversampledEqualiser.reset();
            }
            else
            {
                model->highPass.reset();
                model->equaliser.reset();
            }
        }

        lastDetectorOversampled = detectorOversampled;
    }

    const auto setCoefficients = [&] (ChannelModel& model, const ChannelSettings& settings)
    {
        model.highPass.setCutoff (fs, settings.scHpfFrequency);
        model.equaliser.update (settings.eqFrequency, settings.eqGainDb, settings.eqQ);
        model.setAttackRelease (settings.attack, settings.release);

        if (detectorOversampled)
        {
            model.oversampledHighPass.setCutoff (lastOversampledDetectorRate, settings.scHpfFrequency);
            model.oversampledEqualiser.update (settings.eqFrequency, settings.eqGainDb, settings.eqQ);
        }
    };

    setCoefficients (modelA, settingsA);
    // Drive and bias glide over 20 ms of the rate the saturator runs at (the oversampled one when a
    // factor is active), as the gains glide, so automating them or the revision adds no zipper.
    const auto saturatorRate = mainOversamplers.get (osIndex) != nullptr ? factor * fs : fs;
    const auto saturatorRamp = (int) (0.02 * saturatorRate);
    modelA.saturator.setTargetDriveAndBias (settingsA.drive, settingsA.bias, saturatorRamp);
    modelB.saturator.setTargetDriveAndBias (settingsA.drive, settingsA.bias, saturatorRamp);

    if (dual)
        setCoefficients (modelB, settingsB);

    //==============================================================================
    // The detector and the gain at the base rate (or the detector's input, when it runs oversampled).
    BlockMaxima maxima;
    auto* out0 = main.getWritePointer (0);
    auto* out1 = K > 1 ? main.getWritePointer (1) : nullptr;
    auto* dry0 = dryBuffer.getWritePointer (0);
    auto* dry1 = K > 1 ? dryBuffer.getWritePointer (1) : nullptr;
    const auto sidechainChannels = sidechain.getNumChannels();
    const auto* sc0 = external ? sidechain.getReadPointer (0) : nullptr;
    const auto* sc1 = external ? sidechain.getReadPointer (sidechainChannels > 1 ? 1 : 0) : nullptr;

    for (int n = 0; n < N; ++n)
    {
        const double a = modelA.inputGainSmoother.getNextValue();
        const double o = modelA.outputGainSmoother.getNextValue();
        const double b = modelB.inputGainSmoother.getNextValue();
        const double p = modelB.outputGainSmoother.getNextValue();
        const auto g1 = dual ? b : a;
        const auto o1 = dual ? p : o;

        double d0, d1;

        if (external)
        {
            d0 = sc0[n];
            d1 = sc1[n];

            if (midSide)
            {
                const auto m = (d0 + d1) * 0.5, s = (d0 - d1) * 0.5;
                d0 = m;
                d1 = s;
            }
        }
        else
        {
            d0 = out0[n];
            d1 = K > 1 ? out1[n] : out0[n];
        }

        const auto s0 = out0[n];
        const auto s1 = K > 1 ? out1[n] : out0[n];
        float e0, e1, t0, t1;
        lookLines.process ((float) d0, (float) d1, s0, s1, e0, e1, t0, t1);

        if (detectorOversampled)
        {
            detectorBuffer.setSample (0, n, (float) (e0 * a));
            detectorBuffer.setSample (1, n, (float) (e1 * g1));
            out0[n] = (float) (t0 * a * o);
            dry0[n] = t0;

            if (K > 1)
            {
                out1[n] = (float) (t1 * g1 * o1);
                dry1[n] = t1;
            }

            continue;
        }

        const auto result = detect (modelA, modelB, e0 * a, e1 * g1, K, dual, summed, settingsA, settingsB, false);

        if (captureOn)
            capture (captureRing, captureIndex, result);

        maxima.include (result.a, result.b);

        if (listen)
        {
            out0[n] = (float) result.a.filtered;

            if (K > 1)
                out1[n] = (float) result.b.filtered;

            continue;
        }

        const auto gainA = gainOfReduction (result.a.gainReductionDb);
        out0[n] = (float) (t0 * a * gainA * o);
        dry0[n] = t0;

        if (K > 1)
        {
            const auto gainB = dual ? gainOfReduction (result.b.gainReductionDb) : gainA;
            out1[n] = (float) (t1 * g1 * gainB * o1);
            dry1[n] = t1;
        }
    }

    if (captureOn && ! detectorOversampled)
        captureRing.writeIndex.store (captureIndex, std::memory_order_relaxed);

    //==============================================================================
    // Saturation (oversampled when a factor is active), dry alignment, fade, DC blocker, mix,
    // output trim and decoding.
    std::array<double, 2> outputPeak {}, outputSquares {};

    if (listen)
    {
        for (int c = 0; c < K; ++c)
        {
            const auto rms = (double) main.getRMSLevel (c, 0, N);
            outputPeak[(size_t) c] = (double) main.getMagnitude (c, 0, N);
            outputSquares[(size_t) c] = N * rms * rms;
        }
    }
    else
    {
        processOversampledStage (main, N, K, dual, summed, captureOn, settingsA, settingsB, detectorOversampled,
                                 captureIndex, maxima);

        const auto fadeStep = 1.0f / (float) OversamplingSwitch::fadeLength (fs);

        for (int n = 0; n < N; ++n)
        {
            const auto fade = oversamplingSwitch.nextGain (fadeStep);
            const auto t = outputTrimSmoother.getNextValue();
            const auto mA = modelA.mixSmoother.getNextValue();
            const auto mB = modelB.mixSmoother.getNextValue();
            const auto gain = t * fade;

            out0[n] = (1.0f - mA) * dry0[n] + (float) modelA.dcBlocker.processSample ((double) out0[n]) * mA;

            if (K > 1)
            {
                const auto m = dual ? mB : mA;
                out1[n] = (1.0f - m) * dry1[n] + (float) modelB.dcBlocker.processSample ((double) out1[n]) * m;
            }

            if (midSide)
            {
                const auto mid = out0[n], side = out1[n];
                out0[n] = (mid + side) * gain;
                out1[n] = (mid - side) * gain;
            }
            else
            {
                out0[n] *= gain;

                if (K > 1)
                    out1[n] *= gain;
            }

            for (int j = 0; j < K; ++j)
            {
                const auto v = (double) (j == 0 ? out0[n] : out1[n]);
                outputPeak[(size_t) j] = std::max (outputPeak[(size_t) j], std::abs (v));
                outputSquares[(size_t) j] += v * v;
            }
        }
    }

    //==============================================================================
    // Meters, host reporting, bypass.
    for (size_t slot = 0; slot < 2; ++slot)
    {
        auto& m = meters.channels[slot];
        m.inputPeakDb.exchange ((float) dbOf (inputPeak[slot]), std::memory_order_relaxed);
        m.outputPeakDb.exchange ((float) dbOf (outputPeak[slot]), std::memory_order_relaxed);
        m.inputRmsDb.exchange ((float) dbOf (inputRms[slot]), std::memory_order_relaxed);
        m.outputRmsDb.exchange ((float) dbOf (std::sqrt (outputSquares[slot] / std::max (N, 1))), std::memory_order_relaxed);
        m.gainReductionDb.exchange ((float) maxima.gainReduction[slot], std::memory_order_relaxed);
        m.limitAmountDb.exchange ((float) maxima.limitAmount[slot], std::memory_order_relaxed);
    }

    const auto reported = bypass ? 0.0f : (float) std::max (maxima.gainReduction[0], maxima.gainReduction[1]);
    hostGainReduction->exchange (reported);

    if (compGrMeter != nullptr && std::abs (reported - lastCompGrMeterValue) > 0.005f)
    {
        lastCompGrMeterValue = reported;
        const auto& range = compGrMeter->getNormalisableRange();
        compGrMeter->setValueNotifyingHost (range.convertTo0to1 (juce::jlimit (0.0f, 40.0f, reported)));
    }

    bypassBuffers.apply (main, mainChannels, N, bypass);

    // An overflow anywhere in the path must neither reach the host nor stay in a memory for good.
    if (scrub (main, mainChannels, N))
        recoverFromNonFinite();
}

void VorelProcessor::recoverFromNonFinite() noexcept
{
    for (auto* model : { &modelA, &modelB })
        if (! model->isFinite())
            model->resetState();

    if (! lookLines.isFinite())
        lookLines.clear();

    const auto index = oversamplingSwitch.currentIndex;
    mainOversamplers.reset (index);
    dryOversamplers.reset (index);
    detectorOversamplers.reset (index);
}

void VorelProcessor::processOversampledStage (juce::AudioBuffer<float>& main, int N, int K, bool dual, bool summed,
                                              bool captureOn, const ChannelSettings& settingsA,
                                              const ChannelSettings& settingsB, bool detectorOversampled,
                                              int& captureIndex, BlockMaxima& maxima) noexcept
{
    const auto k = oversamplingSwitch.currentIndex;
    auto* oversampler = mainOversamplers.get (k);

    if (oversampler == nullptr)
    {
        for (int n = 0; n < N; ++n)
        {
            main.setSample (0, n, (float) modelA.saturator.processSample (main.getSample (0, n)));

            if (K > 1)
                main.setSample (1, n, (float) modelB.saturator.processSample (main.getSample (1, n)));
        }

        return;
    }

    juce::dsp::AudioBlock<float> mainBlock (main.getArrayOfWritePointers(), (size_t) K, (size_t) N);
    auto up = oversampler->processSamplesUp (mainBlock);
    const auto upSamples = (int) up.getNumSamples();

    // A huge (finite) sample overflows the oversamplers' filter memories to infinity, and from
    // there to NaN for good: each one that put out a non-finite value starts again next block.
    const auto mainOverflowed = ! allFinite (up, K);
    auto* x0 = up.getChannelPointer (0);
    auto* x1 = K > 1 ? up.getChannelPointer (1) : nullptr;

    if (detectorOversampled)
    {
        juce::dsp::AudioBlock<float> detectorBlock (detectorBuffer.getArrayOfWritePointers(), 2, (size_t) N);
        auto detectorUp = detectorOversamplers.get (k)->processSamplesUp (detectorBlock);

        if (! allFinite (detectorUp, 2))
            detectorOversamplers.reset (k);

        const auto* u0 = detectorUp.getChannelPointer (0);
        const auto* u1 = detectorUp.getChannelPointer (K > 1 ? 1 : 0);
        const auto factor = 1 << k;

        for (int m = 0; m < upSamples; ++m)
        {
            const auto result = detect (modelA, modelB, u0[m], u1[m], K, dual, summed, settingsA, settingsB, true);

            if (captureOn && m % factor == 0)
                capture (captureRing, captureIndex, result);

            maxima.include (result.a, result.b);

            const auto gainA = gainOfReduction (result.a.gainReductionDb);
            x0[m] = (float) modelA.saturator.processSample (x0[m] * gainA);

            if (K > 1)
                x1[m] = (float) modelB.saturator.processSample (x1[m] * (dual ? gainOfReduction (result.b.gainReductionDb) : gainA));
        }

        if (captureOn)
            captureRing.writeIndex.store (captureIndex, std::memory_order_relaxed);
    }
    else
    {
        for (int m = 0; m < upSamples; ++m)
        {
            x0[m] = (float) modelA.saturator.processSample (x0[m]);

            if (K > 1)
                x1[m] = (float) modelB.saturator.processSample (x1[m]);
        }
    }

    oversampler->processSamplesDown (mainBlock);

    if (mainOverflowed || ! allFinite (mainBlock, K))
        oversampler->reset();

    // The dry signal goes up and down through a twin oversampler so it carries the same latency.
    auto* dryOversampler = dryOversamplers.get (k);
    juce::dsp::AudioBlock<float> dryBlock (dryBuffer.getArrayOfWritePointers(), (size_t) K, (size_t) N);
    dryOversampler->processSamplesUp (dryBlock);
    dryOversampler->processSamplesDown (dryBlock);

    if (! allFinite (dryBlock, K))
    {
        dryOversampler->reset();
        scrub (dryBuffer, K, N);
    }
}

} // namespace vorel
