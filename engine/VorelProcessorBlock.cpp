// VorelProcessor::processBlock: the whole compressor path of one host block, as a list of stages
// over arrays (processSlice reads as that list).
//
// Per sample recurrences (filters, ballistics, DC blocker, delay lines, smoothers) run as scalar
// loops in double; everything between them runs over whole arrays.

#include "VorelProcessor.h"

#include "FiniteCheck.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

namespace
{
inline float gainFromDb (float dB) noexcept { return dB == 0.0f ? 1.0f : (float) std::pow (10.0, (double) dB / 20.0); }

/** A view of some channels of the host buffer, without allocating. */
juce::AudioBuffer<float> channelView (juce::AudioBuffer<float>& buffer, int first, int count, int numSamples)
{
    count = juce::jlimit (0, juce::jmax (0, buffer.getNumChannels() - first), count);
    return { buffer.getArrayOfWritePointers() + (count > 0 ? first : 0), count, numSamples };
}

/** A smoother's next values, as doubles; a settled one fills its constant. */
void fillSmoothed (juce::SmoothedValue<float>& smoother, double* values, int length) noexcept
{
    if (! smoother.isSmoothing())
    {
        std::fill_n (values, length, (double) smoother.getTargetValue());
        return;
    }

    for (int i = 0; i < length; ++i)
        values[i] = smoother.getNextValue();
}

/** True when a sample had to be replaced. */
bool scrub (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    bool any = false;

    for (int c = 0; c < channels; ++c)
        any = scrubNonFinite (buffer.getWritePointer (c), numSamples) || any;

    return any;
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
    const auto N = buffer.getNumSamples();
    const auto mainBusChannels = getMainBusNumInputChannels();
    auto main = channelView (buffer, 0, mainBusChannels, N);
    auto sidechain = channelView (buffer, mainBusChannels, getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0, N);
    Block block { main, sidechain };

    if (! beginBlock (block))
        return;

    trimAndEncodeInput (block);
    copyDryAndMeterInput (block);

    // The detector and the gain at the base rate (or only the detector's input, when the detector
    // runs oversampled), a stretch at a time.
    for (int start = 0; start < N; start += StageScratch::length)
    {
        const auto length = juce::jmin (StageScratch::length, N - start);
        readDelayedInputs (block, start, length);

        if (block.detectorOversampled)
        {
            storeOversampledDetectorInputs (block, start, length);
            continue;
        }

        detect (block, length, false);
        captureAndMeasure (block, start, length, 1);

        if (block.listen)
        {
            playFilteredDetector (block, start, length);
            continue;
        }

        computeGains (block, length);
        applyGains (block, start, length);
    }

    if (block.listen)
    {
        meterListenOutput (block);
    }
    else
    {
        saturateOversampled (block);
        finishOutput (block);
    }

    if (block.captureOn)
        captureRing.writeIndex.store (block.captureIndex, std::memory_order_relaxed);

    publishBlockResults (block);
    bypassBuffers.apply (main, block.mainChannels, N, block.bypass);

    // An overflow anywhere in the path must neither reach the host nor stay in a memory for good.
    if (scrub (main, block.mainChannels, N))
        recoverFromNonFinite();
}

//==============================================================================
bool VorelProcessor::beginBlock (Block& block) noexcept
{
    auto& main = block.main;
    const auto N = main.getNumSamples();
    block.numSamples = N;
    block.mainChannels = main.getNumChannels();
    const auto K = block.numChannels = juce::jmin (block.mainChannels, 2);

    if (N == 0 || K == 0)
        return false;

    scrub (main, K, N);
    scrub (block.sidechain, block.sidechain.getNumChannels(), N);
    bypassBuffers.captureInput (main, block.mainChannels, N);

    block.bypass = switchIsOn (getRawParameter (globalIndex::bypass));
    const auto stereoMode = getStereoMode();
    block.midSide = K >= 2 && stereoMode == 2;
    block.dual = K >= 2 && (stereoMode == 1 || stereoMode == 2);
    block.summed = switchIsOn (getRawParameter (globalIndex::sumSc));
    block.external = block.sidechain.getNumChannels() > 0
                     && choiceIndex (getRawParameter (globalIndex::scSource), scSourceChoices.size(), 0) == 1;
    block.settingsA = readChannelSettings (*this, "");
    block.settingsB = readChannelSettings (*this, setBSuffix);
    const auto& settingsA = block.settingsA;
    const auto& settingsForB = block.dual ? block.settingsB : settingsA;

    modelA.inputGainSmoother.setTargetValue ((float) settingsA.inputGain);
    modelA.outputGainSmoother.setTargetValue ((float) settingsA.outputGain);
    modelA.mixSmoother.setTargetValue ((float) settingsA.mix);
    modelB.inputGainSmoother.setTargetValue ((float) settingsForB.inputGain);
    modelB.outputGainSmoother.setTargetValue ((float) settingsForB.outputGain);
    modelB.mixSmoother.setTargetValue ((float) settingsForB.mix);
    inputTrimSmoother.setTargetValue (gainFromDb (getRawParameter (globalIndex::inputTrim)));
    outputTrimSmoother.setTargetValue (gainFromDb (getRawParameter (globalIndex::outputTrim)));

    if (block.dual && ! lastBlockDual)
    {
        modelB.resetBallistics();
        modelB.highPass.reset();
        modelB.oversampledHighPass.reset();
        modelB.equaliser.reset();
        modelB.oversampledEqualiser.reset();
    }

    lastBlockDual = block.dual;

    // A look-ahead change is only stored here; the message thread tells the host.
    if (refreshLookTimes())
        computeLatency();

    lookLines.setBlockDelays (lookLines.aheadSamples.load (std::memory_order_relaxed),
                              lookLines.behindSamples.load (std::memory_order_relaxed));

    block.captureOn = captureRing.captureEnabled.load (std::memory_order_relaxed);
    block.listen = sidechainListen.load (std::memory_order_relaxed);
    block.captureIndex = captureRing.writeIndex.load (std::memory_order_relaxed) & (DetectorCaptureRing::ringLength - 1);

    // Oversampling switch: changes fade out at the end of a block, switch at the next, fade back in.
    const auto fs = block.sampleRate = preparedSampleRate.load (std::memory_order_relaxed);

    if (! block.listen)
    {
        if (oversamplingSwitch.control (activeOversamplingIndex(), options.detOs.load (std::memory_order_relaxed) != 0 ? 1 : 0,
                                        N, 1.0f / (float) OversamplingSwitch::fadeLength (fs)))
        {
            mainOversamplers.reset (oversamplingSwitch.currentIndex);
            detectorOversamplers.reset (oversamplingSwitch.currentIndex);
        }
    }

    const auto osIndex = block.osIndex = oversamplingSwitch.currentIndex;
    const auto factor = 1 << osIndex;
    const auto detectorOversampled = block.detectorOversampled =
        ! block.listen && oversamplingSwitch.currentDetectorOs != 0 && osIndex > 0 && mainOversamplers.get (osIndex) != nullptr;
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

    if (block.dual)
        setCoefficients (modelB, block.settingsB);

    return true;
}

void VorelProcessor::trimAndEncodeInput (Block& block) noexcept
{
    auto& main = block.main;
    const auto N = block.numSamples, K = block.numChannels;

    if (inputTrimSmoother.isSmoothing())
    {
        for (int n = 0; n < N; ++n)
        {
            const auto t = inputTrimSmoother.getNextValue();

            for (int c = 0; c < K; ++c)
                main.getWritePointer (c)[n] *= t;
        }
    }
    else if (const auto t = inputTrimSmoother.getTargetValue(); t != 1.0f)
    {
        for (int c = 0; c < K; ++c)
            juce::FloatVectorOperations::multiply (main.getWritePointer (c), t, N);
    }

    if (block.midSide)
    {
        auto* l = main.getWritePointer (0);
        auto* r = main.getWritePointer (1);

        for (int n = 0; n < N; ++n)
        {
            const auto left = l[n], right = r[n];
            l[n] = (left + right) * 0.5f;
            r[n] = (left - right) * 0.5f;
        }
    }

    // The trim and the encoding can overflow a finite input (FLT_MAX x 2): nothing infinite may
    // enter the delay lines or the filters.
    scrub (main, K, N);
}

void VorelProcessor::copyDryAndMeterInput (Block& block) noexcept
{
    for (int c = 0; c < block.numChannels; ++c)
    {
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (c), block.main.getReadPointer (c), block.numSamples);
        const auto measured = peakAndSquares (block.main.getReadPointer (c), block.numSamples);
        block.inputPeak[(size_t) c] = measured.peak;
        block.inputRms[(size_t) c] = std::sqrt (measured.squares / block.numSamples);
    }
}

void VorelProcessor::readDelayedInputs (Block& block, int start, int length) noexcept
{
    auto& s = scratch;
    const auto K = block.numChannels;
    const auto* out0 = block.main.getReadPointer (0) + start;
    const auto* out1 = K > 1 ? block.main.getReadPointer (1) + start : out0;
    const auto* sc0 = block.external ? block.sidechain.getReadPointer (0) + start : nullptr;
    const auto* sc1 = block.external ? block.sidechain.getReadPointer (block.sidechain.getNumChannels() > 1 ? 1 : 0) + start
                                     : nullptr;

    fillSmoothed (modelA.inputGainSmoother, s.inputGain0.data(), length);
    fillSmoothed (modelA.outputGainSmoother, s.outputGain0.data(), length);

    fillSmoothed (modelB.inputGainSmoother, s.inputGain1.data(), length);
    fillSmoothed (modelB.outputGainSmoother, s.outputGain1.data(), length);

    // Set B's smoothers move with their targets even while unused; outside dual operation both
    // channels take set A's gains.
    if (! block.dual)
    {
        std::copy_n (s.inputGain0.begin(), (size_t) length, s.inputGain1.begin());
        std::copy_n (s.outputGain0.begin(), (size_t) length, s.outputGain1.begin());
    }

    if (block.external && block.midSide)
    {
        // Mid and side are formed in double and rounded once, frame by frame.
        for (int i = 0; i < length; ++i)
        {
            const double d0 = sc0[i], d1 = sc1[i];
            const auto m = (d0 + d1) * 0.5, side = (d0 - d1) * 0.5;
            lookLines.process ((float) m, (float) side, out0[i], out1[i], s.detector0[(size_t) i],
                               s.detector1[(size_t) i], s.audio0[(size_t) i], s.audio1[(size_t) i]);
        }
    }
    else
    {
        // Otherwise the detector takes the input floats as they are, so whole stretches move at once.
        lookLines.processBlock (block.external ? sc0 : out0, block.external ? sc1 : out1, out0, out1, s.detector0.data(),
                                s.detector1.data(), s.audio0.data(), s.audio1.data(), length);
    }

    for (int i = 0; i < length; ++i)
    {
        s.input0[(size_t) i] = s.detector0[(size_t) i] * s.inputGain0[(size_t) i];
        s.input1[(size_t) i] = s.detector1[(size_t) i] * s.inputGain1[(size_t) i];
    }
}

void VorelProcessor::storeOversampledDetectorInputs (Block& block, int start, int length) noexcept
{
    // The detector runs at the oversampled rate: here its input is stored for the oversampler, and
    // the audio only takes its gains; the gain reduction comes after upsampling.
    const auto& s = scratch;
    auto* out0 = block.main.getWritePointer (0) + start;
    auto* dry0 = dryBuffer.getWritePointer (0) + start;
    auto* det0 = detectorBuffer.getWritePointer (0) + start;
    auto* det1 = detectorBuffer.getWritePointer (1) + start;

    for (int i = 0; i < length; ++i)
    {
        det0[i] = (float) s.input0[(size_t) i];
        det1[i] = (float) s.input1[(size_t) i];
        out0[i] = (float) (s.audio0[(size_t) i] * s.inputGain0[(size_t) i] * s.outputGain0[(size_t) i]);
        dry0[i] = s.audio0[(size_t) i];
    }

    if (block.numChannels > 1)
    {
        auto* out1 = block.main.getWritePointer (1) + start;
        auto* dry1 = dryBuffer.getWritePointer (1) + start;

        for (int i = 0; i < length; ++i)
        {
            out1[i] = (float) (s.audio1[(size_t) i] * s.inputGain1[(size_t) i] * s.outputGain1[(size_t) i]);
            dry1[i] = s.audio1[(size_t) i];
        }
    }
}

void VorelProcessor::detect (Block& block, int length, bool oversampled) noexcept
{
    // Two models in dual operation, one detector serving both channels otherwise. The sidechain
    // filters run on audio, never on a rectified signal: summed filters the sum, linked filters each
    // side and then takes the louder.
    auto& s = scratch;
    const auto n = (size_t) length;

    if (block.dual)
    {
        modelA.filterDetector (s.input0.data(), s.filtered0.data(), length, oversampled);
        modelB.filterDetector (s.input1.data(), s.filtered1.data(), length, oversampled);

        for (size_t i = 0; i < n; ++i)
        {
            s.magnitude0[i] = std::abs (s.filtered0[i]);
            s.magnitude1[i] = std::abs (s.filtered1[i]);
        }

        ChannelModel::staticGainReduction (s.magnitude0.data(), s.target0.data(), s.limit0.data(), length, block.settingsA);
        ChannelModel::staticGainReduction (s.magnitude1.data(), s.target1.data(), s.limit1.data(), length, block.settingsB);
        modelA.followBallistics (s.target0.data(), s.reduction0.data(), length);
        modelB.followBallistics (s.target1.data(), s.reduction1.data(), length);
        return;
    }

    if (block.numChannels < 2 || block.summed)
    {
        if (block.numChannels >= 2)
            for (size_t i = 0; i < n; ++i)
                s.input0[i] = (s.input0[i] + s.input1[i]) * 0.5;

        modelA.filterDetector (s.input0.data(), s.filtered0.data(), length, oversampled);

        for (size_t i = 0; i < n; ++i)
            s.magnitude0[i] = std::abs (s.filtered0[i]);

        std::copy_n (s.filtered0.begin(), n, s.filtered1.begin());
    }
    else
    {
        modelA.filterLinkedDetector (s.input0.data(), s.input1.data(), s.filtered0.data(), s.filtered1.data(), length,
                                     oversampled);

        for (size_t i = 0; i < n; ++i)
            s.magnitude0[i] = std::max (std::abs (s.filtered0[i]), std::abs (s.filtered1[i]));
    }

    ChannelModel::staticGainReduction (s.magnitude0.data(), s.target0.data(), s.limit0.data(), length, block.settingsA);
    modelA.followBallistics (s.target0.data(), s.reduction0.data(), length);
}

void VorelProcessor::captureAndMeasure (Block& block, int start, int length, int captureEvery) noexcept
{
    const auto& s = scratch;

    // One base-rate value of each channel's filtered detector goes to the display's ring.
    if (block.captureOn)
    {
        for (int i = 0; i < length; ++i)
        {
            if ((start + i) % captureEvery != 0)
                continue;

            captureRing.rings[0][(size_t) block.captureIndex].store ((float) s.filtered0[(size_t) i], std::memory_order_relaxed);
            captureRing.rings[1][(size_t) block.captureIndex].store ((float) s.filtered1[(size_t) i], std::memory_order_relaxed);
            block.captureIndex = (block.captureIndex + 1) & (DetectorCaptureRing::ringLength - 1);
        }
    }

    auto& m = block.maxima;

    for (size_t i = 0; i < (size_t) length; ++i)
    {
        m.gainReduction[0] = std::max (m.gainReduction[0], s.reduction0[i]);
        m.limitAmount[0] = std::max (m.limitAmount[0], s.limit0[i]);
    }

    // One detector serves both channels unless they run as two.
    if (! block.dual)
    {
        m.gainReduction[1] = m.gainReduction[0];
        m.limitAmount[1] = m.limitAmount[0];
        return;
    }

    for (size_t i = 0; i < (size_t) length; ++i)
    {
        m.gainReduction[1] = std::max (m.gainReduction[1], s.reduction1[i]);
        m.limitAmount[1] = std::max (m.limitAmount[1], s.limit1[i]);
    }
}

void VorelProcessor::playFilteredDetector (Block& block, int start, int length) noexcept
{
    auto* out0 = block.main.getWritePointer (0) + start;

    for (int i = 0; i < length; ++i)
        out0[i] = (float) scratch.filtered0[(size_t) i];

    if (block.numChannels > 1)
    {
        auto* out1 = block.main.getWritePointer (1) + start;

        for (int i = 0; i < length; ++i)
            out1[i] = (float) scratch.filtered1[(size_t) i];
    }
}

void VorelProcessor::computeGains (const Block& block, int length) noexcept
{
    // 10^(-dB/20), two at a time. In double: the gained audio is rounded to float once, and a
    // gain off by a float ulp would flip that rounding in many samples.
    auto& s = scratch;
    gainsOfReductionDb (s.reduction0.data(), s.gain0.data(), length);

    if (block.dual)
        gainsOfReductionDb (s.reduction1.data(), s.gain1.data(), length);
    else
        std::copy_n (s.gain0.begin(), (size_t) length, s.gain1.begin());
}

void VorelProcessor::applyGains (Block& block, int start, int length) noexcept
{
    const auto& s = scratch;
    auto* out0 = block.main.getWritePointer (0) + start;
    auto* dry0 = dryBuffer.getWritePointer (0) + start;

    for (size_t i = 0; i < (size_t) length; ++i)
    {
        out0[i] = (float) (s.audio0[i] * s.inputGain0[i] * s.gain0[i] * s.outputGain0[i]);
        dry0[i] = s.audio0[i];
    }

    if (block.numChannels > 1)
    {
        auto* out1 = block.main.getWritePointer (1) + start;
        auto* dry1 = dryBuffer.getWritePointer (1) + start;

        for (size_t i = 0; i < (size_t) length; ++i)
        {
            out1[i] = (float) (s.audio1[i] * s.inputGain1[i] * s.gain1[i] * s.outputGain1[i]);
            dry1[i] = s.audio1[i];
        }
    }
}

//==============================================================================
void VorelProcessor::saturateAtBaseRate (Block& block) noexcept
{
    modelA.saturator.processBlock (block.main.getWritePointer (0), block.numSamples);

    if (block.numChannels > 1)
        modelB.saturator.processBlock (block.main.getWritePointer (1), block.numSamples);
}

void VorelProcessor::saturateOversampled (Block& block) noexcept
{
    auto* oversampler = mainOversamplers.get (block.osIndex);

    if (oversampler == nullptr)
    {
        saturateAtBaseRate (block);
        return;
    }

    // The dry signal rides along in the oversampler's other two lanes, so it carries the same
    // latency as the wet one at no extra cost.
    const auto N = block.numSamples;
    const auto stereo = block.numChannels > 1;
    auto* out0 = block.main.getWritePointer (0);
    auto* out1 = stereo ? block.main.getWritePointer (1) : nullptr;
    auto* dry0 = dryBuffer.getWritePointer (0);
    auto* dry1 = stereo ? dryBuffer.getWritePointer (1) : nullptr;

    oversampler->processUp (out0, out1, dry0, dry1, N);
    const auto upSamples = N * oversampler->getFactor();
    auto* x0 = oversampler->wet (0);
    auto* x1 = stereo ? oversampler->wet (1) : nullptr;

    if (block.detectorOversampled)
    {
        detectAndSaturateOversampled (block, x0, x1, upSamples);
    }
    else
    {
        modelA.saturator.processBlock (x0, upSamples);

        if (stereo)
            modelB.saturator.processBlock (x1, upSamples);
    }

    oversampler->processDown (out0, out1, dry0, dry1, N);

    // A huge (finite) sample overflows the filter memories to infinity, and from there to NaN for
    // good: the lanes that went non-finite start again next block.
    if (const auto lanes = oversampler->nonFiniteLanes(); lanes != 0)
    {
        oversampler->reset (lanes);

        if ((lanes & HalfBandOversampler::dryLanes) != 0)
            scrub (dryBuffer, block.numChannels, N);
    }
}

void VorelProcessor::detectAndSaturateOversampled (Block& block, float* x0, float* x1, int upSamples) noexcept
{
    auto* detectorOversampler = detectorOversamplers.get (block.osIndex);
    detectorOversampler->processUp (detectorBuffer.getReadPointer (0), detectorBuffer.getReadPointer (1), nullptr,
                                    nullptr, block.numSamples);

    if (detectorOversampler->nonFiniteLanes() != 0)
        detectorOversampler->reset();

    const auto* u0 = detectorOversampler->wet (0);
    const auto* u1 = detectorOversampler->wet (block.numChannels > 1 ? 1 : 0);
    auto& s = scratch;

    for (int start = 0; start < upSamples; start += StageScratch::length)
    {
        const auto length = juce::jmin (StageScratch::length, upSamples - start);

        for (size_t i = 0; i < (size_t) length; ++i)
        {
            s.input0[i] = u0[(size_t) start + i];
            s.input1[i] = u1[(size_t) start + i];
        }

        detect (block, length, true);
        captureAndMeasure (block, start, length, detectorOversampler->getFactor());
        computeGains (block, length);

        for (int i = 0; i < length; ++i) x0[start + i] = (float) (x0[start + i] * s.gain0[(size_t) i]);
        modelA.saturator.processBlock (x0 + start, length);

        if (x1 != nullptr)
        {
            for (int i = 0; i < length; ++i) x1[start + i] = (float) (x1[start + i] * s.gain1[(size_t) i]);
            modelB.saturator.processBlock (x1 + start, length);
        }
    }
}

void VorelProcessor::finishOutput (Block& block) noexcept
{
    // The oversampling fade, DC blocker, mix, output trim and decoding, and the output meters.
    const auto N = block.numSamples, K = block.numChannels;
    auto* out0 = block.main.getWritePointer (0);
    auto* out1 = K > 1 ? block.main.getWritePointer (1) : nullptr;
    const auto* dry0 = dryBuffer.getReadPointer (0);
    const auto* dry1 = dryBuffer.getReadPointer (1);
    const auto fadeStep = 1.0f / (float) OversamplingSwitch::fadeLength (block.sampleRate);
    auto& mixB = block.dual ? modelB.mixSmoother : modelA.mixSmoother;

    const auto settled = oversamplingSwitch.isSettled() && ! outputTrimSmoother.isSmoothing()
                         && ! modelA.mixSmoother.isSmoothing() && ! modelB.mixSmoother.isSmoothing();

    if (settled)
    {
        // Nothing glides: the same arithmetic as below with constant gains, the DC blocker's
        // recurrence on both channels in one loop, and the rest over whole arrays.
        const auto mA = modelA.mixSmoother.getTargetValue();
        const auto mB = mixB.getTargetValue();
        const auto gain = outputTrimSmoother.getTargetValue(); // the fade's gain is 1

        if (K > 1)
        {
            for (int n = 0; n < N; ++n)
            {
                const auto y0 = (float) modelA.dcBlocker.processSample ((double) out0[n]);
                const auto y1 = (float) modelB.dcBlocker.processSample ((double) out1[n]);
                out0[n] = (1.0f - mA) * dry0[n] + y0 * mA;
                out1[n] = (1.0f - mB) * dry1[n] + y1 * mB;
            }
        }
        else
        {
            for (int n = 0; n < N; ++n)
                out0[n] = (1.0f - mA) * dry0[n] + (float) modelA.dcBlocker.processSample ((double) out0[n]) * mA;
        }

        if (block.midSide)
        {
            for (int n = 0; n < N; ++n)
            {
                const auto mid = out0[n], side = out1[n];
                out0[n] = (mid + side) * gain;
                out1[n] = (mid - side) * gain;
            }
        }
        else if (gain != 1.0f)
        {
            for (int c = 0; c < K; ++c)
                juce::FloatVectorOperations::multiply (block.main.getWritePointer (c), gain, N);
        }

        for (int c = 0; c < K; ++c)
        {
            const auto measured = peakAndSquares (block.main.getReadPointer (c), N);
            block.outputPeak[(size_t) c] = measured.peak;
            block.outputSquares[(size_t) c] = measured.squares;
        }

        return;
    }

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
            const auto m = block.dual ? mB : mA;
            out1[n] = (1.0f - m) * dry1[n] + (float) modelB.dcBlocker.processSample ((double) out1[n]) * m;
        }

        if (block.midSide)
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
            block.outputPeak[(size_t) j] = std::max (block.outputPeak[(size_t) j], std::abs (v));
            block.outputSquares[(size_t) j] += v * v;
        }
    }
}

void VorelProcessor::meterListenOutput (Block& block) noexcept
{
    for (int c = 0; c < block.numChannels; ++c)
    {
        const auto rms = (double) block.main.getRMSLevel (c, 0, block.numSamples);
        block.outputPeak[(size_t) c] = (double) block.main.getMagnitude (c, 0, block.numSamples);
        block.outputSquares[(size_t) c] = block.numSamples * rms * rms;
    }
}

void VorelProcessor::publishBlockResults (const Block& block) noexcept
{
    const auto N = block.numSamples;
    const auto& maxima = block.maxima;

    // The eight meter levels in dB, one vector call (an overflowed level reads as silence).
    std::array<float, 8> levels;

    for (size_t slot = 0; slot < 2; ++slot)
    {
        levels[slot * 4 + 0] = (float) block.inputPeak[slot];
        levels[slot * 4 + 1] = (float) block.outputPeak[slot];
        levels[slot * 4 + 2] = (float) block.inputRms[slot];
        levels[slot * 4 + 3] = (float) std::sqrt (block.outputSquares[slot] / std::max (N, 1));
    }

    levelsDb (levels.data(), levels.data(), (int) levels.size());

    // Plain stores: the meters only ever read the latest value (an exchange would be a locked
    // instruction per field).
    for (size_t slot = 0; slot < 2; ++slot)
    {
        auto& m = meters.channels[slot];
        m.inputPeakDb.store (levels[slot * 4 + 0], std::memory_order_relaxed);
        m.outputPeakDb.store (levels[slot * 4 + 1], std::memory_order_relaxed);
        m.inputRmsDb.store (levels[slot * 4 + 2], std::memory_order_relaxed);
        m.outputRmsDb.store (levels[slot * 4 + 3], std::memory_order_relaxed);
        m.gainReductionDb.store ((float) maxima.gainReduction[slot], std::memory_order_relaxed);
        m.limitAmountDb.store ((float) maxima.limitAmount[slot], std::memory_order_relaxed);
    }

    const auto reported = block.bypass ? 0.0f : (float) std::max (maxima.gainReduction[0], maxima.gainReduction[1]);
    hostGainReduction->store (reported, std::memory_order_release);

    if (compGrMeter != nullptr && std::abs (reported - lastCompGrMeterValue) > 0.005f)
    {
        lastCompGrMeterValue = reported;
        const auto& range = compGrMeter->getNormalisableRange();
        compGrMeter->setValueNotifyingHost (range.convertTo0to1 (juce::jlimit (0.0f, 40.0f, reported)));
    }
}

void VorelProcessor::recoverFromNonFinite() noexcept
{
    for (auto* model : { &modelA, &modelB })
        if (! model->isFinite())
            model->resetState();

    if (! lookLines.isFinite())
        lookLines.clear();

    mainOversamplers.reset (oversamplingSwitch.currentIndex);
    detectorOversamplers.reset (oversamplingSwitch.currentIndex);
}

} // namespace vorel
