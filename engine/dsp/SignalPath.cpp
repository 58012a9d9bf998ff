// The compressor's audio path as one object: process() is the entry, processSlice the stage list.
//
// Per-sample recurrences (filters, ballistics, DC blocker, delay lines, smoothers) run as scalar
// loops in double; everything between them runs over whole arrays, one channel at a time.

#include "SignalPath.h"

#include "DcBlocker.h"
#include "FiniteCheck.h"
#include "NoDenormals.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace vorel
{

namespace
{
/** A view of some channels of a buffer, without allocating (up to 32 channels). */
juce::AudioBuffer<float> sliceOf (juce::AudioBuffer<float>& buffer, int start, int length)
{
    return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length };
}

/** A smoother's next values; a settled one fills its constant. */
template <typename T>
void fillSmoothed (juce::SmoothedValue<float>& smoother, T* values, int length) noexcept
{
    if (! smoother.isSmoothing())
    {
        std::fill_n (values, length, (T) smoother.getTargetValue());
        return;
    }

    for (int i = 0; i < length; ++i)
        values[i] = (T) smoother.getNextValue();
}

/** True when a sample had to be replaced. */
bool scrub (float* const* channels, int numChannels, int numSamples) noexcept
{
    bool any = false;

    for (int c = 0; c < numChannels; ++c)
        any = scrubNonFinite (channels[c], numSamples) || any;

    return any;
}

/** A channel's peak and squares once every non-finite sample in it is scrubbed. Summed in double,
    where no float squared overflows, the squares are finite exactly when every sample is: the
    measuring pass finds what needs scrubbing, and a second runs only when something did. */
PeakAndSquares measureScrubbed (float* samples, int numSamples) noexcept
{
    const auto measured = peakAndSquares (samples, numSamples);

    if (std::isfinite (measured.squares))
        return measured;

    scrubNonFinite (samples, numSamples);
    return peakAndSquares (samples, numSamples);
}

/** Field by field with ==, so a NaN never counts as unchanged: the setters it feeds would take
    it afresh every block, and so does the signal path. */
bool sameSettings (const ChannelSettings& a, const ChannelSettings& b) noexcept
{
    static_assert (sizeof (ChannelSettings) == 21 * sizeof (double) + 2 * sizeof (int),
                   "a new channel setting must be compared here too");

    return a.inputGain == b.inputGain && a.outputGain == b.outputGain && a.mix == b.mix && a.scHpfFrequency == b.scHpfFrequency
           && a.grLimit == b.grLimit && a.attack == b.attack && a.release == b.release && a.drive == b.drive
           && a.eqFrequency == b.eqFrequency && a.eqGainDb == b.eqGainDb && a.eqQ == b.eqQ && a.ratio == b.ratio
           && a.revision == b.revision && a.bias == b.bias;
}

void resetSmoother (juce::SmoothedValue<float>& smoother, double sampleRate, float value)
{
    smoother.reset ((int) std::floor (sampleRate * 0.05));
    smoother.setCurrentAndTargetValue (value);
}

//==============================================================================
// Array stages of one channel. Each product is rounded to float once, in the order written:
// the golden renders hold these bits.

/** A per-sample value of a stage: one that holds for the stretch, or one per sample. A stage is
    written once over these, so the settled case (constants, the usual one) and the gliding one
    run the same arithmetic, bit for bit. */
template <typename T>
struct Constant
{
    T value;
    T operator[] (int) const noexcept { return value; }
};

template <typename T>
struct PerSample
{
    const T* values;
    T operator[] (int i) const noexcept { return values[i]; }
};

/** detectorInput = delayedDetector x inputGain. */
template <typename InputGain>
void gainDetectorInput (const float* delayedDetector, InputGain inputGain, double* detectorInput, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        detectorInput[i] = delayedDetector[i] * inputGain[i];
}

/** audio = delayedAudio x inputGain x gain x outputGain; dry = delayedAudio. The delayed audio may
    be the audio itself (no look-ahead): each sample is read before it is written. */
template <typename InputGain, typename OutputGain>
void applyGains (const float* delayedAudio, InputGain inputGain, const double* gain, OutputGain outputGain, float* audio,
                 float* dry, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto delayed = delayedAudio[i];
        audio[i] = (float) (delayed * inputGain[i] * gain[i] * outputGain[i]);
        dry[i] = delayed;
    }
}

/** The same without the reduction, which the oversampled detector applies later. */
template <typename InputGain, typename OutputGain>
void applyChannelGains (const float* delayedAudio, InputGain inputGain, OutputGain outputGain, float* audio, float* dry,
                        int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto delayed = delayedAudio[i];
        audio[i] = (float) (delayed * inputGain[i] * outputGain[i]);
        dry[i] = delayed;
    }
}

void applyReduction (const double* gain, float* audio, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        audio[i] = (float) (audio[i] * gain[i]);
}

template <typename From, typename To>
void convert (const From* from, To* to, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        to[i] = (To) from[i];
}

/** wet = (1 - mix) x dry + DC-blocked wet x mix, for one or two channels. Each channel's blocker
    is a recurrence of its own: both run in one loop, so one computes while the other waits. */
template <typename Mix0, typename Mix1>
void blockDcAndMix (DcBlocker& dc0, DcBlocker& dc1, float* wet0, float* wet1, const float* dry0, const float* dry1, Mix0 mix0,
                    Mix1 mix1, int length) noexcept
{
    if (wet1 == nullptr)
    {
        for (int i = 0; i < length; ++i)
            wet0[i] = (1.0f - mix0[i]) * dry0[i] + (float) dc0.processSample ((double) wet0[i]) * mix0[i];

        return;
    }

    for (int i = 0; i < length; ++i)
    {
        const auto y0 = (float) dc0.processSample ((double) wet0[i]);
        const auto y1 = (float) dc1.processSample ((double) wet1[i]);
        wet0[i] = (1.0f - mix0[i]) * dry0[i] + y0 * mix0[i];
        wet1[i] = (1.0f - mix1[i]) * dry1[i] + y1 * mix1[i];
    }
}

/** The output level (trim times fade), and mid and side back to left and right. */
template <typename Level>
void applyOutputLevel (float* audio0, float* audio1, bool midSide, Level level, int length) noexcept
{
    if (midSide)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto mid = audio0[i], side = audio1[i];
            audio0[i] = (mid + side) * level[i];
            audio1[i] = (mid - side) * level[i];
        }

        return;
    }

    for (auto* audio : { audio0, audio1 })
        if (audio != nullptr)
            for (int i = 0; i < length; ++i)
                audio[i] *= level[i];
}
} // namespace

SignalPath::SignalPath() = default;

//==============================================================================
void SignalPath::prepare (double fs, int blockSize, int mainChannels, const SignalPathSettings& settings, int longestSlice)
{
    sampleRate = fs;
    sliceLength = juce::jlimit (1, juce::jmax (1, longestSlice), blockSize);
    const auto channels = juce::jmax (1, mainChannels);

    for (auto& model : models)
    {
        model.prepare (fs);

        for (auto* smoother : { &model.inputGainSmoother, &model.outputGainSmoother, &model.mixSmoother })
            resetSmoother (*smoother, fs, 1.0f);
    }

    resetSmoother (inputTrimSmoother, fs, 1.0f);
    resetSmoother (outputTrimSmoother, fs, 1.0f);

    for (auto [model, set] : { std::pair { &models[0], &settings.setA }, std::pair { &models[1], &settings.setB } })
    {
        model->inputGainSmoother.setCurrentAndTargetValue ((float) set->inputGain);
        model->outputGainSmoother.setCurrentAndTargetValue ((float) set->outputGain);
        model->mixSmoother.setCurrentAndTargetValue ((float) set->mix);
        model->saturator.setDriveAndBias (settings.setA.drive, settings.setA.bias); // drive is global: set A carries it
    }

    inputTrimSmoother.setCurrentAndTargetValue (settings.inputTrim);
    outputTrimSmoother.setCurrentAndTargetValue (settings.outputTrim);

    // Every factor stays prepared, so the oversampling switch never allocates on the audio thread.
    for (int index = 1; index < numOversamplingIndices; ++index)
    {
        mainOversamplers.prepare (index, sliceLength);
        detectorOversamplers.prepare (index, sliceLength);
    }

    if (dryBuffer.getNumSamples() != sliceLength || dryBuffer.getNumChannels() != 2)
        dryBuffer.setSize (2, sliceLength);

    if (detectorBuffer.getNumSamples() != sliceLength || detectorBuffer.getNumChannels() != 2)
        detectorBuffer.setSize (2, sliceLength);

    lastDetectorRate = fs;
    lastOversampledDetectorRate = 0.0;
    appliedTargets.valid = false;
    lastDetectorOversampled = false;

    oversamplingSwitch.reset (settings.oversamplingIndex, settings.detectorOversampled ? 1 : 0);

    lookLines.prepare (fs);
    setLookTimes (settings.lookAheadSamples, settings.lookBehindSamples);
    bypassBuffers.prepare (fs, mainOversamplers.latency[3].load(), channels, sliceLength);
    setBypassDelay (latencyFor (settings.oversamplingIndex));
    prepared = true;
}

bool SignalPath::setLookTimes (int aheadSamples, int behindSamples) noexcept
{
    // Every block stores the times it reads; a store that changes nothing is left out, since an
    // exchange (and a sequentially consistent store) is a locked instruction on this processor.
    if (lookLines.behindSamples.load (std::memory_order_relaxed) != behindSamples)
        lookLines.behindSamples.store (behindSamples);

    if (lookLines.aheadSamples.load (std::memory_order_relaxed) == aheadSamples)
        return false;

    return lookLines.aheadSamples.exchange (aheadSamples) != aheadSamples;
}

float SignalPath::getMainOversamplerLatency (int index) const noexcept
{
    return index > 0 && index < numOversamplingIndices ? mainOversamplers.latency[(size_t) index].load() : 0.0f;
}

int SignalPath::latencyFor (int oversamplingIndex) const noexcept
{
    return (int) std::lround (getMainOversamplerLatency (oversamplingIndex)) + lookLines.aheadSamples.load();
}

//==============================================================================
SignalPathResults SignalPath::process (const SignalPathSettings& settings, juce::AudioBuffer<float>& main,
                                       juce::AudioBuffer<float>& sidechain) noexcept
{
    NoDenormals noDenormals;
    SignalPathResults results;

    // Before the first preparation nothing is sized for audio: the buffer stays as it came.
    if (! prepared)
        return results;

    Routing routing;
    const auto N = routing.numSamples = main.getNumSamples();
    routing.mainChannels = main.getNumChannels();
    routing.channels = juce::jmin (routing.mainChannels, 2);

    if (N == 0 || routing.channels == 0)
        return results;

    // Once a block, whatever its length: the oversampling switch times its fade-out to the
    // block's end, and every glide moves per sample from targets set here.
    readRouting (routing, settings, sidechain);
    applyModeChanges (routing, settings, results);
    setTargetsAndCoefficients (routing, settings);

    Measures measures;
    measures.capture = settings.capture;
    measures.captureIndex = settings.capture != nullptr ? settings.capture->writeIndex.load (std::memory_order_relaxed)
                                                              & (DetectorCaptureRing::ringLength - 1)
                                                        : 0;

    // A block longer than the buffers runs in slices of their length.
    if (N <= sliceLength)
    {
        processSlice (routing, main, sidechain, measures);
    }
    else
    {
        for (int start = 0; start < N; start += sliceLength)
        {
            routing.numSamples = juce::jmin (sliceLength, N - start);
            routing.lastSlice = start + routing.numSamples == N;
            auto mainSlice = sliceOf (main, start, routing.numSamples);
            auto sidechainSlice = sliceOf (sidechain, start, routing.numSamples);
            processSlice (routing, mainSlice, sidechainSlice, measures);
        }
    }

    results.processed = true;

    results.inputPeak = measures.inputPeak;
    results.outputPeak = measures.outputPeak;
    results.gainReductionDb = measures.gainReduction;
    results.limitAmountDb = measures.limitAmount;

    // Both channels' root mean squares in one division and one root each (correctly rounded, as
    // std::sqrt of the quotient): four of each, one after another, were a stall at small blocks.
    const auto frames = _mm_set1_pd ((double) N);
    _mm_storeu_pd (results.inputRms.data(), _mm_sqrt_pd (_mm_div_pd (_mm_loadu_pd (measures.inputSquares.data()), frames)));
    _mm_storeu_pd (results.outputRms.data(), _mm_sqrt_pd (_mm_div_pd (_mm_loadu_pd (measures.outputSquares.data()), frames)));

    results.wantedLatency = latencyFor (settings.oversamplingIndex);
    return results;
}

void SignalPath::processSlice (const Routing& routing, juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain,
                               Measures& measures) noexcept
{
    std::array<PeakAndSquares, 2> inputMeasured;
    takeInput (routing, main, sidechain, inputMeasured);

    const auto N = routing.numSamples, K = routing.channels;
    auto* const* audio = main.getArrayOfWritePointers();
    auto* const* dry = dryBuffer.getArrayOfWritePointers();
    const auto* const* sidechainIn = sidechain.getArrayOfReadPointers();

    trimAndEncodeInput (routing, audio, inputMeasured);
    meterInput (routing, inputMeasured, measures);

    // The detector and the gain at the base rate, a stretch at a time; when the detector runs
    // oversampled, only its input is kept here and the audio takes the channel gains alone.
    for (int start = 0; start < N; start += stretchLength)
    {
        const auto length = juce::jmin (stretchLength, N - start);
        const auto delayed = readLookLines (routing, audio, sidechainIn, start, length);
        const auto held = smoothChannelGains (routing, length);

        // Outside dual operation both channels take set A's gains. Settled gains (the usual case)
        // are read as constants rather than from filled arrays; the arithmetic is the same.
        const auto withGains = [&] (int c, auto&& stage)
        {
            const auto g = (size_t) (routing.dual ? c : 0);

            if (held)
                stage (Constant<double> { heldGains[g].input }, Constant<double> { heldGains[g].output });
            else
                stage (PerSample<double> { arrays[g].inputGain.data() }, PerSample<double> { arrays[g].outputGain.data() });
        };

        for (int c = 0; c < 2; ++c)
            withGains (c,
                       [&] (auto inputGain, auto) {
                           gainDetectorInput (delayed.detector[(size_t) c], inputGain, arrays[(size_t) c].detectorInput.data(),
                                              length);
                       });

        if (routing.detectorOversampled)
        {
            for (int c = 0; c < 2; ++c)
                convert (arrays[(size_t) c].detectorInput.data(), detectorBuffer.getWritePointer (c) + start, length);

            for (int c = 0; c < K; ++c)
                withGains (c,
                           [&] (auto inputGain, auto outputGain) {
                               applyChannelGains (delayed.audio[(size_t) c], inputGain, outputGain, audio[c] + start,
                                                  dry[c] + start, length);
                           });

            continue;
        }

        detect (routing, length, false);
        captureAndMeasure (routing, measures, start, length, 1);

        if (routing.listen)
        {
            for (int c = 0; c < K; ++c)
                convert (arrays[(size_t) c].filtered.data(), audio[c] + start, length);

            continue;
        }

        gainsOfReduction (routing, length);

        for (int c = 0; c < K; ++c)
        {
            const auto* gain = arrays[routing.dual ? (size_t) c : 0].gain.data();
            withGains (c,
                       [&] (auto inputGain, auto outputGain) {
                           applyGains (delayed.audio[(size_t) c], inputGain, gain, outputGain, audio[c] + start, dry[c] + start,
                                       length);
                       });
        }
    }

    auto outputFinite = false;

    if (routing.listen)
    {
        meterListenOutput (routing, main, measures);
    }
    else if (auto* oversampler = mainOversamplers.get (routing.oversamplingIndex))
    {
        // The dry signal rides along in the oversampler's other two lanes, so it carries the same
        // latency as the wet one at no extra cost.
        auto* dry1 = K > 1 ? dry[1] : nullptr;
        oversampler->processUp (audio[0], K > 1 ? audio[1] : nullptr, dry[0], dry1, N, routing.lastSlice);
        const auto upSamples = N * oversampler->getFactor();
        float* upsampled[2] { oversampler->wet (0), K > 1 ? oversampler->wet (1) : nullptr };

        if (routing.detectorOversampled)
            detectOversampled (routing, measures, upsampled, upSamples);

        saturate (routing, upsampled, upSamples);
        oversampler->processDown (audio[0], K > 1 ? audio[1] : nullptr, dry[0], dry1, N, routing.lastSlice);

        // A huge (finite) sample overflows the filter memories to infinity, and from there to NaN
        // for good: the lanes that went non-finite start again next slice.
        if (const auto lanes = oversampler->nonFiniteLanes(); lanes != 0)
        {
            oversampler->reset (lanes);

            if ((lanes & HalfBandOversampler::dryLanes) != 0)
                scrub (dry, K, N);
        }

        outputFinite = finishOutput (routing, audio, dry, measures);
    }
    else
    {
        saturate (routing, audio, N);
        outputFinite = finishOutput (routing, audio, dry, measures);
    }

    if (measures.capture != nullptr)
        measures.capture->writeIndex.store (measures.captureIndex, std::memory_order_relaxed);

    const auto bypassWrote = bypassBuffers.apply (main, routing.mainChannels, N, routing.bypassed);

    // An overflow anywhere in the path must neither leave it nor stay in a memory for good. The
    // output meter's pass already proved every channel finite, unless the bypass wrote after it.
    if ((bypassWrote || ! outputFinite || K != routing.mainChannels) && scrub (audio, routing.mainChannels, N))
        recoverFromNonFinite();
}

//==============================================================================
void SignalPath::takeInput (const Routing& routing, juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain,
                            std::array<PeakAndSquares, 2>& measured) noexcept
{
    const auto N = routing.numSamples;
    auto* const* audio = main.getArrayOfWritePointers();

    for (int c = 0; c < routing.channels; ++c)
        measured[(size_t) c] = measureScrubbed (audio[c], N);

    scrub (sidechain.getArrayOfWritePointers(), sidechain.getNumChannels(), N);
    bypassBuffers.captureInput (main, routing.mainChannels, N, routing.bypassed);
}

void SignalPath::readRouting (Routing& routing, const SignalPathSettings& settings,
                              const juce::AudioBuffer<float>& sidechain) const noexcept
{
    const auto K = routing.channels;
    routing.midSide = K >= 2 && settings.stereoMode == StereoMode::midSide;
    routing.dual = K >= 2 && usesBothSets (settings.stereoMode);
    routing.summed = settings.summedSidechain;
    routing.externalChannels = sidechain.getNumChannels();
    routing.external = routing.externalChannels > 0 && settings.externalSidechain;
    routing.listen = settings.listen;
    routing.bypassed = settings.bypass;
}

void SignalPath::applyModeChanges (Routing& routing, const SignalPathSettings& settings, SignalPathResults& results) noexcept
{
    auto& modelB = models[1];

    // Set B's detector starts from rest when the channels split.
    if (routing.dual && ! lastBlockDual)
    {
        modelB.resetBallistics();
        modelB.highPass.reset();
        modelB.oversampledHighPass.reset();
        modelB.equaliser.reset();
        modelB.oversampledEqualiser.reset();
    }

    lastBlockDual = routing.dual;

    // A new look-ahead moves the latency, and the bypass delay follows it at once.
    if (setLookTimes (settings.lookAheadSamples, settings.lookBehindSamples))
    {
        setBypassDelay (latencyFor (settings.oversamplingIndex));
        results.latencyChanged = true;
    }

    lookLines.setBlockDelays (lookLines.aheadSamples.load (std::memory_order_relaxed),
                              lookLines.behindSamples.load (std::memory_order_relaxed));

    // Oversampling switch: changes fade out at the end of a block, switch at the next, fade back in.
    const auto fs = sampleRate;

    if (! routing.listen)
    {
        if (oversamplingSwitch.control (settings.oversamplingIndex, settings.detectorOversampled ? 1 : 0, routing.numSamples,
                                        1.0f / (float) OversamplingSwitch::fadeLength (fs)))
        {
            mainOversamplers.reset (oversamplingSwitch.currentIndex);
            detectorOversamplers.reset (oversamplingSwitch.currentIndex);
        }
    }

    const auto osIndex = routing.oversamplingIndex = oversamplingSwitch.currentIndex;
    const auto detectorOversampled = routing.detectorOversampled =
        ! routing.listen && oversamplingSwitch.currentDetectorOs != 0 && osIndex > 0 && mainOversamplers.get (osIndex) != nullptr;
    const auto detectorRate = detectorOversampled ? (1 << osIndex) * fs : fs;

    if (detectorRate != lastDetectorRate || std::isnan (detectorRate) || std::isnan (lastDetectorRate))
    {
        for (auto& model : models)
            model.setDetectorRate (detectorRate);

        lastDetectorRate = detectorRate;
    }

    // The oversampled filters start from silence at a new rate, and whichever set of filters takes
    // over from the other starts from silence too.
    if (detectorOversampled && detectorRate != lastOversampledDetectorRate)
    {
        for (auto& model : models)
        {
            model.oversampledEqualiser.setSampleRate (detectorRate);
            model.oversampledEqualiser.reset();
            model.oversampledHighPass.reset();
        }

        lastOversampledDetectorRate = detectorRate;
    }

    if (detectorOversampled != lastDetectorOversampled)
    {
        for (auto& model : models)
        {
            if (detectorOversampled)
            {
                model.oversampledHighPass.reset();
                model.oversampledEqualiser.reset();
            }
            else
            {
                model.highPass.reset();
                model.equaliser.reset();
            }
        }

        lastDetectorOversampled = detectorOversampled;
    }
}

void SignalPath::setTargetsAndCoefficients (const Routing& routing, const SignalPathSettings& settings) noexcept
{
    const auto& setA = settings.setA;
    const auto& setForB = routing.dual ? settings.setB : setA;

    // Every setter below leaves things as they are when handed what it last took, so a block that
    // reads what the last one applied has nothing to set: the usual case, and at small blocks a
    // cost worth skipping.
    auto& last = appliedTargets;

    const auto sameReading = settings.reading != 0 && settings.reading == last.reading;

    if (last.valid && last.dual == routing.dual && last.detectorOversampled == routing.detectorOversampled
        && last.oversampledDetectorRate == lastOversampledDetectorRate
        && (sameReading
            || (last.inputTrim == settings.inputTrim && last.outputTrim == settings.outputTrim && sameSettings (last.setA, setA)
                && (! routing.dual || sameSettings (last.setB, settings.setB)))))
        return;

    last.valid = true;
    last.reading = settings.reading;
    last.curves = { ChannelModel::curveConstantsOf (setA), ChannelModel::curveConstantsOf (settings.setB) };
    last.dual = routing.dual;
    last.detectorOversampled = routing.detectorOversampled;
    last.oversampledDetectorRate = lastOversampledDetectorRate;
    last.inputTrim = settings.inputTrim;
    last.outputTrim = settings.outputTrim;
    last.setA = setA;
    last.setB = settings.setB;

    for (auto [model, set] : { std::pair { &models[0], &setA }, std::pair { &models[1], &setForB } })
    {
        model->inputGainSmoother.setTargetValue ((float) set->inputGain);
        model->outputGainSmoother.setTargetValue ((float) set->outputGain);
        model->mixSmoother.setTargetValue ((float) set->mix);
    }

    inputTrimSmoother.setTargetValue (settings.inputTrim);
    outputTrimSmoother.setTargetValue (settings.outputTrim);

    const auto fs = sampleRate;
    const auto setCoefficients = [&] (ChannelModel& model, const ChannelSettings& set)
    {
        model.highPass.setCutoff (fs, set.scHpfFrequency);
        model.equaliser.update (set.eqFrequency, set.eqGainDb, set.eqQ);
        model.setAttackRelease (set.attack, set.release);

        if (routing.detectorOversampled)
        {
            model.oversampledHighPass.setCutoff (lastOversampledDetectorRate, set.scHpfFrequency);
            model.oversampledEqualiser.update (set.eqFrequency, set.eqGainDb, set.eqQ);
        }
    };

    setCoefficients (models[0], setA);

    // Drive and bias glide over 20 ms of the rate the saturator runs at (the oversampled one when a
    // factor is active), as the gains glide, so automating them or the revision adds no zipper.
    const auto osIndex = routing.oversamplingIndex;
    const auto saturatorRate = mainOversamplers.get (osIndex) != nullptr ? (1 << osIndex) * fs : fs;
    const auto saturatorRamp = (int) (0.02 * saturatorRate);

    for (auto& model : models)
        model.saturator.setTargetDriveAndBias (setA.drive, setA.bias, saturatorRamp);

    if (routing.dual)
        setCoefficients (models[1], settings.setB);
}

void SignalPath::trimAndEncodeInput (const Routing& routing, float* const* audio,
                                     std::array<PeakAndSquares, 2>& measured) noexcept
{
    const auto N = routing.numSamples, K = routing.channels;
    auto trimmed = true;

    if (inputTrimSmoother.isSmoothing())
    {
        for (int n = 0; n < N; ++n)
        {
            const auto t = inputTrimSmoother.getNextValue();

            for (int c = 0; c < K; ++c)
                audio[c][n] *= t;
        }
    }
    else if (const auto t = inputTrimSmoother.getTargetValue(); t != 1.0f)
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
            measured[(size_t) c] = measureScrubbed (audio[c], N);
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

bool SignalPath::smoothChannelGains (const Routing& routing, int length) noexcept
{
    // Set B's smoothers move with their targets even while unused; outside dual operation both
    // channels take set A's gains, so set B's values are only worked out to step a moving one.
    auto held = true;

    for (size_t c = 0; c < 2; ++c)
    {
        const auto& model = models[c];
        const auto used = c == 0 || routing.dual;

        if (used)
            held = held && ! model.inputGainSmoother.isSmoothing() && ! model.outputGainSmoother.isSmoothing();

        heldGains[c] = { (double) model.inputGainSmoother.getTargetValue(), (double) model.outputGainSmoother.getTargetValue() };
    }

    for (size_t c = 0; c < 2; ++c)
    {
        auto& model = models[c];
        auto& a = arrays[c];
        const auto used = c == 0 || routing.dual;

        if ((used && ! held) || model.inputGainSmoother.isSmoothing())
            fillSmoothed (model.inputGainSmoother, a.inputGain.data(), length);

        if ((used && ! held) || model.outputGainSmoother.isSmoothing())
            fillSmoothed (model.outputGainSmoother, a.outputGain.data(), length);
    }

    return held;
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
                                               appliedTargets.curves[(size_t) c]);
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

    ChannelModel::staticGainReduction (a0.magnitude.data(), a0.target.data(), a0.limitAmount.data(), length,
                                       appliedTargets.curves[0]);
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

void SignalPath::detectOversampled (const Routing& routing, Measures& measures, float* const* upsampled, int upSamples) noexcept
{
    // The detector's input, gained at the base rate, goes up by the same factor as the audio; the
    // gain reduction then follows the oversampled signal and applies to the oversampled audio.
    auto* oversampler = detectorOversamplers.get (routing.oversamplingIndex);
    oversampler->processUp (detectorBuffer.getReadPointer (0), detectorBuffer.getReadPointer (1), nullptr, nullptr,
                            routing.numSamples, routing.lastSlice);

    if (oversampler->nonFiniteLanes() != 0)
        oversampler->reset();

    const float* upsampledDetector[2] { oversampler->wet (0), oversampler->wet (routing.channels > 1 ? 1 : 0) };

    for (int start = 0; start < upSamples; start += stretchLength)
    {
        const auto length = juce::jmin (stretchLength, upSamples - start);

        for (int c = 0; c < 2; ++c)
            convert (upsampledDetector[c] + start, arrays[(size_t) c].detectorInput.data(), length);

        detect (routing, length, true);
        captureAndMeasure (routing, measures, start, length, oversampler->getFactor());
        gainsOfReduction (routing, length);

        for (int c = 0; c < routing.channels; ++c)
            applyReduction (arrays[routing.dual ? (size_t) c : 0].gain.data(), upsampled[c] + start, length);
    }
}

void SignalPath::saturate (const Routing& routing, float* const* audio, int numSamples) noexcept
{
    for (int c = 0; c < routing.channels; ++c)
        models[(size_t) c].saturator.processBlock (audio[c], numSamples);
}

bool SignalPath::finishOutput (const Routing& routing, float* const* audio, const float* const* dry, Measures& measures) noexcept
{
    // The DC blocker, the mix with the aligned dry signal, the output level (trim times the
    // oversampling fade) with the decoding, and the output meters.
    const auto N = routing.numSamples, K = routing.channels;
    auto& dcA = models[0].dcBlocker;
    auto& dcB = models[1].dcBlocker;
    auto& mixSmootherB = models[routing.dual ? 1u : 0u].mixSmoother;
    float* wet1 = K > 1 ? audio[1] : nullptr;
    const float* dry1 = K > 1 ? dry[1] : nullptr;

    const auto settled = oversamplingSwitch.isSettled() && ! outputTrimSmoother.isSmoothing()
                         && ! models[0].mixSmoother.isSmoothing() && ! models[1].mixSmoother.isSmoothing();

    if (settled)
    {
        const auto level = outputTrimSmoother.getTargetValue();
        blockDcAndMix (dcA, dcB, audio[0], wet1, dry[0], dry1, Constant<float> { models[0].mixSmoother.getTargetValue() },
                       Constant<float> { mixSmootherB.getTargetValue() }, N);

        if (routing.midSide || level != 1.0f)
            applyOutputLevel (audio[0], wet1, routing.midSide, Constant<float> { level }, N);
    }
    else
    {
        const auto fadeStep = 1.0f / (float) OversamplingSwitch::fadeLength (sampleRate);

        for (int start = 0; start < N; start += stretchLength)
        {
            const auto length = juce::jmin (stretchLength, N - start);

            // Both channels' mix smoothers move, whichever of them the block uses.
            for (size_t c = 0; c < 2; ++c)
                fillSmoothed (models[c].mixSmoother, arrays[c].mix.data(), length);

            fillSmoothed (outputTrimSmoother, outputLevel.data(), length);

            for (int i = 0; i < length; ++i)
                outputLevel[(size_t) i] *= oversamplingSwitch.nextGain (fadeStep);

            blockDcAndMix (dcA, dcB, audio[0] + start, wet1 != nullptr ? wet1 + start : nullptr, dry[0] + start,
                           dry1 != nullptr ? dry1 + start : nullptr, PerSample<float> { arrays[0].mix.data() },
                           PerSample<float> { arrays[routing.dual ? 1u : 0u].mix.data() }, length);
            applyOutputLevel (audio[0] + start, wet1 != nullptr ? wet1 + start : nullptr, routing.midSide,
                              PerSample<float> { outputLevel.data() }, length);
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

void SignalPath::meterListenOutput (const Routing& routing, const juce::AudioBuffer<float>& main,
                                    Measures& measures) const noexcept
{
    const auto N = routing.numSamples;

    for (int c = 0; c < routing.channels; ++c)
    {
        const auto rms = (double) main.getRMSLevel (c, 0, N);
        measures.outputPeak[(size_t) c] = std::max (measures.outputPeak[(size_t) c], (double) main.getMagnitude (c, 0, N));
        measures.outputSquares[(size_t) c] += N * rms * rms;
    }
}

void SignalPath::recoverFromNonFinite() noexcept
{
    for (auto& model : models)
        if (! model.isFinite())
            model.resetState();

    if (! lookLines.isFinite())
        lookLines.clear();

    mainOversamplers.reset (oversamplingSwitch.currentIndex);
    detectorOversamplers.reset (oversamplingSwitch.currentIndex);
}

} // namespace vorel
